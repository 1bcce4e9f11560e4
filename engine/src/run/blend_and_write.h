// Writing one composed picture into the output file.
#pragma once

#include <span>

#include "layer_streams.h"
#include "output_file.h"
#include "varnowel/status.h"

namespace varnowel {

// Writes the headers, then the picture band by band on up to `processors` threads: each band
// starts white, every layer's rows are decoded, grayed when asked and blended in order.
// Returns OutputWriteFailed when a write fails, LayerDamaged and the layer when a layer's rows
// cannot be read or decoded, Stopped when `control` stopped it.
Outcome BlendAndWriteImage(Geometry size, std::span<const LayerStream> layers,
                           OutputFile& output, unsigned processors, const RunControl& control);

}  // namespace varnowel
