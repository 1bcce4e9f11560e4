// The general composition: any number of layer files onto a white canvas, to any output path.
#include "varnowel/run/composition.h"

#include <new>
#include <stdexcept>

#include "blend_and_write.h"
#include "layer_check.h"
#include "layer_streams.h"
#include "output_file.h"

namespace varnowel {

std::vector<LayerSurvey> SurveyLayers(std::span<const LayerSource> layers) {
  std::vector<LayerSurvey> surveys;
  for (const LayerSource& layer : layers) surveys.push_back(SurveyLayer(layer.path));
  return surveys;
}

Status CommonSize(std::span<const LayerSurvey> surveys, Geometry& size) {
  bool first = true;
  for (const LayerSurvey& survey : surveys) {
    if (!survey.hasSize) return survey.status();
    if (first) {
      size = survey.size;
      first = false;
    } else if (survey.size.width != size.width || survey.size.height != size.height) {
      return {Fault::SizesDiffer, survey.path};
    }
  }
  return {};
}

Status ComposeLayers(Geometry size, std::span<const LayerSource> layers,
                     std::span<const LayerSurvey> surveys, const std::string& outputPath,
                     Platform& platform) {
  try {
    if (const LayerCheck check = CheckSurveys(size, surveys); !check.status.ok())
      return check.status;
    std::vector<LayerStream> streams = StreamsOf(layers, surveys);
    OutputFile output(platform, outputPath);
    Status status = output.Open();
    if (status.ok()) status = BlendAndWriteImage(size, streams, output);
    if (status.fault == Fault::OutputWriteFailed) status.path = outputPath;
    // Layers are closed first, in the surveys too: one of them may be the very file being
    // replaced, which Windows does not let go while it is open.
    for (const LayerSurvey& survey : surveys) {
      if (survey.file) survey.file->file.reset();
    }
    if (!status.ok()) return status;
    return output.Commit();
  } catch (const std::bad_alloc&) {
    return {Fault::TooLarge, {}};
  } catch (const std::length_error&) {  // a band larger than the address space
    return {Fault::TooLarge, {}};
  }
}

}  // namespace varnowel
