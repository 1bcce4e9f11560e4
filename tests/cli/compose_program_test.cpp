// varnowel-compose run as a program: exit statuses, what it prints, and the files it writes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "bmp_fixture.h"
#include "jpeg_tools.h"
#include "photo_fixture.h"
#include "program_run.h"
#include "program_under_test.h"

namespace varnowel::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kHelpHint = "Try 'varnowel-compose --help'.\n";

class ComposeProgramTest : public testing::Test {
 protected:
  // Runs the program with `args` in the work folder, its output caught elsewhere.
  RunResult Run(const std::vector<std::string>& args) {
    std::vector<std::string> command = ProgramCommand();
    command.insert(command.end(), args.begin(), args.end());
    RunResult result = RunProgram(command, work_.path(), capture_.path());
    result.out = Lines(result.out);
    result.err = Lines(result.err);
    return result;
  }

  fs::path InWork(const std::string& name) const { return work_.path() / name; }

  void WriteLayer(const std::string& name, const Picture& picture,
                  const BmpVariant& variant = {}) {
    WriteBytes(InWork(name), EncodeBmp(picture, variant));
  }

  Picture ReadPicture(const std::string& name) const { return DecodeBmp(ReadBytes(InWork(name))); }

  TempDir work_;
  TempDir capture_;
};

// 3 x 2, so rows carry fill bytes; the marks sit asymmetrically so flips and swaps show.
constexpr Pixel kGreen{0, 255, 0};

Picture Plain(Pixel mark) {
  Picture picture(3, 2);
  picture.at(0, 0) = mark;
  picture.at(2, 1) = kGreen;
  return picture;
}

TEST_F(ComposeProgramTest, HelpAndVersionGoToStandardOutput) {
  const RunResult help = Run({"--help"});
  EXPECT_EQ(help.exitStatus, 0);
  EXPECT_TRUE(help.out.starts_with("Usage: varnowel-compose [-o FILE] [[-t N] [-g] LAYER]...\n"))
      << help.out;
  EXPECT_EQ(help.err, "");

  const RunResult version = Run({"--version"});
  EXPECT_EQ(version.exitStatus, 0);
  EXPECT_EQ(version.out, "varnowel-compose 1.2.0.1\n");
  EXPECT_EQ(version.err, "");
  EXPECT_EQ(NamesIn(work_.path()), std::set<std::string>{});
}

TEST_F(ComposeProgramTest, WritesFwriteBmpInTheCurrentDirectoryByDefault) {
  WriteLayer("layer.bmp", Plain(kRed));
  const RunResult result = Run({"layer.bmp"});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.out, "wrote fwrite.bmp\n");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(ReadPicture("fwrite.bmp"), Plain(kRed));
  EXPECT_EQ(NamesIn(work_.path()), (std::set<std::string>{"layer.bmp", "fwrite.bmp"}));
}

TEST_F(ComposeProgramTest, OutputOptionReplacesTheNamedFileOnly) {
  WriteLayer("layer.bmp", Plain(kBlue));
  fs::create_directory(InWork("sub"));
  WriteBytes(InWork("sub/out.bmp"), {'o', 'l', 'd'});
  const RunResult result = Run({"layer.bmp", "--output=sub/out.bmp"});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.out, "wrote sub/out.bmp\n");
  EXPECT_EQ(ReadPicture("sub/out.bmp"), Plain(kBlue));
  EXPECT_EQ(NamesIn(work_.path()), (std::set<std::string>{"layer.bmp", "sub"}));
  EXPECT_EQ(NamesIn(InWork("sub")), std::set<std::string>{"out.bmp"});
}

TEST_F(ComposeProgramTest, DoubleDashLetsALayerNameStartWithADash) {
  WriteLayer("-x.bmp", Plain(kRed));
  const RunResult result = Run({"-g", "--", "-x.bmp"});
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  Picture gray = Plain({85, 85, 85});  // red (0, 0, 255) grays to 255 / 3
  gray.at(2, 1) = {85, 85, 85};        // and so does green
  EXPECT_EQ(ReadPicture("fwrite.bmp"), gray);
}

