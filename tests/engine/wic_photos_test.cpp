// The Windows build's photo codecs under Wine: JPEGs within a few levels of djpeg's pixels,
// turned as their EXIF orientation says; photos refused from their headers before any codec
// is asked; decoding on threads of every COM apartment, after a survey on another thread; the
// scratch file of a photo's rows in the temporary folder, gone after every run.
#include <gtest/gtest.h>
#include <objbase.h>
#include <windows.h>

#include <algorithm>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "jpeg_files.h"
#include "jpeg_fixtures.h"
#include "photo_test_pictures.h"
#include "varnowel/composite_job.h"

namespace varnowel::test {
namespace {

// Windows' JPEG decoder (Wine's too) upsamples subsampled colour otherwise than libjpeg-turbo,
// and its inverse DCT may round otherwise: on the fixtures' smooth colours and sharp edges of
// brightness the two differ by up to 5 levels under Wine.
constexpr int kJpegLevels = 6;

// TMP pointed at `folder` while it lives: GetTempPath, and so the scratch files, take it first.
class TemporaryFolderSet {
 public:
  explicit TemporaryFolderSet(const std::string& folder) {
    char previous[MAX_PATH];
    const DWORD length = GetEnvironmentVariableA("TMP", previous, sizeof previous);
    if (length > 0 && length < sizeof previous) previous_ = previous;
    SetEnvironmentVariableA("TMP", folder.c_str());
  }
  ~TemporaryFolderSet() {
    SetEnvironmentVariableA("TMP", previous_ ? previous_->c_str() : nullptr);
  }
  TemporaryFolderSet(const TemporaryFolderSet&) = delete;
  TemporaryFolderSet& operator=(const TemporaryFolderSet&) = delete;

