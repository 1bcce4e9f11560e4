// The check of a run's layers before anything is written.
#include "layer_check.h"

#include "layers/layer_file.h"
#include "varnowel/layers/bmp_layout.h"

namespace varnowel {

LayerCheck CheckSurveys(Geometry size, std::span<const LayerSurvey> surveys) {
  for (const Fault fault : {Fault::LayerNotFound, Fault::LayerUnsupported}) {
    for (std::size_t i = 0; i < surveys.size(); ++i) {
      if (surveys[i].fault == fault) return {surveys[i].status(), i};
    }
  }
  for (std::size_t i = 0; i < surveys.size(); ++i) {
    if (surveys[i].size.width != size.width || surveys[i].size.height != size.height)
      return {{Fault::SizesDiffer, surveys[i].path}, i};
  }
  for (std::size_t i = 0; i < surveys.size(); ++i) {
    if (!surveys[i].status().ok()) return {surveys[i].status(), i};
    // A survey serves one run, which closes its file.
    if (!surveys[i].file || !surveys[i].file->file)
      return {{Fault::LayerNotFound, surveys[i].path}, i};
  }
  if (size.width < 0 || size.height < 0 ||
      bmp::FileSize(size.width, size.height) > bmp::kMaxFileSize)
    return {{Fault::TooLarge, {}}, 0};
  return {};
}

}  // namespace varnowel
