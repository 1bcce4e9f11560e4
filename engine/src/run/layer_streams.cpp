// The layers of a run as the band loop reads them.
#include "layer_streams.h"

namespace varnowel {

std::vector<LayerStream> StreamsOf(std::span<const LayerSource> layers,
                                   std::span<const LayerSurvey> surveys) {
  std::vector<LayerStream> streams;
  streams.reserve(layers.size());
  for (std::size_t i = 0; i < layers.size(); ++i) {
    streams.push_back({surveys[i].file, layers[i].transparency, layers[i].grayscale});
  }
  return streams;
}

}  // namespace varnowel
