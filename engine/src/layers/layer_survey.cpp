// The survey of one layer file: opened once, its headers read and checked, kept open for the run.
#include "varnowel/layers/layer_survey.h"

#include <vector>

#include "layer_file.h"

namespace varnowel {

LayerSurvey SurveyLayer(const std::string& path, Platform& platform) {
  LayerSurvey survey;
  survey.path = path;
  survey.fault = Fault::LayerNotFound;
  std::unique_ptr<ReadableFile> file = platform.OpenForReading(path);
  if (!file) return survey;
  std::vector<std::uint8_t> head(kHeadBytes);
  head.resize(file->Read(head.data(), head.size()));

  const LayerHeader header = ReadBmpHeader(head, file->Length());
  survey.fault = header.fault;
  survey.refusal = header.refusal;
  survey.bitCount = header.bitCount;
  survey.hasSize = header.hasSize;
  if (header.hasSize) survey.size = {header.layout.width, header.layout.height};
  if (header.fault == Fault::None) {
    survey.file = std::make_shared<OpenLayer>(OpenLayer{path, std::move(file), header.layout});
  }
  return survey;
}

}  // namespace varnowel
