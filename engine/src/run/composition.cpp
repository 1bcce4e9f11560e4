// The general composition: any number of layer files onto a white canvas, to any output path.
#include "varnowel/run/composition.h"

#include "blend_and_write.h"
#include "layer_streams.h"
#include "out_of_memory.h"
#include "output_file.h"
#include "varnowel/layers/bmp_layout.h"
#include "varnowel/run/layer_check.h"

namespace varnowel {

namespace {

// A survey serves one run: its file is closed when the run ends.
void CloseLayers(std::span<const LayerSurvey> surveys) {
  for (const LayerSurvey& survey : surveys) {
    if (survey.file) survey.file->Close();
  }
}

// The run of checked layers: the output opened, the picture written, the result put in place.
Outcome ComposeChecked(Geometry size, std::span<const LayerSource> layers,
                       std::span<const LayerSurvey> surveys, const std::string& outputPath,
                       Platform& platform, const RunControl& control) {
  // Stopped before anything is made.
  if (control.Stopped()) return {{Fault::Stopped, {}}};
  const std::vector<LayerStream> streams = StreamsOf(layers, surveys);
  OutputFile output(platform, outputPath);
  Outcome outcome{output.Open(bmp::FileSize(size.width, size.height))};
  if (outcome.status.ok())
    outcome = BlendAndWriteImage(size, streams, output, platform.UsableProcessors(), control);
  if (outcome.status.fault == Fault::OutputWriteFailed) outcome.status.path = outputPath;
  // Layers are closed first: one of them may be the very file being replaced, which Windows
  // does not let go while it is open.
  CloseLayers(surveys);
  if (!outcome.status.ok()) return outcome;
  return {output.Commit(control)};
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
  Outcome outcome = WithinMemory(surveys, [&] {
    const Outcome check = CheckLayers(size, surveys);
    return check.status.ok()
               ? ComposeChecked(size, layers, surveys, outputPath, platform, control)
               : check;
  });
  CloseLayers(surveys);
  // A run asked to stop is told as stopped, whatever it met on its way out: a wait for a pipe
  // to open or to take the rows, cut short by the signal that stopped it, is no fault of its
  // own. A run whose result is in place is done.
  if (!outcome.status.ok() && control.Stopped()) outcome = {{Fault::Stopped, {}}};
  return outcome;
}

}  // namespace varnowel
