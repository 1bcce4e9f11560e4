// Layers and outputs that a run refuses: the message each gets, and nothing lost or left behind.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine_helpers.h"
#include "photo_fixture.h"
#include "test_host.h"
#include "varnowel/composite_job.h"
#include "varnowel/run/composition.h"
#include "varnowel/messages.h"

namespace varnowel::test {
namespace {

// The message texts as the user reads them.
constexpr const char* kNotFound = "%sが見つかりません.";
constexpr const char* kUnsupported = "現在対応していません";
constexpr const char* kTruncated = "%sの読み込みに失敗しました。";
constexpr const char* kSizesDiffer = "画像の幅高さが異なるため合成できません";
constexpr const char* kTooLarge = "画像が大きすぎるため合成できません";
constexpr const char* kOpenFailed = "file open error";
constexpr const char* kWriteFailed = "file write error";

struct Expected {
  Fault fault;
  const char* text;
  const char* caption;
  Refusal refusal = Refusal::None;  // why, for LayerUnsupported
};

constexpr Expected kLayerNotFound{Fault::LayerNotFound, kNotFound, "File Open Error"};
constexpr Expected kLayerDamaged{Fault::LayerDamaged, kTruncated, "File Error"};
constexpr Expected kLayersDiffer{Fault::SizesDiffer, kSizesDiffer, "Error"};
constexpr Expected kPictureTooLarge{Fault::TooLarge, kTooLarge, "Error"};
constexpr Expected kOutputOpen{Fault::OutputOpenFailed, kOpenFailed, "File Open Error"};
constexpr Expected kOutputWrite{Fault::OutputWriteFailed, kWriteFailed, "File Error"};

constexpr Expected Unsupported(Refusal why) {
  return {Fault::LayerUnsupported, kUnsupported, "File Error", why};
}

// A layer file made in the test's folder; returns its path.
using LayerMaker = std::function<std::string(const TempDir&, const std::string& name)>;

// A good 3 x 2 24-bit picture, or one of another size.
LayerMaker Good(std::int32_t width = 3, std::int32_t height = 2) {
  return [=](const TempDir& dir, const std::string& name) {
    return WriteLayer(dir, name, Picture(width, height, {1, 2, 3}));
  };
}

// A good 3 x 2 24-bit picture in a file made otherwise by `variant`.
LayerMaker Variant(BmpVariant variant, std::int32_t width = 3, std::int32_t height = 2) {
  return [=](const TempDir& dir, const std::string& name) {
    return WriteLayer(dir, name, Picture(width, height, {1, 2, 3}), variant);
  };
}

// `bytes`, or their first `keep` bytes.
LayerMaker Bytes(std::vector<std::uint8_t> bytes, std::size_t keep = SIZE_MAX) {
  bytes.resize(std::min(bytes.size(), keep));
  return [=](const TempDir& dir, const std::string& name) {
    WriteBytes(dir / name, bytes);
    return dir / name;
  };
}

LayerMaker Raw(const RawBmp& raw, std::size_t keep = SIZE_MAX) {
  return Bytes(AssembleBmp(raw), keep);
}

// A header declaring width x height over a file of `length` bytes, mostly a hole.
LayerMaker Declared(std::int32_t width, std::int32_t height, std::uintmax_t length) {
  return [=](const TempDir& dir, const std::string& name) {
    return WriteDeclaredLayer(dir, name, width, height, length);
  };
}

// A good 3 x 2 layer whose bfOffBits says its rows start at `offset`.
LayerMaker PixelsAt(std::uint32_t offset) {
  return [=](const TempDir& dir, const std::string& name) {
    auto bytes = EncodeBmp(Picture(3, 2, kRed));
    for (int i = 0; i < 4; ++i) bytes[10 + i] = std::uint8_t(offset >> (8 * i));
    WriteBytes(dir / name, bytes);
    return dir / name;
  };
}

LayerMaker Missing() {
  return [](const TempDir& dir, const std::string& name) { return dir / name; };
}

LayerMaker Folder() {
  return [](const TempDir& dir, const std::string& name) {
    std::filesystem::create_directory(dir / name);
    return dir / name;
  };
}

LayerMaker NegativeWidth() {
  return [](const TempDir& dir, const std::string& name) {
    auto bytes = EncodeBmp(Picture(3, 2));
    bytes[18] = 0xFD;  // -3
    bytes[19] = bytes[20] = bytes[21] = 0xFF;
    WriteBytes(dir / name, bytes);
    return dir / name;
  };
}

// The stored parts of 3 x 2 pictures of each kind, so that every refused file below is whole
// and right but for the one thing it is refused for.
std::vector<std::uint8_t> Rows(std::size_t stride, std::uint8_t value = 0x46) {
  return std::vector<std::uint8_t>(2 * stride, value);
}
const std::vector<std::uint8_t> kRows24 = Rows(12);  // 9 bytes and 3 fill bytes a row
const std::vector<std::uint8_t> kRows16 = Rows(8);   // 6 bytes and 2
const std::vector<std::uint8_t> kRows8 = {0, 1, 0, 0, 1, 0, 1, 0};
const std::vector<std::uint8_t> kRows1 = {0x40, 0, 0, 0, 0xA0, 0, 0, 0};
// Red and blue, as blue, green, red and a byte that is not used.
const std::vector<std::uint8_t> kTwoColours = {0, 0, 255, 0, 255, 0, 0, 0};
// Run lengths: three of index 0, end of line, three of index 1, end of picture.
const std::vector<std::uint8_t> kRle8Stream = {3, 0, 0, 0, 3, 1, 0, 1};
const std::vector<std::uint8_t> kRle4Stream = {3, 0x01, 0, 0, 3, 0x10, 0, 1};

RawBmp Rgb24(std::uint32_t infoSize = 40) {
  return {.infoSize = infoSize, .width = 3, .height = 2, .pixels = kRows24};
}

RawBmp Rgb24WithPlanes(std::uint16_t planes) {
  RawBmp raw = Rgb24();
  raw.planes = planes;
  return raw;
}

// 16-bit rows with the colour masks given after a 40-byte header.
RawBmp BitFields16(std::vector<std::uint32_t> masks) {
  return {.width = 3, .height = 2, .bitCount = 16, .compression = 3, .masks = masks,
          .pixels = kRows16};
}

// A header that leaves the bit counts and codings to the test.
RawBmp Coded(std::uint32_t infoSize, std::uint16_t bitCount, std::uint32_t compression,
             std::vector<std::uint8_t> palette, std::vector<std::uint8_t> pixels,
             std::int32_t height = 2) {
  return {.infoSize = infoSize, .width = 3, .height = height, .bitCount = bitCount,
          .compression = compression, .palette = palette, .pixels = pixels};
}

// A 64-bit picture: 3 x 8 bytes a row; `width` other than 3 makes a picture of another size.
RawBmp SixtyFourBits(std::int32_t width = 3) {
  return {.width = width, .height = 2, .bitCount = 64,
          .pixels = std::vector<std::uint8_t>(std::size_t(16 * width), 0x46)};
}

// The start of a JPEG and of a PNG stream, as a BMP holding one stores it.
const std::vector<std::uint8_t> kJpegStart = {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F'};
const std::vector<std::uint8_t> kPngStart = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

struct LayerCase {
  const char* name;
  std::vector<LayerMaker> layers;  // layer 0 upwards, all on
  Geometry size;                   // as the geometry check hands it to the run
  int culprit;                     // the layer the message is about
  Expected expected;
};

// 3 x 2 rows of 12 bytes: 24 bytes of pixels after the 54-byte header.
constexpr std::uint64_t kHuge = 4'500'000'054;  // 54 + 90000 x 50000: over the 4 GiB of bfSize

const LayerCase kLayerCases[] = {
    {"Missing", {Good(), Missing()}, {3, 2}, 1, kLayerNotFound},
    {"Directory", {Folder()}, {3, 2}, 0, kLayerNotFound},

    {"EmptyFile", {Bytes({})}, {3, 2}, 0, Unsupported(Refusal::UnknownFormat)},
    {"TooShortForASize", {Bytes({'B', 'M', 1, 2, 3, 4, 5, 6, 7, 8})}, {3, 2}, 0,
     Unsupported(Refusal::NotBmp)},
    // 40 bytes: the file ends 26 bytes into its 40-byte information header.
    {"HeaderCutShort", {Good(), Variant({.cutBytes = 24 + 14})}, {3, 2}, 1,
     Unsupported(Refusal::NotBmp)},
    {"NotBM", {Variant({.signature = {'B', 'A'}})}, {3, 2}, 0,
     Unsupported(Refusal::UnknownFormat)},

    // Information headers of sizes between the ones BMP writers use; OS/2 2.x takes 16 to 64.
    {"HeaderOf13Bytes", {Raw(Rgb24(13))}, {3, 2}, 0, Unsupported(Refusal::UnknownHeader)},
    {"HeaderOf15Bytes", {Raw(Rgb24(15))}, {3, 2}, 0, Unsupported(Refusal::UnknownHeader)},
    {"HeaderOf65Bytes", {Raw(Rgb24(65))}, {3, 2}, 0, Unsupported(Refusal::UnknownHeader)},
    {"HeaderOf100Bytes", {Raw(Rgb24(100))}, {3, 2}, 0, Unsupported(Refusal::UnknownHeader)},
    {"HeaderOf120Bytes", {Good(), Raw(Rgb24(120))}, {3, 2}, 1,
     Unsupported(Refusal::UnknownHeader)},
    {"HeaderOf200Bytes", {Raw(Rgb24(200))}, {3, 2}, 0, Unsupported(Refusal::UnknownHeader)},

    {"NoPlanes", {Raw(Rgb24WithPlanes(0))}, {3, 2}, 0, Unsupported(Refusal::Planes)},
    {"TwoPlanes", {Good(), Raw(Rgb24WithPlanes(2))}, {3, 2}, 1, Unsupported(Refusal::Planes)},

    {"SixtyFourBits", {Good(), Good(), Raw(SixtyFourBits())}, {3, 2}, 2,
     Unsupported(Refusal::BitCount)},
    {"ZeroBits", {Raw(Coded(40, 0, 0, {}, kRows24))}, {3, 2}, 0, Unsupported(Refusal::BitCount)},
    // Three bits with the eight colours they would index, rows of 9 bits in 4 bytes.
    {"ThreeBits", {Raw(Coded(40, 3, 0, std::vector<std::uint8_t>(32, 0x46), Rows(4)))}, {3, 2},
     0, Unsupported(Refusal::BitCount)},
    // OS/2 files hold 1, 4, 8 or 24 bits only.
    {"Os2CoreHeaderOf16Bits", {Raw(Coded(12, 16, 0, {}, kRows16))}, {3, 2}, 0,
     Unsupported(Refusal::BitCount)},
    {"Os2CoreHeaderOf2Bits", {Raw(Coded(12, 2, 0, std::vector<std::uint8_t>(12, 0x46), Rows(4)))},
     {3, 2}, 0, Unsupported(Refusal::BitCount)},
    {"Os2HeaderOf32Bits", {Raw(Coded(64, 32, 0, {}, Rows(12)))}, {3, 2}, 0,
     Unsupported(Refusal::BitCount)},

    // A BMP that holds a compressed picture of another format stores no bit count of its own.
    {"Jpeg", {Raw(Coded(40, 0, 4, {}, kJpegStart))}, {3, 2}, 0, Unsupported(Refusal::Jpeg)},
    {"Png", {Good(), Raw(Coded(40, 0, 5, {}, kPngStart))}, {3, 2}, 1, Unsupported(Refusal::Png)},

    // OS/2 2.x gives compressions 3 and 4 meanings of its own; a 40-byte header with 1 bit and
    // compression 3 can only be such a file too.
    {"Os2Huffman", {Raw(Coded(64, 1, 3, kTwoColours, kRows1))}, {3, 2}, 0,
     Unsupported(Refusal::Huffman)},
    {"HuffmanInA40ByteHeader", {Raw(Coded(40, 1, 3, kTwoColours, kRows1))}, {3, 2}, 0,
     Unsupported(Refusal::Huffman)},
    // Three pixels of one colour, end of line, the same, end of picture.
    {"Os2Rle24",
     {Raw(Coded(64, 24, 4, {}, {3, 0, 0, 255, 0, 0, 3, 255, 0, 0, 0, 1}))}, {3, 2}, 0,
     Unsupported(Refusal::Rle24)},
    {"Os2CompressionFive", {Raw(Coded(64, 8, 5, kTwoColours, kRows8))}, {3, 2}, 0,
     Unsupported(Refusal::Compression)},

    {"TopDownRle8", {Raw(Coded(40, 8, 1, kTwoColours, kRle8Stream, -2))}, {3, 2}, 0,
     Unsupported(Refusal::TopDownRle)},
    {"TopDownRle4", {Good(), Raw(Coded(40, 4, 2, kTwoColours, kRle4Stream, -2))}, {3, 2}, 1,
     Unsupported(Refusal::TopDownRle)},

    // Compressions that do not fit the bit count, and one that does not exist.
    {"Rle8With4Bits", {Raw(Coded(40, 4, 1, kTwoColours, kRle8Stream))}, {3, 2}, 0,
     Unsupported(Refusal::Compression)},
    {"Rle4With8Bits", {Raw(Coded(40, 8, 2, kTwoColours, kRle4Stream))}, {3, 2}, 0,
     Unsupported(Refusal::Compression)},
    {"Rle8With24Bits", {Raw(Coded(40, 24, 1, {}, kRle8Stream))}, {3, 2}, 0,
     Unsupported(Refusal::Compression)},
    {"BitFieldsWith24Bits",
     {Raw({.width = 3, .height = 2, .compression = 3, .masks = {0xFF0000, 0xFF00, 0xFF},
           .pixels = kRows24})},
     {3, 2}, 0, Unsupported(Refusal::Compression)},
    {"CompressionEleven", {Raw(Coded(40, 24, 11, {}, kRows24))}, {3, 2}, 0,
     Unsupported(Refusal::Compression)},

    // Masks are red, green, blue (and alpha).
    {"ZeroBlueMask", {Raw(BitFields16({0x7C00, 0x03E0, 0}))}, {3, 2}, 0,
     Unsupported(Refusal::Masks)},
    {"GreenOverlapsRed", {Raw(BitFields16({0xF800, 0x0FE0, 0x001F}))}, {3, 2}, 0,
     Unsupported(Refusal::Masks)},
    {"BlueNotOneRunOfBits", {Good(), Raw(BitFields16({0x7C00, 0x03E0, 0x0015}))}, {3, 2}, 1,
     Unsupported(Refusal::Masks)},
    // Red in bits 11 to 16: one run, clear of green, but one bit beyond the pixel.
    {"RedBeyondSixteenBits", {Raw(BitFields16({0x1F800, 0x07E0, 0x001F}))}, {3, 2}, 0,
     Unsupported(Refusal::Masks)},
    {"AlphaOverlapsRed",
     {Raw({.infoSize = 56, .width = 3, .height = 2, .bitCount = 32, .compression = 3,
           .masks = {0xFF0000, 0xFF00, 0xFF, 0xFF800000}, .pixels = Rows(12)})},
     {3, 2}, 0, Unsupported(Refusal::Masks)},
    {"ZeroGreenMaskInAV4Header",
     {Raw({.infoSize = 108, .width = 3, .height = 2, .bitCount = 32, .compression = 3,
           .masks = {0xFF0000, 0, 0xFF, 0}, .pixels = Rows(12)})},
     {3, 2}, 0, Unsupported(Refusal::Masks)},

    // Sizes and offsets that contradict the headers.
    {"NegativeWidth", {NegativeWidth()}, {-3, 2}, 0, Unsupported(Refusal::Inconsistent)},
    {"HeightOfInt32Min",
     {Raw({.width = 3, .height = INT32_MIN, .pixels = kRows24})}, {3, 2}, 0,
     Unsupported(Refusal::Inconsistent)},
    {"RowsStartInsideTheHeaders", {PixelsAt(0)}, {3, 2}, 0, Unsupported(Refusal::Inconsistent)},
    {"RowsStartInTheInfoHeader", {Good(), PixelsAt(53)}, {3, 2}, 1,
     Unsupported(Refusal::Inconsistent)},
    // 54 + 8: where the blue mask is.
    {"RowsStartInsideTheMasks",
     {Raw({.width = 3, .height = 2, .bitCount = 16, .compression = 3,
           .masks = {0x7C00, 0x03E0, 0x001F}, .pixels = kRows16, .pixelOffset = 62})},
     {3, 2}, 0, Unsupported(Refusal::Inconsistent)},
    {"RowsStartInsideAnOs2CoreHeader",
     {Raw({.infoSize = 12, .width = 3, .height = 2, .pixels = kRows24, .pixelOffset = 20})},
     {3, 2}, 0, Unsupported(Refusal::Inconsistent)},

    {"TooLarge", {Declared(30000, 50000, kHuge)}, {30000, 50000}, 0, kPictureTooLarge},

    // Photos: a kind told by its first bytes only, header damage, codings and colours that are
    // not read, and a tiny file declaring a picture too large, refused before it is decoded.
    {"JpegWithGarbageRightAfterSoi", {Bytes({0xFF, 0xD8, 'j', 'u', 'n', 'k', 0xFF, 0xD9})},
     {3, 2}, 0, Unsupported(Refusal::UnknownFormat)},
    {"PngHeaderWithAWrongCrc",
     {[](const TempDir& dir, const std::string& name) {
       std::vector<std::uint8_t> bytes = PngDeclaring(3, 2);
       bytes[8 + 8 + 13] ^= 0x01;
       WriteBytes(dir / name, bytes);
       return dir / name;
     }},
     {3, 2}, 0, kLayerDamaged},
    {"CmykJpeg", {Good(), Bytes(JpegHeaders(0xC0, 8, 4))}, {3, 2}, 1,
     Unsupported(Refusal::JpegColours)},
    {"TwelveBitJpeg", {Bytes(JpegHeaders(0xC1, 12, 3))}, {3, 2}, 0,
     Unsupported(Refusal::JpegCoding)},
    {"LosslessJpeg", {Bytes(JpegHeaders(0xC3, 8, 3))}, {3, 2}, 0,
     Unsupported(Refusal::JpegCoding)},
    {"PngDeclaringAHugePicture", {Bytes(PngDeclaring(100000, 100000))}, {100000, 100000}, 0,
     kPictureTooLarge},
    {"PngDeclaringAHugePictureBesideSmall", {Good(), Bytes(PngDeclaring(100000, 100000))},
     {3, 2}, 1, kLayersDiffer},

    // Several faults in one run: the first of a layer that does not open, a layer not
    // supported, sizes that differ, a damaged layer and a picture too large is told. A kind
    // that is refused is told before the same file's damage.
    {"UnsupportedAndShort", {Raw(SixtyFourBits(), 54 + 30)}, {3, 2}, 0,
     Unsupported(Refusal::BitCount)},
    {"TopDownRunLengthsAndShort", {Raw(Coded(40, 8, 1, kTwoColours, kRle8Stream, -2), 54 + 4)},
     {3, 2}, 0, Unsupported(Refusal::TopDownRle)},
    {"DamagedBelowUnsupported", {Variant({.cutBytes = 1}), Raw(Coded(40, 0, 4, {}, kJpegStart))},
     {3, 2}, 1, Unsupported(Refusal::Jpeg)},
    {"TooLargeAndShort", {Declared(30000, 50000, 54)}, {30000, 50000}, 0, kLayerDamaged},
    {"OtherSizeAndUnsupported", {Good(), Raw(SixtyFourBits(4))}, {3, 2}, 1,
     Unsupported(Refusal::BitCount)},
    {"OtherSizeAndShort", {Good(), Variant({.cutBytes = 5}, 3, 3)}, {3, 2}, 1, kLayersDiffer},
    // A run-length stream that ends early is found only as it is decoded: a size mismatch, and
    // a layer found damaged when it is surveyed, are told before it.
    {"StreamCutShortBesideOtherSize",
     {Raw(Coded(40, 8, 1, kTwoColours, kRle8Stream), 54 + 8 + 4), Good(4, 2)}, {3, 2}, 1,
     kLayersDiffer},
    {"StreamCutShortBelowRowsCutShort",
     {Good(), Raw(Coded(40, 8, 1, kTwoColours, kRle8Stream), 54 + 8 + 4),
      Variant({.cutBytes = 1})},
     {3, 2}, 2, kLayerDamaged},
    {"TooLargeBesideSmall", {Good(), Declared(30000, 50000, kHuge)}, {3, 2}, 1, kLayersDiffer},
    {"MissingAfterUnsupported", {Raw(SixtyFourBits()), Missing()}, {3, 2}, 1, kLayerNotFound},
};

void PrintTo(const LayerCase& c, std::ostream* out) { *out << c.name; }

// The result of an earlier run that a failed run must leave as it was.
std::vector<std::uint8_t> EarlierResult() { return EncodeBmp(Picture(2, 2, kRed)); }

void ExpectMessage(const TestHost& host, const Expected& expected, const std::string& path) {
  ASSERT_EQ(host.messages.size(), 1u);
  const Message& message = host.messages[0];
  EXPECT_EQ(message.text, expected.text);
  EXPECT_EQ(message.caption, expected.caption);
  std::string shown = expected.text;
  if (const auto at = shown.find("%s"); at != std::string::npos) shown.replace(at, 2, path);
  EXPECT_EQ(FormatMessageText(message), shown);
}

class BadLayers : public ::testing::TestWithParam<LayerCase> {
 protected:
  TempDir dir;
  TestHost host;
  CompositeJob job{};
};

TEST_P(BadLayers, MessageAndEarlierResultKept) {
  const LayerCase& c = GetParam();
  host.currentDirectory = dir.path().string();
  for (std::size_t i = 0; i < c.layers.size(); ++i)
    EnableLayer(job, int(i), c.layers[i](dir, "layer" + std::to_string(i) + ".bmp"));
  const std::string result = dir / "fwrite.bmp";
  WriteBytes(result, EarlierResult());
  const auto namesBefore = NamesIn(dir.path());

  const Status status =
      RunComposition(c.size.width, c.size.height, job, SurveyJob(job, host), {}, host);
  EXPECT_EQ(status.fault, c.expected.fault);
  EXPECT_EQ(status.refusal, c.expected.refusal);
  ExpectMessage(host, c.expected, job.layerPath[c.culprit]);
  EXPECT_EQ(MessageFor(status).text, host.messages.at(0).text);
  EXPECT_EQ(host.temporaryFilesCreated, 0) << "output begun before every layer was checked";
  EXPECT_EQ(ReadBytes(result), EarlierResult());
  EXPECT_EQ(NamesIn(dir.path()), namesBefore);
}

INSTANTIATE_TEST_SUITE_P(Cases, BadLayers, ::testing::ValuesIn(kLayerCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Outputs that cannot be had. The target is given as a preview path, so any path can be tried.
struct OutputCase {
  const char* name;
  Geometry size;  // a layer of this size is on when the size is usable
  std::function<std::string(const TempDir&)> target;
  Expected expected;
};

void PrintTo(const OutputCase& c, std::ostream* out) { *out << c.name; }

const OutputCase kOutputCases[] = {
    {"InsideAMissingFolder", {3, 2}, [](const TempDir& d) { return d / "no-such/out.bmp"; },
     kOutputOpen},
    {"ADirectory", {3, 2},
     [](const TempDir& d) {
       std::filesystem::create_directory(d / "folder");
       return d / "folder";
     },
     kOutputOpen},
    // A small picture fails when the stream is closed, a large one while it is written.
    {"FullDeviceSmall", {3, 2}, [](const TempDir&) { return std::string("/dev/full"); },
     kOutputWrite},
    {"FullDeviceLarge", {1000, 1000}, [](const TempDir&) { return std::string("/dev/full"); },
     kOutputWrite},
    {"BeyondTheBmpSizeField", {4, 357913937}, [](const TempDir& d) { return d / "out.bmp"; },
     kPictureTooLarge},
    {"NegativeWidth", {-1, 2}, [](const TempDir& d) { return d / "out.bmp"; }, kPictureTooLarge},
    {"NegativeHeight", {2, -1}, [](const TempDir& d) { return d / "out.bmp"; },
     kPictureTooLarge},
};

class BadOutputs : public ::testing::TestWithParam<OutputCase> {
 protected:
  TempDir dir;
  TestHost host;
  CompositeJob job{};
};

TEST_P(BadOutputs, MessageAndNothingLeftBehind) {
  const OutputCase& c = GetParam();
  WriteBytes(dir / "out.bmp", EarlierResult());
  const std::string target = c.target(dir);
  struct stat before {};
  const bool existed = stat(target.c_str(), &before) == 0;
  if (c.expected.fault != Fault::TooLarge)
    EnableLayer(job, 0, WriteLayer(dir, "layer.bmp", Picture(c.size.width, c.size.height, kRed)));
  const auto namesBefore = NamesIn(dir.path());

  const Status status =
      RunComposition(c.size.width, c.size.height, job, SurveyJob(job, Native()),
                     {TargetKind::Preview, target}, host);
  EXPECT_EQ(status.fault, c.expected.fault);
  EXPECT_FALSE(host.replacedSpecialFile);
  ExpectMessage(host, c.expected, target);
  EXPECT_EQ(ReadBytes(dir / "out.bmp"), EarlierResult());
  EXPECT_EQ(NamesIn(dir.path()), namesBefore);
  // A device or folder given as the output is still what it was.
  struct stat after {};
  EXPECT_EQ(stat(target.c_str(), &after) == 0, existed);
  if (existed) {
    EXPECT_EQ(after.st_mode & S_IFMT, before.st_mode & S_IFMT);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, BadOutputs, ::testing::ValuesIn(kOutputCases),
                         [](const auto& info) { return std::string(info.param.name); });

class FailedWrites : public ::testing::Test {
 protected:
  TempDir dir;
  TestHost host;
  CompositeJob job{};
  const std::string target = dir / "out.bmp";

  void SetUp() override {
    WriteBytes(target, EarlierResult());
    EnableLayer(job, 0, WriteLayer(dir, "layer.bmp", Picture(100, 100, kBlue)));
  }
  Status Run() {
    return RunComposition(100, 100, job, SurveyJob(job, host), {TargetKind::Preview, target}, host);
  }
  void ExpectNothingLost() {
    EXPECT_EQ(ReadBytes(target), EarlierResult());
    EXPECT_EQ(NamesIn(dir.path()), (std::set<std::string>{"layer.bmp", "out.bmp"}));
  }
};

// A disk that fills up while the result is written, shown by a limit on the file size.
TEST_F(FailedWrites, DiskFullMidwayKeepsTheEarlierResult) {
  rlimit previous{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
  const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);  // fail the write, not the process
  rlimit limited = previous;
  limited.rlim_cur = 10000;  // the picture needs 30054 bytes
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  const Status status = Run();
  setrlimit(RLIMIT_FSIZE, &previous);
  std::signal(SIGXFSZ, previousHandler);

  EXPECT_EQ(status.fault, Fault::OutputWriteFailed);
  ExpectMessage(host, kOutputWrite, target);
  ExpectNothingLost();
}

TEST_F(FailedWrites, TargetThatCannotBeReplacedKeepsTheEarlierResult) {
  host.refuseReplace = true;
  EXPECT_EQ(Run().fault, Fault::OutputOpenFailed);
  ExpectMessage(host, kOutputOpen, target);
  ExpectNothingLost();
}

}  // namespace
}  // namespace varnowel::test
