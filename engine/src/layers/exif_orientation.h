// The EXIF orientation of a JPEG: how its stored rows turn into the picture as cameras mean it.
#pragma once

#include "layer_header.h"
#include "varnowel/platform.h"

namespace varnowel {

// The orientation tag (0x0112) of the first EXIF block (an APP1 segment "Exif") among the
// markers of the JPEG `file` holds, before its frame starts; kAsStored where there is none, or
// where it is not one of 1 to 8 or cannot be read. Leaves the file's position anywhere.
Orientation ReadExifOrientation(ReadableFile& file);

}  // namespace varnowel