// File names beyond ASCII, in the layers, the output's folder and the messages: Japanese,
// accented Latin and Cyrillic, which no single legacy code page holds together.
TEST_F(ComposeProgramTest, ComposesAndNamesFilesWithNonAsciiNames) {
  WriteLayer("背景 レイヤー.bmp", Plain(kRed));
  WriteLayer("Ébauche-ü.bmp", Plain(kBlue));
  WriteLayer("слой.bmp", Picture(3, 2));
  fs::create_directory(InWork("結果"));
  const RunResult result =
      Run({"-o", "結果/合成 ☆.bmp", "背景 レイヤー.bmp", "-t", "100", "Ébauche-ü.bmp", "слой.bmp"});
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(result.out, "wrote 結果/合成 ☆.bmp\n");
  EXPECT_EQ(ReadPicture("結果/合成 ☆.bmp"), Plain(kRed));
  EXPECT_EQ(NamesIn(InWork("結果")), std::set<std::string>{"合成 ☆.bmp"});

  const RunResult missing = Run({"背景 レイヤー.bmp", "見つからない-é.bmp"});
  EXPECT_EQ(missing.exitStatus, 1);
  EXPECT_EQ(missing.err, "varnowel-compose: 見つからない-é.bmp: cannot open the file\n");
  WriteLayer("幅.bmp", Picture(4, 2));
  const RunResult differ = Run({"背景 レイヤー.bmp", "幅.bmp"});
  EXPECT_EQ(differ.exitStatus, 1);
  EXPECT_EQ(differ.err,
            "varnowel-compose: layers differ in size: 背景 レイヤー.bmp is 3 x 2, 幅.bmp is 4 x 2\n");
  EXPECT_FALSE(fs::exists(InWork("fwrite.bmp")));
}

// The output may be one of the layers: it is read whole before it is replaced, also on Windows,
// where a file still open cannot be replaced.
TEST_F(ComposeProgramTest, OutputThatIsOneOfItsLayersIsComposedFromItsOldContent) {
  WriteLayer("a.bmp", Plain(kRed));
  const RunResult result = Run({"-o", "a.bmp", "-g", "a.bmp"});
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  Picture gray = Plain({85, 85, 85});  // red and green gray to 255 / 3, white stays
  gray.at(2, 1) = {85, 85, 85};
  EXPECT_EQ(ReadPicture("a.bmp"), gray);
  EXPECT_EQ(NamesIn(work_.path()), std::set<std::string>{"a.bmp"});
}

// Per-layer options: "bottom.bmp" holds red at (0,0) and (1,1), "top.bmp" blue at (1,1) and
// (2,0), so (0,0) shows the bottom alone, (2,0) the top alone and (1,1) both.
struct LayerOptionsCase {
  const char* name;
  std::vector<std::string> args;
  Pixel bottomOnly, topOnly, both;
};

std::ostream& operator<<(std::ostream& out, const LayerOptionsCase& c) { return out << c.name; }

constexpr Pixel kGray85{85, 85, 85};     // red or blue turned gray: 255 / 3
constexpr Pixel kGray85Half{170, 170, 170};  // that gray at 50% on white: 85 + 170 * 50 / 100

const LayerOptionsCase kLayerOptionsCases[] = {
    {"OnTheFirstLayerOnly", {"-g", "-t", "50", "bottom.bmp", "top.bmp"},
     kGray85Half, kBlue, kBlue},
    // Gray 85 at 50% over red (0, 0, 255): 85 + (0 - 85) * 50 / 100 = 43 (truncated toward
    // zero), 85 + (255 - 85) * 50 / 100 = 170.
    {"OnTheSecondLayerOnly", {"bottom.bmp", "-g", "--transparency=50", "top.bmp"},
     kRed, kGray85Half, {43, 43, 170}},
    {"OnTheFirstAndThirdOfThree", {"-t100", "top.bmp", "bottom.bmp", "--grayscale", "top.bmp"},
     kRed, kGray85, kGray85},
};

