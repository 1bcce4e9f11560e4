// The one check of a run's layers before anything is written.
#include "varnowel/run/layer_check.h"

#include "layers/layer_file.h"
#include "varnowel/layers/bmp_layout.h"

namespace varnowel {

namespace {

bool IsTooLarge(Geometry size) {
  return size.width < 0 || size.height < 0 ||
         bmp::FileSize(size.width, size.height) > bmp::kMaxFileSize;
}

// Whether `survey` has `fault` for a picture of `size`.
bool Has(const LayerSurvey& survey, Fault fault, Geometry size) {
  switch (fault) {
    case Fault::LayerNotFound:
      // A survey serves one run, which closes its file.
      return survey.fault == fault ||
             (survey.fault == Fault::None && (!survey.file || !survey.file->file));
    case Fault::SizesDiffer:
      // A file damaged before its size could be read is told as damaged, in its turn.
      return survey.hasSize &&
             (survey.size.width != size.width || survey.size.height != size.height);
    default:
      return survey.fault == fault;
  }
}

}  // namespace

Geometry PictureSize(std::span<const LayerSurvey> surveys) {
  for (const LayerSurvey& survey : surveys) {
    if (survey.hasSize) return survey.size;
  }
  return {};
}

Outcome TooLargeOf(std::span<const LayerSurvey> surveys) {
  return {{Fault::TooLarge, surveys.empty() ? std::string() : surveys.front().path}, 0};
}

Outcome CheckLayers(Geometry size, std::span<const LayerSurvey> surveys,
                    std::span<const Fault> order) {
  for (const Fault fault : order) {
    if (fault == Fault::TooLarge) {
      if (IsTooLarge(size)) return TooLargeOf(surveys);
      continue;
    }
    for (std::size_t i = 0; i < surveys.size(); ++i) {
      if (!Has(surveys[i], fault, size)) continue;
      // The survey's own status tells why a file is not supported.
      const Status status = surveys[i].fault == fault ? surveys[i].status()
                                                      : Status{fault, surveys[i].path};
      return {status, i};
    }
  }
  return {};
}

}  // namespace varnowel
