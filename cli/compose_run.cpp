// One run of varnowel-compose on the engine: survey the layers, check them, compose.
#include "compose_run.h"

#include <vector>

namespace varnowel::cli {

ComposeReport RunCompose(std::span<const LayerSource> layers, const std::string& outputPath,
                         Platform& platform) {
  ComposeReport report;
  const std::vector<LayerSurvey> surveys = SurveyLayers(layers);
  for (const LayerSurvey& survey : surveys) {
    if (survey.fault == Fault::LayerNotFound || survey.fault == Fault::LayerUnsupported) {
      report.status = survey.status();
      return report;
    }
  }
  report.status = CommonSize(surveys, report.size);
  if (report.status.ok()) {
    report.status = ComposeLayers(report.size, layers, surveys, outputPath, platform);
  }

  if (report.status.fault == Fault::SizesDiffer) {
    report.firstLayer = surveys.front().path;
    report.firstSize = surveys.front().size;
    for (const LayerSurvey& survey : surveys) {
      if (survey.size.width != report.firstSize.width ||
          survey.size.height != report.firstSize.height) {
        report.size = survey.size;
        break;
      }
    }
  } else if (report.status.fault == Fault::TooLarge) {
    report.status.path = layers.front().path;
  }
  return report;
}

}  // namespace varnowel::cli
