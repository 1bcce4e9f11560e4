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
    // Rows so wide that a band holds a few of them: the run takes the rows from the codec
    // band after band, top band first, or bottom band first for a picture upside down.
    {"MirroredInBands", 2, {20000, 150}},
    {"Rotated180InBands", 3, {20000, 150}, false},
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
  PngPicture interlaced = MakePng(40, 30, kRgba, 8);
  interlaced.interlaced = true;
  const Bytes png = EncodePng(interlaced);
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
  PngPicture interlaced = MakePng(4, 3, kRgb, 8);
  interlaced.interlaced = true;
  WriteBytes(dir / "layer.png", EncodePng(interlaced));
  TestHost host;
  const std::vector<LayerSource> layers = {{dir / "layer.png"}};
  const std::vector<LayerSurvey> surveys = SurveyLayers(layers, host);
  const Outcome outcome =
      ComposeLayers(PictureSize(surveys), layers, surveys, dir / "result.bmp", host);
  EXPECT_EQ(outcome.status.fault, Fault::OutputOpenFailed);
  EXPECT_FALSE(std::filesystem::exists(dir / "result.bmp"));
}

// ---- The order of bands ----

// A run takes a photo's rows straight from its codec, top band first, and writes each band at
// its place in the output file; where another layer can only be read bottom row first (a
// run-length BMP) or the codec gives its rows out of order (an interlaced PNG), the photo goes
// through a scratch file and the run goes bottom band first. The pictures are so wide that a
// band holds 8 rows, the top band fewer.
constexpr std::uint32_t kWide = 20000, kRows = 43;

// An RLE8 layer of kWide x kRows whose rows each start with a run of 10 red pixels; the rest
// of each row is left out by the stream, and so see-through.
Bytes RedStartsRle8() {
  RawBmp raw{.width = std::int32_t(kWide), .height = std::int32_t(kRows), .bitCount = 8,
             .compression = 1, .coloursUsed = 1, .palette = {0, 0, 255, 0}};
  for (std::uint32_t row = 0; row < kRows; ++row) {
    raw.pixels.insert(raw.pixels.end(), {10, 0});
    raw.pixels.insert(raw.pixels.end(), {0, std::uint8_t(row + 1 == kRows ? 1 : 0)});
  }
  return AssembleBmp(raw);
}

struct OrderCase {
  const char* name;
  bool interlaced;
  bool underRle8;  // a run-length layer lies over the photo
  int scratchFiles;
};

void PrintTo(const OrderCase& c, std::ostream* out) { *out << c.name; }

class BandOrders : public ::testing::TestWithParam<OrderCase> {
 protected:
  TempDir dir;
};

TEST_P(BandOrders, ComposeEveryRowAtItsPlace) {
  const OrderCase& c = GetParam();
  PngPicture png = MakePng(kWide, kRows, kRgba, 8);
  png.interlaced = c.interlaced;
  WriteBytes(dir / "photo.png", EncodePng(png));
  WriteBytes(dir / "red.bmp", RedStartsRle8());
  std::vector<LayerSource> layers = {{dir / "photo.png"}};
  if (c.underRle8) layers.push_back({dir / "red.bmp"});

  TestHost host;
  std::vector<std::size_t> told;
  const RunControl control{.stop = nullptr,
                           .progress = [&](std::size_t done, std::size_t) { told.push_back(done); }};
  const std::vector<LayerSurvey> surveys = SurveyLayers(layers, host);
  const Outcome outcome = ComposeLayers(PictureSize(surveys), layers, surveys,
                                        dir / "result.bmp", host, control);
  ASSERT_TRUE(outcome.status.ok()) << int(outcome.status.fault);
  EXPECT_EQ(host.scratchFilesCreated, c.scratchFiles);
  const Picture expected = FromTop(kWide, kRows, [&](int x, int y) {
    return c.underRle8 && x < 10 ? kRed : OverWhite(PngPixel(png, x, y));
  });
  EXPECT_TRUE(DecodeBmp(ReadBytes(dir / "result.bmp")) == expected);
  // Progress counts the rows done, whichever band came first: the top band holds 3 rows.
  const std::vector<std::size_t> topDown{3, 11, 19, 27, 35, 43};
  const std::vector<std::size_t> bottomUp{8, 16, 24, 32, 40, 43};
  EXPECT_EQ(told, c.scratchFiles == 0 ? topDown : bottomUp);
}

INSTANTIATE_TEST_SUITE_P(Cases, BandOrders,
                         ::testing::Values(OrderCase{"InOrderPng", false, false, 0},
                                           OrderCase{"InterlacedPng", true, false, 1},
                                           OrderCase{"InOrderPngUnderRle8", false, true, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace varnowel::test