class LayerOptionsTest : public ComposeProgramTest,
                         public testing::WithParamInterface<LayerOptionsCase> {};

TEST_P(LayerOptionsTest, ApplyToTheNextLayerAlone) {
  Picture bottom(3, 2);
  bottom.at(0, 0) = kRed;
  bottom.at(1, 1) = kRed;
  Picture top(3, 2);
  top.at(1, 1) = kBlue;
  top.at(2, 0) = kBlue;
  WriteLayer("bottom.bmp", bottom);
  WriteLayer("top.bmp", top);

  const RunResult result = Run(GetParam().args);
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  Picture expected(3, 2);
  expected.at(0, 0) = GetParam().bottomOnly;
  expected.at(2, 0) = GetParam().topOnly;
  expected.at(1, 1) = GetParam().both;
  EXPECT_EQ(ReadPicture("fwrite.bmp"), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, LayerOptionsTest, testing::ValuesIn(kLayerOptionsCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Usage errors: a valid layer is at hand, so only the command line is at fault.
struct UsageCase {
  const char* name;
  std::vector<std::string> args;
  const char* message;  // the first line, without the program name
};

std::ostream& operator<<(std::ostream& out, const UsageCase& c) { return out << c.name; }

const UsageCase kUsageCases[] = {
    {"NoLayer", {}, "no LAYER given"},
    {"OutputButNoLayer", {"-o", "out.bmp"}, "no LAYER given"},
    {"UnknownOption", {"-x", "a.bmp"}, "unknown option '-x'"},
    {"UnknownLongOption", {"a.bmp", "--opaque"}, "unknown option '--opaque'"},
    {"TransparencyAbove100", {"-t", "101", "a.bmp"},
     "transparency '101' is not an integer from 0 to 100"},
    {"TransparencyNotInteger", {"-t", "2.5", "a.bmp"},
     "transparency '2.5' is not an integer from 0 to 100"},
    {"TransparencyWithoutValue", {"a.bmp", "-t"}, "option '-t' needs a value"},
    {"TrailingOption", {"a.bmp", "-g"}, "'-g' has no LAYER after it"},
    {"OutputTwice", {"-o", "x.bmp", "-o", "y.bmp", "a.bmp"},
     "'-o': the output file is given twice"},
    {"TransparencyTwice", {"-t", "1", "-t", "2", "a.bmp"},
     "'-t': the transparency of one layer is given twice"},
    {"EmptyLayerName", {""}, "a file name is empty"},
};

class UsageErrorTest : public ComposeProgramTest,
                       public testing::WithParamInterface<UsageCase> {};

TEST_P(UsageErrorTest, ExitsWithStatus2AndAHint) {
  WriteLayer("a.bmp", Plain(kRed));
  const RunResult result = Run(GetParam().args);
  EXPECT_EQ(result.exitStatus, 2);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "varnowel-compose: " + std::string(GetParam().message) + "\n" + kHelpHint);
  EXPECT_EQ(NamesIn(work_.path()), std::set<std::string>{"a.bmp"});
}

INSTANTIATE_TEST_SUITE_P(Cases, UsageErrorTest, testing::ValuesIn(kUsageCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Layers of the kinds beyond plain 24-bit rows, each alone on the white canvas. Pixels are
// (blue, green, red).
struct LayerKindCase {
  const char* name;
  RawBmp layer;
  std::vector<Pixel> bottom, top;  // the expected rows
};

std::ostream& operator<<(std::ostream& out, const LayerKindCase& c) { return out << c.name; }

constexpr Pixel kDim{30, 20, 10};

const LayerKindCase kLayerKindCases[] = {
    // Four colours, their fourth bytes 0, which is no alpha; fill bytes hold an index too.
    {"EightBitPalette",
     {.width = 3, .height = 2, .bitCount = 8, .coloursUsed = 4,
      .palette = {0, 0, 255, 0, 0, 255, 0, 0, 255, 255, 255, 0, 30, 20, 10, 0},
      .pixels = {0, 1, 2, 3, 3, 2, 0, 1}},
     {kRed, kGreen, kWhite}, {kDim, kWhite, kRed}},
    // Blue, green, red and alpha bytes as a 124-byte header's masks say. Over white, alpha a
    // gives (255 x (255 - a) + c x a + 127) / 255: red at 128 is (127, 127, 255), green at 64
    // (191, 255, 191); alpha 0 leaves the canvas white, for blue and black alike.
    {"ThirtyTwoBitsWithAlpha",
     {.infoSize = 124, .width = 3, .height = 2, .bitCount = 32, .compression = 3,
      .masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000},
      .pixels = {0, 0, 255, 255, 255, 0, 0, 0, 0, 0, 255, 128,
                 0, 255, 0, 64, 30, 20, 10, 255, 0, 0, 0, 0}},
     {kRed, kWhite, {127, 127, 255}}, {{191, 255, 191}, kDim, kWhite}},
    // 16 bits, 5-5-5, the top row stored first: red 31, green 16 and blue 1 scale to 255, 132
    // and 8; below, white twice (bit 15 set in the second is no part of it) and black.
    {"SixteenBitsTopDown",
     {.width = 3, .height = -2, .bitCount = 16,
      .pixels = {0x00, 0x7C, 0x00, 0x02, 0x01, 0x00, 0, 0,
                 0xFF, 0x7F, 0xFF, 0xFF, 0x00, 0x80, 0, 0}},
     {kWhite, kWhite, {0, 0, 0}}, {kRed, {0, 132, 0}, {8, 0, 0}}},
};

class LayerKindTest : public ComposeProgramTest,
                      public testing::WithParamInterface<LayerKindCase> {};

TEST_P(LayerKindTest, ComposesAsItsPixelsSay) {
  WriteBytes(InWork("layer.bmp"), AssembleBmp(GetParam().layer));
  const RunResult result = Run({"layer.bmp"});
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(result.out, "wrote fwrite.bmp\n");
  Picture expected(3, 2);
  for (std::int32_t x = 0; x < 3; ++x) {
    expected.at(x, 0) = GetParam().bottom[std::size_t(x)];
    expected.at(x, 1) = GetParam().top[std::size_t(x)];
  }
  EXPECT_EQ(ReadPicture("fwrite.bmp"), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, LayerKindTest, testing::ValuesIn(kLayerKindCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A layer or the output that cannot be used: one line naming the file, status 1, and the
// result of an earlier run left as it was.
struct FileFaultCase {
  const char* name;
  std::vector<std::string> args;
  const char* message;  // without the program name
};

std::ostream& operator<<(std::ostream& out, const FileFaultCase& c) { return out << c.name; }

const FileFaultCase kFileFaultCases[] = {
    {"MissingLayer", {"a.bmp", "missing.bmp"}, "missing.bmp: cannot open the file"},
    {"LayerIsAFolder", {"folder"}, "folder: cannot open the file"},
    {"NameLikeAPlaceholder", {"{size}.bmp"}, "{size}.bmp: cannot open the file"},
    // Faults are told in one order, as the dialog tells them: a missing file first, wherever it
    // stands, then one not supported, then sizes, then damage.
    {"MissingAfterUnsupported", {"jpeg.bmp", "missing.bmp"}, "missing.bmp: cannot open the file"},
    {"UnsupportedAfterOtherSize", {"wide.bmp", "a.bmp", "png.bmp"},
     "png.bmp: not supported: a BMP holding a PNG picture"},
    {"OtherSizeAfterDamage", {"cut.bmp", "wide.bmp"},
     "layers differ in size: cut.bmp is 3 x 2, wide.bmp is 4 x 2"},
    // Each reason a layer is not supported.
    {"ShortFile", {"a.bmp", "short.bmp"},
     "short.bmp: not supported: a BMP file too short for its headers"},
    {"HeaderOf100Bytes", {"header100.bmp"},
     "header100.bmp: not supported: a BMP header of a size no BMP writer uses"},
    {"TwoPlanes", {"a.bmp", "planes.bmp"},
     "planes.bmp: not supported: a BMP with a plane count other than 1"},
    {"SixtyFourBits", {"bits64.bmp", "a.bmp"},
     "bits64.bmp: not supported: a BMP of a bit count other than 1, 2, 4, 8, 16, 24 or 32"},
    {"JpegInside", {"a.bmp", "jpeg.bmp"}, "jpeg.bmp: not supported: a BMP holding a JPEG picture"},
    {"PngInside", {"png.bmp"}, "png.bmp: not supported: a BMP holding a PNG picture"},
    {"Os2Huffman", {"a.bmp", "huffman.bmp"},
     "huffman.bmp: not supported: a Huffman-coded OS/2 BMP"},
    {"Os2Rle24", {"rle24.bmp"}, "rle24.bmp: not supported: an RLE24-coded OS/2 BMP"},
    // Of another height too: told as a kind not supported, not as sizes differing.
    {"TopDownRunLengths", {"a.bmp", "topdown.bmp"},
     "topdown.bmp: not supported: a run-length coded BMP stored top row first"},
    {"Rle8With4Bits", {"rle8of4.bmp"},
     "rle8of4.bmp: not supported: a BMP compression that does not fit its bit count"},
    {"OverlappingMasks", {"a.bmp", "masks.bmp"},
     "masks.bmp: not supported: colour masks that are empty, overlap or are not one run of bits"},
    {"RowsInsideTheHeaders", {"offset.bmp"},
     "offset.bmp: not supported: a BMP header that contradicts itself"},
    // Damaged: found from the file's length, or only while a run-length stream is decoded.
    {"TruncatedRows", {"a.bmp", "cut.bmp"}, "cut.bmp: the file is damaged or cut short"},
    {"CutInThePalette", {"palette.bmp", "a.bmp"}, "palette.bmp: the file is damaged or cut short"},
    {"StreamEndsEarly", {"a.bmp", "-t", "50", "stream.bmp"},
     "stream.bmp: the file is damaged or cut short"},
    {"StreamEndsEarlyInTheLowestLayer", {"stream.bmp", "a.bmp"},
     "stream.bmp: the file is damaged or cut short"},
    {"SizesDiffer", {"a.bmp", "-g", "a.bmp", "wide.bmp"},
     "layers differ in size: a.bmp is 3 x 2, wide.bmp is 4 x 2"},
    {"TooLargeForABmpFile", {"huge.bmp"},
     "huge.bmp: a picture of 40000 x 40000 pixels is too large to compose"},
    {"OutputFolderMissing", {"-o", "nowhere/out.bmp", "a.bmp"},
     "nowhere/out.bmp: cannot create the output file"},
    {"OutputIsAFolder", {"-o", "folder", "a.bmp"}, "folder: cannot create the output file"},
};

// 3 x 2 layers that are whole and right but for the one thing each is refused for.
const std::vector<std::uint8_t> kRows24(24, 0x46);                       // rows of 9 + 3 bytes
const std::vector<std::uint8_t> kTwoColours = {0, 0, 255, 0, 255, 0, 0, 0};  // red, blue
const std::vector<std::uint8_t> kRows8 = {0, 1, 0, 0, 1, 0, 1, 0};
// Three of index 0, end of line, three of index 1, end of picture.
const std::vector<std::uint8_t> kRle8Stream = {3, 0, 0, 0, 3, 1, 0, 1};

RawBmp Coded(std::uint32_t infoSize, std::uint16_t bitCount, std::uint32_t compression,
             std::vector<std::uint8_t> palette, std::vector<std::uint8_t> pixels) {
  return {.infoSize = infoSize, .width = 3, .height = 2, .bitCount = bitCount,
          .compression = compression, .palette = palette, .pixels = pixels};
}

std::vector<std::uint8_t> Cut(std::vector<std::uint8_t> bytes, std::size_t keep) {
  bytes.resize(keep);
  return bytes;
}

const std::pair<const char*, std::vector<std::uint8_t>> kBadLayerFiles[] = {
    {"header100.bmp", AssembleBmp(Coded(100, 24, 0, {}, kRows24))},
    {"planes.bmp", AssembleBmp({.width = 3, .height = 2, .planes = 2, .pixels = kRows24})},
    {"bits64.bmp", AssembleBmp(Coded(40, 64, 0, {}, std::vector<std::uint8_t>(48, 0x46)))},
    {"jpeg.bmp", AssembleBmp(Coded(40, 0, 4, {}, {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F'}))},
    {"png.bmp", AssembleBmp(Coded(40, 0, 5, {}, {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}))},
    {"huffman.bmp", AssembleBmp(Coded(64, 1, 3, kTwoColours, {0x40, 0, 0, 0, 0xA0, 0, 0, 0}))},
    {"rle24.bmp", AssembleBmp(Coded(64, 24, 4, {}, {3, 0, 0, 255, 0, 0, 3, 255, 0, 0, 0, 1}))},
    {"topdown.bmp",
     AssembleBmp({.width = 3, .height = -5, .bitCount = 8, .compression = 1,
                  .palette = kTwoColours, .pixels = {3, 0, 0, 0, 3, 1, 0, 0, 3, 0, 0, 1}})},
    {"rle8of4.bmp", AssembleBmp(Coded(40, 4, 1, kTwoColours, kRle8Stream))},
    {"masks.bmp", AssembleBmp({.width = 3, .height = 2, .bitCount = 16, .compression = 3,
                               .masks = {0xF800, 0x0FE0, 0x001F},
                               .pixels = std::vector<std::uint8_t>(16, 0x46)})},
    {"offset.bmp", AssembleBmp({.width = 3, .height = 2, .pixels = kRows24, .pixelOffset = 40})},
    {"palette.bmp", Cut(AssembleBmp(Coded(40, 8, 0, kTwoColours, kRows8)), 54 + 6)},
    // The stream ends after the bottom row's end of line.
    {"stream.bmp", AssembleBmp(Coded(40, 8, 1, kTwoColours, {3, 0, 0, 0}))},
};

class FileFaultTest : public ComposeProgramTest,
                      public testing::WithParamInterface<FileFaultCase> {};

TEST_P(FileFaultTest, ExitsWithStatus1AndKeepsTheEarlierResult) {
  WriteLayer("a.bmp", Plain(kRed));
  for (const auto& [name, bytes] : kBadLayerFiles) WriteBytes(InWork(name), bytes);
  WriteLayer("cut.bmp", Plain(kRed), {.cutBytes = 1});
  WriteBytes(InWork("short.bmp"), {'B', 'M', 0, 0});
  WriteLayer("wide.bmp", Picture(4, 2));
  // Header of a 40000 x 40000 picture, made as long as its rows claim without using the disk:
  // every layer check passes and only the output size is at fault.
  WriteLayer("huge.bmp", Picture(40000, 0));
  std::vector<std::uint8_t> header = ReadBytes(InWork("huge.bmp"));
  header[22] = std::uint8_t(40000 & 0xFF);
  header[23] = std::uint8_t(40000 >> 8);
  WriteBytes(InWork("huge.bmp"), header);
  fs::resize_file(InWork("huge.bmp"), 54 + 120000ull * 40000ull);
  fs::create_directory(InWork("folder"));
  const std::vector<std::uint8_t> earlier{'e', 'a', 'r', 'l', 'i', 'e', 'r'};
  WriteBytes(InWork("fwrite.bmp"), earlier);
  const std::set<std::string> filesBefore = NamesIn(work_.path());

  const RunResult result = Run(GetParam().args);
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "varnowel-compose: " + std::string(GetParam().message) + "\n");
  EXPECT_EQ(ReadBytes(InWork("fwrite.bmp")), earlier);
  EXPECT_EQ(NamesIn(work_.path()), filesBefore);
  EXPECT_TRUE(NamesIn(InWork("folder")).empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, FileFaultTest, testing::ValuesIn(kFileFaultCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Whether the program under test is the Windows build, run through a launcher (Wine).
bool WindowsBuild() { return std::getenv("VARNOWEL_COMPOSE_LAUNCHER") != nullptr; }

// Photos beside BMPs.
using PhotoProgramTest = ComposeProgramTest;

// A 4 x 3 picture whose every pixel differs.
Picture Varied() {
  Picture picture(4, 3);
  for (std::int32_t row = 0; row < 3; ++row) {
    for (std::int32_t x = 0; x < 4; ++x)
      picture.at(x, row) = {std::uint8_t(60 * x), std::uint8_t(90 * row), std::uint8_t(200 - x)};
  }
  return picture;
}

TEST_F(PhotoProgramTest, ComposesABmpAJpegAndAPngInOneRun) {
  WriteLayer("lowest.bmp", Picture(4, 3, kBlue));
  // Colour at full resolution: the Windows build's decoder upsamples subsampled colour
  // otherwise than libjpeg-turbo, which on a picture this varied tells by tens of levels.
  const Bytes jpeg = MakeJpeg(Varied(), "-quality 90 -sample 1x1");
  ASSERT_FALSE(jpeg.empty());
  WriteBytes(InWork("middle.jpg"), jpeg);
  // The PNG is see-through but for its top left pixel, opaque red.
  PngPicture png{.width = 4, .height = 3, .colourType = kRgba};
  png.samples.assign(4 * 3 * 4, 0);
  png.samples[0] = 255;
  png.samples[3] = 255;
  WriteBytes(InWork("top.png"), EncodePng(png));

  const RunResult result = Run({"lowest.bmp", "middle.jpg", "top.png"});
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(result.out, "wrote fwrite.bmp\n");
  Picture expected = DjpegPicture(jpeg);
  expected.at(0, 2) = kRed;
  // Windows' own JPEG decoder may differ from libjpeg-turbo's by a few levels.
  EXPECT_TRUE(WithinLevels(ReadPicture("fwrite.bmp"), expected, WindowsBuild() ? 6 : 0));
}

TEST_F(PhotoProgramTest, DamagedPngKeepsTheEarlierResult) {
  WriteLayer("a.bmp", Picture(4, 3, kBlue));
  PngPicture png{.width = 4, .height = 3, .colourType = kRgb};
  png.samples.assign(4 * 3 * 3, 90);
  const Bytes whole = EncodePng(png);
  WriteBytes(InWork("cut.png"), Bytes(whole.begin(), whole.end() - 20));
  const std::vector<std::uint8_t> earlier{'e', 'a', 'r', 'l', 'i', 'e', 'r'};
  WriteBytes(InWork("fwrite.bmp"), earlier);
  const std::set<std::string> filesBefore = NamesIn(work_.path());

  const RunResult result = Run({"a.bmp", "cut.png"});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.err, "varnowel-compose: cut.png: the file is damaged or cut short\n");
  EXPECT_EQ(ReadBytes(InWork("fwrite.bmp")), earlier);
  EXPECT_EQ(NamesIn(work_.path()), filesBefore);
}

TEST_F(ComposeProgramTest, FileOfAnotherKindIsNotSupported) {
  WriteBytes(InWork("notes.bmp"), {'h', 'e', 'l', 'l', 'o'});
  const RunResult result = Run({"notes.bmp"});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.err,
            "varnowel-compose: notes.bmp: not supported: not a BMP, PNG, JPEG or GIF file\n");
}

}  // namespace
}  // namespace varnowel::test
