// The one check of a run's layers before anything is written: each found and readable, all of
// one size, whole as far as their headers tell, and a picture not too large. Front ends that
// tell some faults before others give the order they tell them in.
#pragma once

#include <span>

#include "varnowel/layers/layer_survey.h"
#include "varnowel/status.h"

namespace varnowel {

// The faults a run looks for, in the order it tells them: each looked for in every layer, the
// first layer first, before the next is looked for. A layer that does not open (or whose file
// a run has already closed), one not supported, one whose size differs from the picture's, one
// damaged; last a picture too large, told of the first layer.
inline constexpr Fault kRunOrder[] = {Fault::LayerNotFound, Fault::LayerUnsupported,
                                      Fault::SizesDiffer, Fault::LayerDamaged, Fault::TooLarge};

// The size of a picture of the surveyed layers: the first layer's that has one; 0 x 0 when none
// has.
Geometry PictureSize(std::span<const LayerSurvey> surveys);

// A picture of `surveys` too large for a BMP file or for the memory to be had, as it is told:
// of the first layer.
Outcome TooLargeOf(std::span<const LayerSurvey> surveys);

// The first fault of `surveys` for a picture of `size`, the faults of `order` looked for in
// turn, and the index of the layer it concerns. Faults not in `order` are not looked for.
Outcome CheckLayers(Geometry size, std::span<const LayerSurvey> surveys,
                    std::span<const Fault> order = kRunOrder);

}  // namespace varnowel
