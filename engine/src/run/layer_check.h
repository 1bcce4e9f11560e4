// The check of a run's layers before anything is written: each found, readable, of one size,
// and a picture not too large.
#pragma once

#include <cstddef>
#include <span>

#include "varnowel/layers/layer_survey.h"
#include "varnowel/status.h"

namespace varnowel {

// The first fault of surveyed layers for a picture of `size`, as a run tells it, and the
// layer it concerns: one that does not open, one not supported, one whose size differs, a
// damaged one, a picture too large (told of the first layer).
struct LayerCheck {
  Status status;
  std::size_t culprit = 0;
};
LayerCheck CheckSurveys(Geometry size, std::span<const LayerSurvey> surveys);

}  // namespace varnowel
