// The layers of a run as the band loop reads them: each surveyed file, and how it is laid down.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "layers/layer_file.h"
#include "varnowel/layers/layer_survey.h"
#include "varnowel/run/composition.h"

namespace varnowel {

// A layer ready to be read: its open file and how it is laid down.
struct LayerStream {
  std::shared_ptr<OpenLayer> layer;
  std::int32_t transparency = 0;
  bool grayscale = false;
};

// The streams of `layers` (the first lowest), surveys[i] being the survey of layers[i].
std::vector<LayerStream> StreamsOf(std::span<const LayerSource> layers,
                                   std::span<const LayerSurvey> surveys);

}  // namespace varnowel
