// The general composition: any number of layer files onto a white canvas, to any output path.
#include "varnowel/run/composition.h"

#include <new>
#include <stdexcept>

#include "blend_and_write.h"
#include "layer_streams.h"
#include "output_file.h"
#include "varnowel/run/layer_check.h"

namespace varnowel {

namespace {

// A survey serves one run: its file is closed when the run ends.
void CloseLayers(std::span<const LayerSurvey> surveys) {
  for (const LayerSurvey& survey : surveys) {
    if (survey.file) survey.file->Close();
  }
}

// A picture for which the memory cannot be had is told as one too large, of the first layer.
Outcome TooLarge(std::span<const LayerSurvey> surveys) {
  return {{Fault::TooLarge, surveys.empty() ? std::string() : surveys.front().path}, 0};
}

// The run of checked layers: the output opened, the picture written, the result put in place.
Outcome ComposeChecked(Geometry size, std::span<const LayerSource> layers,
                       std::span<const LayerSurvey> surveys, const std::string& outputPath,
                       Platform& platform, const RunControl& control) {
  const std::vector<LayerStream> streams = StreamsOf(layers, surveys);
  OutputFile output(platform, outputPath);
  Outcome outcome{output.Open()};
  if (outcome.status.ok())
    outcome = BlendAndWriteImage(size, streams, output, platform.UsableProcessors(), control);
  if (outcome.status.fault == Fault::OutputWriteFailed) outcome.status.path = outputPath;
  // Layers are closed first: one of them may be the very file being replaced, which Windows
  // does not let go while it is open.
  CloseLayers(surveys);
  if (outcome.status.ok() && control.Stopped()) outcome = {{Fault::Stopped, {}}};
  if (!outcome.status.ok()) return outcome;
  return {output.Commit()};
}

}  // namespace

std::vector<LayerSurvey> SurveyLayers(std::span<const LayerSource> layers, Platform& platform) {
  std::vector<LayerSurvey> surveys;
  for (const LayerSource& layer : layers) surveys.push_back(SurveyLayer(layer.path, platform));
  return surveys;
}

Outcome ComposeLayers(Geometry size, std::span<const LayerSource> layers,
                      std::span<const LayerSurvey> surveys, const std::string& outputPath,
                      Platform& platform, const RunControl& control) {
  Outcome outcome;
  try {
    outcome = CheckLayers(size, surveys);
    if (outcome.status.ok())
      outcome = ComposeChecked(size, layers, surveys, outputPath, platform, control);
  } catch (const std::bad_alloc&) {
    outcome = TooLarge(surveys);
  } catch (const std::length_error&) {  // a band larger than the address space
    outcome = TooLarge(surveys);
  }
  CloseLayers(surveys);
  return outcome;
}

}  // namespace varnowel