 private:
  std::optional<std::string> previous_;
};

// ---- JPEG ----

class JpegFixtures : public testing::TestWithParam<std::string> {
 protected:
  TempDir dir;
};

TEST_P(JpegFixtures, WithinAFewLevelsOfDjpeg) {
  const std::string& name = GetParam();
  const Picture expected = JpegFixtureDecoded(name);
  WriteBytes(dir / "layer.jpg", JpegFixture(name));
  const LayerSurvey survey = SurveyLayer(dir / "layer.jpg", Native());
  ASSERT_EQ(survey.fault, Fault::None);
  EXPECT_EQ(survey.bitCount, JpegFixtureIsGray(name) ? 8 : 24);
  EXPECT_EQ(SizeText(survey.size), SizeText({expected.width, expected.height}));
  EXPECT_TRUE(WithinLevels(ComposedAlone(dir, JpegFixture(name)), expected, kJpegLevels));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, JpegFixtures, testing::ValuesIn(JpegFixtureNames()),
                         [](const auto& info) { return info.param; });

struct TurnCase {
  const char* name;
  int orientation;
  bool intelOrder = true;
};

void PrintTo(const TurnCase& c, std::ostream* out) { *out << c.name; }

const TurnCase kTurnCases[] = {
    {"AsStored", 1},   {"Mirrored", 2},   {"Rotated180", 3, false},     {"Flipped", 4},
    {"Transposed", 5}, {"RotatedClockwise", 6, false}, {"Transversed", 7},
    {"RotatedAnticlockwise", 8},
    // Outside 1 to 8: as stored.
    {"Zero", 0},       {"Nine", 9},       {"ThreeHundred", 300},
};

class Orientations : public testing::TestWithParam<TurnCase> {
 protected:
  TempDir dir;
};

// Windows' decoder gives the rows as stored; the engine turns them, once.
TEST_P(Orientations, LaidDownUpright) {
  const TurnCase& c = GetParam();
  const Bytes jpeg = WithExifOrientation(JpegFixture("ForTurning"), c.orientation, c.intelOrder);
  const bool turned = c.orientation >= 2 && c.orientation <= 8;
  const Picture expected = Turned(JpegFixtureDecoded("ForTurning"), turned ? c.orientation : 1);
  WriteBytes(dir / "layer.jpg", jpeg);
  const LayerSurvey survey = SurveyLayer(dir / "layer.jpg", Native());
  ASSERT_EQ(survey.fault, Fault::None);
  EXPECT_EQ(SizeText(survey.size), SizeText({expected.width, expected.height}));
  EXPECT_TRUE(WithinLevels(ComposedAlone(dir, jpeg), expected, kJpegLevels));
}

INSTANTIATE_TEST_SUITE_P(Cases, Orientations, testing::ValuesIn(kTurnCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Refused from the headers ----

struct RefusalCase {
  const char* name;
  Bytes file;
  Fault fault;
  Refusal refusal = Refusal::None;
};

void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.name; }

const RefusalCase kRefusalCases[] = {
    {"CmykJpeg", JpegHeaders(0xC0, 8, 4), Fault::LayerUnsupported, Refusal::JpegColours},
    {"TwoComponentJpeg", JpegHeaders(0xC0, 8, 2), Fault::LayerUnsupported,
     Refusal::JpegColours},
    {"TwelveBitJpeg", JpegHeaders(0xC1, 12, 3), Fault::LayerUnsupported, Refusal::JpegCoding},
    {"LosslessJpeg", JpegHeaders(0xC3, 8, 3), Fault::LayerUnsupported, Refusal::JpegCoding},
    {"HierarchicalJpeg", JpegHeaders(0xC5, 8, 3), Fault::LayerUnsupported,
     Refusal::JpegCoding},
    {"JpegWithGarbageRightAfterSoi", {0xFF, 0xD8, 'j', 'u', 'n', 'k', 0xFF, 0xD9},
     Fault::LayerUnsupported, Refusal::UnknownFormat},
    // No codec is asked: Wine's would try to hold 30 GB.
    {"PngDeclaringAHugePicture", PngDeclaring(100000, 100000), Fault::TooLarge},
};

class RefusedPhotos : public testing::TestWithParam<RefusalCase> {};

TEST_P(RefusedPhotos, BeforeAnythingIsWritten) {
  const RefusalCase& c = GetParam();
  TempDir dir;
  TestHost host;
  host.currentDirectory = dir.path().string();
  WriteBytes(dir / "layer", c.file);
  WriteBytes(dir / "fwrite.bmp", {'o', 'l', 'd'});
  CompositeJob job{};
  EnableLayer(job, 0, dir / "layer");
  const JobSurvey survey = SurveyJob(job, host);
  const Status status =
      RunComposition(survey[0].size.width, survey[0].size.height, job, survey, {}, host);
  EXPECT_EQ(status.fault, c.fault);
  EXPECT_EQ(status.refusal, c.refusal);
  EXPECT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.temporaryFilesCreated, 0);
  EXPECT_EQ(ReadBytes(dir / "fwrite.bmp"), Bytes({'o', 'l', 'd'}));
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusedPhotos, testing::ValuesIn(kRefusalCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Wine's decoders hold the whole picture in memory: one that cannot be had in the 2 GiB of a
// 32-bit process is told as a picture too large, not as damage, and nothing is written.
TEST(WicPhotos, PictureTheCodecCannotHoldIsTooLarge) {
  TempDir dir;
  TempDir scratch;
  const TemporaryFolderSet temporary(scratch.path().string());
  // A file of a few bytes whose header declares 30000 x 30000 RGBA pixels: 3.6 GB.
  std::vector<PngChunk> chunks = PngChunks(MakePng(1, 1, kRgba, 8));
  for (const int at : {0, 4}) {
    const Bytes side = {0, 0, 0x75, 0x30};
    std::copy(side.begin(), side.end(), chunks[0].data.begin() + at);
  }
  WriteBytes(dir / "layer.png", AssemblePng(chunks));
  WriteBytes(dir / "out.bmp", {'o', 'l', 'd'});
  TestHost host;
  const std::vector<LayerSource> layers = {{dir / "layer.png"}};
  const std::vector<LayerSurvey> surveys = SurveyLayers(layers, host);
  ASSERT_EQ(surveys[0].fault, Fault::None);
  const Outcome outcome =
      ComposeLayers(PictureSize(surveys), layers, surveys, dir / "out.bmp", host);
  EXPECT_EQ(outcome.status.fault, Fault::TooLarge);
  EXPECT_EQ(ReadBytes(dir / "out.bmp"), Bytes({'o', 'l', 'd'}));
  EXPECT_EQ(NamesIn(dir.path()), (std::set<std::string>{"layer.png", "out.bmp"}));
  EXPECT_TRUE(NamesIn(scratch.path()).empty());
}

// ---- Threads and COM apartments ----

// The PNG, JPEG and GIF of the tests, composed on a thread of their own.
enum class Apartment { None, SingleThreaded, Multithreaded };

struct ApartmentCase {
  const char* name;
  Apartment apartment;
};

void PrintTo(const ApartmentCase& c, std::ostream* out) { *out << c.name; }

class ComApartments : public testing::TestWithParam<ApartmentCase> {
 protected:
  TempDir dir;
};

// The layers surveyed on the test's thread, decoded on another, which is in no apartment yet,
// in a single-threaded one (the dialog's thread after its open-file dialog) or in the
// multithreaded one.
TEST_P(ComApartments, DecodeOnAThreadOtherThanTheSurveys) {
  const PngPicture png = MakePng(13, 7, kRgba, 16);
  WriteBytes(dir / "layer.png", EncodePng(png));
  WriteBytes(dir / "layer.jpg", JpegFixture("ForTurning"));
  const std::vector<LayerSource> layers = {{dir / "layer.jpg"}, {dir / "layer.png"}};
  TestHost host;
  const std::vector<LayerSurvey> surveys = SurveyLayers(layers, host);
  std::optional<Outcome> outcome;
  std::thread composer([&] {
    const Apartment apartment = GetParam().apartment;
    if (apartment != Apartment::None) {
      CoInitializeEx(nullptr, apartment == Apartment::SingleThreaded ? COINIT_APARTMENTTHREADED
                                                                     : COINIT_MULTITHREADED);
    }
    outcome = ComposeLayers(PictureSize(surveys), layers, surveys, dir / "out.bmp", host);
    if (apartment != Apartment::None) CoUninitialize();
  });
  composer.join();
  ASSERT_TRUE(outcome);
  ASSERT_EQ(outcome->status.fault, Fault::None);

  // The PNG over the JPEG as djpeg decodes it, each pixel by the alpha rule.
  const Picture below = JpegFixtureDecoded("ForTurning");
  const Picture expected = FromTop(13, 7, [&](int x, int y) {
    const Pixel v = below.at(x, 6 - y);
    const Rgba l = PngPixel(png, std::uint32_t(x), std::uint32_t(y));
    if (l.red == 255 && l.green == 255 && l.blue == 255) return v;
    auto mix = [&](int canvas, int layer) {
      return std::uint8_t((canvas * (255 - l.alpha) + layer * l.alpha + 127) / 255);
    };
    return Pixel{mix(v.blue, l.blue), mix(v.green, l.green), mix(v.red, l.red)};
  });
  EXPECT_TRUE(WithinLevels(DecodeBmp(ReadBytes(dir / "out.bmp")), expected, kJpegLevels));
}

INSTANTIATE_TEST_SUITE_P(Cases, ComApartments,
                         testing::Values(ApartmentCase{"NoApartment", Apartment::None},
                                         ApartmentCase{"SingleThreaded",
                                                       Apartment::SingleThreaded},
                                         ApartmentCase{"Multithreaded",
                                                       Apartment::Multithreaded}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The scratch file ----

// The rows lie in a file of the user's temporary folder while the run decodes, and the file is
// gone once the run has ended, well or not.
TEST(WicPhotos, ScratchFileInTheTemporaryFolderGoneAfterEveryRun) {
  TempDir dir;
  TempDir scratch;
  const TemporaryFolderSet temporary(scratch.path().string());
  std::vector<PngChunk> chunks = PngChunks(MakePng(40, 30, kRgba, 8));
  WriteBytes(dir / "good.png", AssemblePng(chunks));
  // A stored deflate block whose length does not match its complement: found as it decodes.
  chunks[1].data[5] ^= 0xFF;
  WriteBytes(dir / "damaged.png", AssemblePng(chunks));
  for (const char* name : {"good.png", "damaged.png"}) {
    SCOPED_TRACE(name);
    RowWatchingPlatform platform;
    std::set<std::string> seen;  // what the temporary folder held while the photo decoded
    platform.onRow = [&] {
      for (const std::string& name : NamesIn(scratch.path())) seen.insert(name);
    };
    const std::vector<LayerSource> layers = {{dir / name}};
    const std::vector<LayerSurvey> surveys = SurveyLayers(layers, platform);
    const Outcome outcome =
        ComposeLayers(PictureSize(surveys), layers, surveys, dir / "result.bmp", platform);
    EXPECT_EQ(outcome.status.fault,
              std::string(name) == "good.png" ? Fault::None : Fault::LayerDamaged);
    EXPECT_EQ(seen.size(), 1u);
    EXPECT_TRUE(NamesIn(scratch.path()).empty());
  }
}

TEST(WicPhotos, ScratchFileThatCannotBeMadeIsToldAsSuch) {
  TempDir dir;
  const TemporaryFolderSet temporary(dir / "no-such-folder");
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
