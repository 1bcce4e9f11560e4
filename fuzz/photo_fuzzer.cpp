// Fuzz target: a PNG, JPEG or GIF layer through the engine, alone or over a BMP: surveyed,
// composed as varnowel-compose composes it, and previewed from samples. Beyond not crashing,
// each run must keep the engine's promises: a failed run changes no file and leaves none
// behind; a run that succeeds writes a whole BMP of the picture's size; the preview fails where
// the run fails and, for a picture that fits its area, shows exactly the run's pixels; no file
// stays open (a layer, or a scratch file of a photo's rows).
#include <dirent.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "native_platform.h"
#include "quiet_host.h"
#include "reference_layer.h"
#include "scratch_folder.h"
#include "varnowel/layers/bmp_layout.h"
#include "varnowel/preview/preview.h"
#include "varnowel/run/composition.h"
#include "varnowel/run/layer_check.h"

using namespace varnowel;
using namespace varnowel::fuzz;

namespace {

// Byte 0 of an input: bit 0 lays the photo over a plain BMP of its size, bit 1 turns it gray,
// the other bits give its transparency (0 to 63). The bytes after it are the photo's file.
struct PhotoInput {
  bool overBmp = false;
  bool grayscale = false;
  std::int32_t transparency = 0;
  std::span<const std::uint8_t> file;
};

PhotoInput ParsePhotoInput(std::span<const std::uint8_t> data) {
  PhotoInput input;
  if (data.empty()) return input;
  input.overBmp = (data[0] & 1) != 0;
  input.grayscale = (data[0] & 2) != 0;
  input.transparency = data[0] >> 2;
  input.file = data.subspan(1);
  return input;
}

// Larger pictures would make an input too slow; those too large for a BMP file are still
// composed, as the engine refuses them before decoding.
constexpr std::uint64_t kPixelLimit = 1 << 19;

// The preview area: pictures up to this size are shown as they are, pixel for pixel.
constexpr Geometry kArea{48, 48};

using Files = std::map<std::string, std::vector<std::uint8_t>>;

Files FilesIn(const ScratchFolder& folder) {
  Files files;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
    files[entry.path().string()] = ReadFile(entry.path().string());
  return files;
}

std::size_t OpenFiles() {
  std::size_t count = 0;
  DIR* fds = opendir("/proc/self/fd");
  while (fds && readdir(fds)) ++count;
  if (fds) closedir(fds);
  return count;
}

// A plain 24-bit BMP of `size`, gray, for the photo to lie over.
std::vector<std::uint8_t> PlainBmp(Geometry size) {
  const auto header = bmp::MakeHeader(size.width, size.height);
  std::vector<std::uint8_t> bytes(header.begin(), header.end());
  bytes.resize(bmp::FileSize(size.width, size.height), 0x80);
  return bytes;
}

bool IsPhotoRefusal(Refusal refusal) {
  return refusal == Refusal::JpegColours || refusal == Refusal::JpegCoding;
}

// The survey of a photo: a known size where it is read, a refusal of a photo's kind.
void ExpectSurveyKeepsItsWord(const LayerSurvey& survey) {
  if (survey.fault == Fault::None && !survey.hasSize) Broken("a photo read without a size");
  if (survey.fault == Fault::None && (survey.size.width < 0 || survey.size.height < 0))
    Broken("a negative size");
  if (survey.fault == Fault::LayerUnsupported && !IsPhotoRefusal(survey.refusal))
    Broken("a photo refused for a BMP's reason");
  if (survey.fault == Fault::LayerNotFound) Broken("a file that exists did not open");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const ScratchFolder folder;
  folder.Clear();
  const PhotoInput input = ParsePhotoInput({data, size});
  if (!IsPhoto(input.file)) return -1;  // the other fuzzers'; not kept in this corpus
  const std::string photo = folder / "photo";
  WriteFile(photo, input.file);

  const LayerSurvey alone = SurveyLayer(photo, Native());
  ExpectSurveyKeepsItsWord(alone);
  const Geometry picture = alone.size;
  const std::uint64_t pixels = std::uint64_t(std::max(picture.width, 0)) *
                               std::uint64_t(std::max(picture.height, 0));
  const bool fitsBmp = picture.width >= 0 && picture.height >= 0 &&
                       bmp::FileSize(picture.width, picture.height) <= bmp::kMaxFileSize;
  if (alone.hasSize && fitsBmp && pixels > kPixelLimit) return -1;  // not kept in the corpus

  std::vector<LayerSource> layers;
  if (input.overBmp && alone.hasSize && fitsBmp) {
    WriteFile(folder / "below.bmp", PlainBmp(picture));
    layers.push_back({folder / "below.bmp"});
  }
  layers.push_back({photo, input.transparency, input.grayscale});
  const std::string output = folder / "out.bmp";
  const std::uint8_t earlier[] = {'e', 'a', 'r', 'l', 'i', 'e', 'r'};
  WriteFile(output, earlier);
  const Files before = FilesIn(folder);
  const std::size_t openBefore = OpenFiles();

  NativePlatform platform;
  const std::vector<LayerSurvey> surveys = SurveyLayers(layers, platform);
  const Outcome run = ComposeLayers(PictureSize(surveys), layers, surveys, output, platform);
  Files after = FilesIn(folder);
  if (run.status.ok()) {
    const std::vector<std::uint8_t>& result = after[output];
    if (result.size() != bmp::FileSize(picture.width, picture.height))
      Broken("a result of another length than the picture's");
    const auto header = bmp::MakeHeader(picture.width, picture.height);
    if (!std::equal(header.begin(), header.end(), result.begin()))
      Broken("a result whose header is not the picture's");
  } else {
    if (run.status.fault == Fault::LayerDamaged && run.status.path != photo)
      Broken("damage blamed on the plain layer");
    if (after != before) Broken("a failed run changed or left a file");
  }

  // The preview decodes the photo through the same decoder: it fails where the run failed on
  // the photo's pixels, and shows the run's own pixels where the picture fits.
  const std::atomic<bool> goOn{false};
  PreviewComposer composer(kArea, platform);
  PreviewPicture shown;
  const Outcome sampled = composer.ComposeSampled(layers, shown, goOn);
  if (sampled.status.fault != run.status.fault)
    Broken("the preview ended otherwise than the run");
  const bool whole = picture.width <= kArea.width && picture.height <= kArea.height;
  if (run.status.ok() && whole) {
    const std::vector<std::uint8_t>& result = after[output];
    if (!std::equal(shown.pixels.begin(), shown.pixels.end(),
                    result.begin() + bmp::kHeaderSize) ||
        shown.pixels.size() + bmp::kHeaderSize != result.size())
      Broken("the preview shows other pixels than the run wrote");
  }
  if (OpenFiles() != openBefore) Broken("a file stays open after a run");
  return 0;
}
