// Fuzz target: a whole composition of one to three layer files, through the general entry as
// varnowel-compose runs it and through the record's check and run as the dialog runs them.
// Beyond not crashing, each run must keep the engine's promises: it ends with the fault the
// layers call for (each layer's survey held to the reference reading of its bytes); a failed
// run changes no file and leaves none behind; a run that succeeds changes no other file and
// writes a whole BMP whose pixels are those of the layers composed as described.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "composition_input.h"
#include "expected_composition.h"
#include "native_platform.h"
#include "quiet_host.h"
#include "reference_layer.h"
#include "scratch_folder.h"
#include "survey_check.h"
#include "texts.h"
#include "varnowel/composite_job.h"
#include "varnowel/messages.h"
#include "varnowel/run/composition.h"
#include "varnowel/run/layer_check.h"

using namespace varnowel;
using namespace varnowel::fuzz;

namespace {

using Files = std::map<std::string, std::vector<std::uint8_t>>;

// Larger pictures (run lengths make them from a few bytes) would make a run too slow; those
// too large for a BMP file are still composed, as the engine refuses them at once.
constexpr std::uint64_t kPixelLimit = 1 << 19;

// More pixels than the limit, in a picture that fits a BMP file.
bool TooSlow(const std::optional<Geometry>& picture) {
  if (!picture) return false;
  const std::uint64_t width = std::uint64_t(picture->width), rows = std::uint64_t(picture->height);
  return width * rows > kPixelLimit && 54 + (3 * width + 3) / 4 * 4 * rows <= 0xFFFFFFFFu;
}

Files FilesIn(const ScratchFolder& folder) {
  Files files;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
    files[entry.path().string()] = ReadFile(entry.path().string());
  return files;
}

bool IsOneOf(const Status& status, const ExpectedEnd& expected) {
  return std::any_of(expected.statuses.begin(), expected.statuses.end(),
                     [&](const Status& allowed) { return SameStatus(status, allowed); });
}

// The general entry, as varnowel-compose runs it; its message is made as the program makes it.
Status ComposeAsTheProgramDoes(const std::vector<LayerSource>& layers, const std::string& output,
                               const ExpectedEnd& expected) {
  NativePlatform platform;
  const std::vector<LayerSurvey> surveys = SurveyLayers(layers, Native());
  const Outcome outcome = ComposeLayers(PictureSize(surveys), layers, surveys, output, platform);
  if (!outcome.status.ok() && cli::FailureText(outcome, surveys).empty())
    Broken("a failure without a text");
  if (!IsOneOf(outcome.status, expected))
    Broken("the run ended otherwise than its layers call for");
  if (!outcome.status.ok() && outcome.status.path != layers[outcome.culprit].path)
    Broken("the run blamed another layer than the one its fault names");
  return outcome.status;
}

// The geometry check, then the run, as the dialog's compose command calls them; each failure
// shows its own message once.
Status ComposeAsTheDialogDoes(const std::vector<LayerSource>& layers, const std::string& output,
                              const ExpectedEnd& expected) {
  CompositeJob job{};
  for (std::size_t i = 0; i < layers.size(); ++i) {
    if (layers[i].path.size() >= std::size_t(kTextSize)) Broken("scratch path too long");
    std::memcpy(job.layerPath[i], layers[i].path.c_str(), layers[i].path.size() + 1);
    job.enabled[i] = 1;
    job.transparency[i] = layers[i].transparency;
    job.grayscale[i] = layers[i].grayscale ? 1 : 0;
  }
  QuietHost host;
  const JobSurvey survey = SurveyJob(job, Native());
  std::int32_t width = 0, height = 0;
  Status status;
  if (ReadLayerGeometry(job, survey, width, height, host) != 0) {
    if (!expected.geometryRefuses) Broken("the geometry check refused layers it should pass");
    status = expected.statuses.front();
  } else {
    if (expected.geometryRefuses) Broken("the geometry check passed layers it should refuse");
    if (width != expected.size.width || height != expected.size.height)
      Broken("the geometry check found another size than the surveys");
    status = RunComposition(width, height, job, survey, {TargetKind::Preview, output}, host);
    if (!IsOneOf(status, expected)) Broken("the run ended otherwise than its layers call for");
  }
  if (host.messagesShown != (status.ok() ? 0 : 1)) Broken("not one message for one failure");
  if (!status.ok() && !SameMessage(host.lastMessage, MessageFor(status)))
    Broken("a failure showed another message than its fault's");
  return status;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const ScratchFolder folder;
  folder.Clear();
  const CompositionInput input = ParseCompositionInput({data, size});

  std::vector<FuzzLayer> layers;
  for (std::size_t i = 0; i < input.layers.size(); ++i) {
    const LayerInput& layer = input.layers[i];
    FuzzLayer fuzzLayer;
    fuzzLayer.source = {folder / ("layer" + std::to_string(i) + ".bmp"), layer.transparency,
                        layer.grayscale};
    fuzzLayer.bytes.assign(layer.bytes.begin(), layer.bytes.end());
    fuzzLayer.bytes.resize(fuzzLayer.bytes.size() + layer.holeBytes, 0);
    // Photos have a fuzzer of their own, which knows what to expect of them.
    if (IsPhoto(fuzzLayer.bytes)) return -1;  // not kept in the corpus
    fuzzLayer.reference = ReadReferenceLayer(fuzzLayer.bytes, kPixelLimit);
    if (TooSlow(fuzzLayer.reference.size)) return -1;  // not kept in the corpus
    WriteFile(fuzzLayer.source.path, layer.bytes, layer.holeBytes);
    fuzzLayer.survey = SurveyLayer(fuzzLayer.source.path, Native());
    ExpectSurveyAgrees(fuzzLayer.survey, fuzzLayer.reference, fuzzLayer.bytes);
    fuzzLayer.survey.file.reset();
    layers.push_back(std::move(fuzzLayer));
  }
  std::string output = folder / "out.bmp";
  if (input.output == OutputKind::EarlierResult) {
    const std::uint8_t earlier[] = {'e', 'a', 'r', 'l', 'i', 'e', 'r'};
    WriteFile(output, earlier);
  } else if (input.output == OutputKind::FirstLayer) {
    output = layers.front().source.path;
  } else if (input.output == OutputKind::LastLayer) {
    output = layers.back().source.path;
  }
  const Files before = FilesIn(folder);

  std::vector<LayerSource> sources;
  for (const FuzzLayer& layer : layers) sources.push_back(layer.source);
  const ExpectedEnd expected = ExpectedEndOf(layers, input.entry);
  const Status status = input.entry == EntryKind::General
                            ? ComposeAsTheProgramDoes(sources, output, expected)
                            : ComposeAsTheDialogDoes(sources, output, expected);

  Files after = FilesIn(folder);
  if (status.ok()) {
    const auto result = after.find(output);
    if (result == after.end()) Broken("a run that succeeded left no result");
    ExpectComposedAsDescribed(layers, expected.size, result->second);
    after.erase(result);
    Files unchanged = before;
    unchanged.erase(output);
    if (after != unchanged) Broken("a run changed or left a file besides its result");
  } else if (after != before) {
    Broken("a failed run changed or left a file");
  }
  return 0;
}
