// JPEG layers against the codec's own djpeg, turned as their EXIF orientation says, and the
// POSIX scratch file of a photo's rows: gone after every run, told when it cannot be made.
#include <gtest/gtest.h>
#include <dirent.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "jpeg_tools.h"
#include "photo_test_pictures.h"

namespace varnowel::test {
namespace {

// TMPDIR pointed at `folder` while it lives, where scratch files are made.
class ScratchFolderSet {
 public:
  explicit ScratchFolderSet(const std::string& folder) {
    if (const char* previous = std::getenv("TMPDIR")) previous_ = previous;
    setenv("TMPDIR", folder.c_str(), 1);
  }
  ~ScratchFolderSet() {
    if (previous_) {
      setenv("TMPDIR", previous_->c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
  }

 private:
  std::optional<std::string> previous_;
};

// ---- JPEG ----

// Smooth ramps and sharp edges, every channel differently.
Picture JpegSource(std::int32_t width, std::int32_t height) {
  return FromTop(width, height, [](int x, int y) {
    if ((x / 4 + y / 4) % 5 == 0) return Pixel{20, 200, 90};
    return Pixel{std::uint8_t(x * 7 + y), std::uint8_t(255 - y * 5), std::uint8_t(x * y % 256)};
  });
}

struct JpegCase {
  const char* name;
  std::string options;
  Geometry size;
  bool gray = false;
};

void PrintTo(const JpegCase& c, std::ostream* out) { *out << c.name; }

const JpegCase kJpegCases[] = {
    {"Sampling444", "-sample 1x1", {16, 16}},
    {"Sampling422", "-sample 2x1", {37, 23}},
    {"Sampling420", "-sample 2x2", {33, 17}},
    {"Sampling440", "-sample 1x2", {20, 31}},
    {"Sampling411", "-sample 4x1", {45, 9}},
    {"Progressive420", "-progressive -sample 2x2", {41, 29}},
    {"ProgressiveGray", "-progressive", {19, 13}, true},
    {"RestartMarkers", "-restart 1B -sample 2x2", {50, 40}},
    {"OptimisedTables", "-optimize -quality 95", {23, 17}},
    {"Gray", "", {15, 7}, true},
    {"OnePixel", "", {1, 1}},
};

class JpegKinds : public ::testing::TestWithParam<JpegCase> {
 protected:
  TempDir dir;
};

TEST_P(JpegKinds, AsDjpegDecodesThem) {
  const JpegCase& c = GetParam();
  const Bytes jpeg = MakeJpeg(JpegSource(c.size.width, c.size.height), c.options, c.gray);
  ASSERT_FALSE(jpeg.empty());
  WriteBytes(dir / "layer.jpg", jpeg);
  const LayerSurvey survey = SurveyLayer(dir / "layer.jpg", Native());
  ASSERT_EQ(survey.fault, Fault::None);
  EXPECT_EQ(survey.bitCount, c.gray ? 8 : 24);
  EXPECT_EQ(SizeText(survey.size), SizeText(c.size));
  EXPECT_EQ(ComposedAlone(dir, jpeg), DjpegPicture(jpeg));
}

INSTANTIATE_TEST_SUITE_P(Cases, JpegKinds, ::testing::ValuesIn(kJpegCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct TurnCase {
  const char* name;
  int orientation;
  Geometry stored;
  bool intelOrder = true;
};

void PrintTo(const TurnCase& c, std::ostream* out) { *out << c.name; }

const TurnCase kTurnCases[] = {
    {"AsStored", 1, {13, 7}},
    {"Mirrored", 2, {13, 7}},
    {"Rotated180", 3, {13, 7}, false},
    {"Flipped", 4, {13, 7}},
    {"Transposed", 5, {13, 7}},
    {"RotatedClockwise", 6, {13, 7}, false},
    {"Transversed", 7, {13, 7}},
    {"RotatedAnticlockwise", 8, {13, 7}},
    // Stored rows so wide that the turned picture is gathered in several blocks of columns.
    {"TransposedInBlocks", 5, {20000, 150}},
    {"RotatedClockwiseInBlocks", 6, {20000, 150}},
    {"TransversedInBlocks", 7, {20000, 150}, false},
    {"RotatedAnticlockwiseInBlocks", 8, {20000, 150}},
};

class Orientations : public ::testing::TestWithParam<TurnCase> {
 protected:
  TempDir dir;
};

TEST_P(Orientations, LaidDownUpright) {
  const TurnCase& c = GetParam();
  const Bytes plain = MakeJpeg(JpegSource(c.stored.width, c.stored.height), "-sample 2x2");
  ASSERT_FALSE(plain.empty());
  const Bytes jpeg = WithExifOrientation(plain, c.orientation, c.intelOrder);
  const Picture expected = Turned(DjpegPicture(plain), c.orientation);
  WriteBytes(dir / "layer.jpg", jpeg);
  const LayerSurvey survey = SurveyLayer(dir / "layer.jpg", Native());
  ASSERT_EQ(survey.fault, Fault::None);
  EXPECT_EQ(SizeText(survey.size), SizeText({expected.width, expected.height}));
  EXPECT_EQ(ComposedAlone(dir, jpeg), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, Orientations, ::testing::ValuesIn(kTurnCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Orientation, ValuesOutsideOneToEightLeaveThePictureAsStored) {
  TempDir dir;
  const Bytes plain = MakeJpeg(JpegSource(9, 4), "");
  ASSERT_FALSE(plain.empty());
  for (const int orientation : {0, 9, 300}) {
    SCOPED_TRACE(orientation);
    EXPECT_EQ(ComposedAlone(dir, WithExifOrientation(plain, orientation)), DjpegPicture(plain));
  }
}

// ---- Scratch files ----

// The files open in this process, to show that no scratch file outlives its run.
std::size_t OpenFiles() {
  std::size_t count = 0;
  DIR* fds = opendir("/proc/self/fd");
  while (fds && readdir(fds)) ++count;
  if (fds) closedir(fds);
  return count;
}

TEST(PhotoLayers, ScratchFilesAreGoneAfterEveryRun) {
  TempDir dir;
  TempDir scratch;
  const ScratchFolderSet scratchFolder(scratch.path().string());
  const Bytes png = EncodePng(MakePng(40, 30, kRgba, 8));
  WriteBytes(dir / "good.png", png);
  WriteBytes(dir / "cut.png", Bytes(png.begin(), png.end() - 40));
  const std::size_t before = OpenFiles();
  for (const char* name : {"good.png", "cut.png"}) {
    SCOPED_TRACE(name);
    TestHost host;
    const std::vector<LayerSource> layers = {{dir / name}};
    const std::vector<LayerSurvey> surveys = SurveyLayers(layers, host);
    const Outcome outcome =
        ComposeLayers(PictureSize(surveys), layers, surveys, dir / "result.bmp", host);
    EXPECT_EQ(outcome.status.fault,
              std::string(name) == "good.png" ? Fault::None : Fault::LayerDamaged);
    EXPECT_EQ(OpenFiles(), before);
    EXPECT_TRUE(NamesIn(scratch.path()).empty());
  }
}

TEST(PhotoLayers, ScratchFileThatCannotBeMadeIsToldAsSuch) {
  TempDir dir;
  const ScratchFolderSet scratchFolder(dir / "no-such-folder");
  WriteBytes(dir / "layer.png", EncodePng(MakePng(4, 3, kRgb, 8)));
  TestHost host;
  const std::vector<LayerSource> layers = {{dir / "layer.png"}};
  const std::vector<LayerSurvey> surveys = SurveyLayers(layers, host);
  const Outcome outcome =
      ComposeLayers(PictureSize(surveys), layers, surveys, dir / "result.bmp", host);
  EXPECT_EQ(outcome.status.fault, Fault::OutputOpenFailed);
  EXPECT_FALSE(std::filesystem::exists(dir / "result.bmp"));
}

}  // namespace
}  // namespace varnowel::test
