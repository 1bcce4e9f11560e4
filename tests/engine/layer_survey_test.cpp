// The survey of one layer file: its fault, refusal, bit count and size, from one opening.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine_helpers.h"
#include "varnowel/layers/layer_survey.h"

namespace varnowel::test {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Maker = std::function<std::string(const TempDir&)>;

struct SurveyCase {
  const char* name;
  Maker make;
  Fault fault;
  Refusal refusal;
  std::int32_t bitCount;
  std::optional<Geometry> size;  // none when the headers hold no size
};

void PrintTo(const SurveyCase& c, std::ostream* out) { *out << c.name; }

// A 3 x 2 24-bit picture as EncodeBmp writes it.
Maker Layer(BmpVariant variant) {
  return [=](const TempDir& dir) { return WriteLayer(dir, "layer.bmp", Picture(3, 2), variant); };
}

// A file put together field by field, `cut` bytes dropped from its end.
Maker Raw(RawBmp raw, std::size_t cut = 0) {
  return [=](const TempDir& dir) {
    Bytes bytes = AssembleBmp(raw);
    bytes.resize(bytes.size() - cut);
    WriteBytes(dir / "layer.bmp", bytes);
    return dir / "layer.bmp";
  };
}

// Only the first `keep` bytes of such a file.
Maker Start(RawBmp raw, std::size_t keep) {
  return [=](const TempDir& dir) {
    Bytes bytes = AssembleBmp(raw);
    bytes.resize(keep);
    WriteBytes(dir / "layer.bmp", bytes);
    return dir / "layer.bmp";
  };
}

// 3 x 2 files of each kind, their rows all there (eight bytes for up to eight bits a pixel).
RawBmp Palette(std::uint16_t bitCount) {
  return {.width = 3, .height = 2, .bitCount = bitCount,
          .palette = Bytes(std::size_t(4) << bitCount, 0x40), .pixels = Bytes(8, 0)};
}

RawBmp Fields(std::uint16_t bitCount, std::vector<std::uint32_t> masks,
              std::uint32_t infoSize = 40, std::uint32_t compression = 3) {
  return {.infoSize = infoSize, .width = 3, .height = 2, .bitCount = bitCount,
          .compression = compression, .masks = masks,
          .pixels = Bytes(bitCount == 16 ? 16 : 24, 0)};
}

RawBmp RunLengths(std::uint16_t bitCount, std::uint32_t compression, Bytes stream) {
  return {.width = 3, .height = 2, .bitCount = bitCount, .compression = compression,
          .coloursUsed = 2, .palette = Bytes(8, 0x40), .pixels = stream};
}

RawBmp Core(std::int32_t width, std::int32_t height, std::uint16_t bitCount, Bytes palette,
            std::size_t pixelBytes) {
  return {.infoSize = 12, .width = width, .height = height, .bitCount = bitCount,
          .palette = palette, .pixels = Bytes(pixelBytes, 0)};
}

RawBmp Plain(RawBmp raw) {
  raw.width = 3;
  raw.height = raw.height == 0 ? 2 : raw.height;
  if (raw.pixels.empty()) raw.pixels = Bytes(24, 0);
  return raw;
}

constexpr Geometry kSize{3, 2};
constexpr auto kNoSize = std::nullopt;

class Survey : public ::testing::TestWithParam<SurveyCase> {};

TEST_P(Survey, FaultRefusalBitCountAndSize) {
  TempDir dir;
  const SurveyCase& c = GetParam();
  const LayerSurvey survey = SurveyLayer(c.make(dir), Native());
  EXPECT_EQ(survey.fault, c.fault);
  EXPECT_EQ(survey.refusal, c.refusal);
  EXPECT_EQ(survey.bitCount, c.bitCount);
  EXPECT_EQ(survey.hasSize, c.size.has_value());
  if (c.size && survey.hasSize) {
    EXPECT_EQ(survey.size.width, c.size->width);
    EXPECT_EQ(survey.size.height, c.size->height);
  }
  EXPECT_EQ(survey.file != nullptr, c.fault == Fault::None) << "the file stays open when readable";
}

std::string CaseName(const ::testing::TestParamInfo<SurveyCase>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(
    Readable, Survey,
    ::testing::Values(
        SurveyCase{"TwentyFourBit", Layer({}), Fault::None, Refusal::None, 24, kSize},
        SurveyCase{"V4HeaderAndGap", Layer({.infoSize = 108, .gapBytes = 10}), Fault::None,
                   Refusal::None, 24, kSize},
        SurveyCase{"V5Header", Layer({.infoSize = 124}), Fault::None, Refusal::None, 24, kSize},
        // The height counts positive for rows stored top row first.
        SurveyCase{"TwentyFourBitTopDown", Layer({.topDown = true}), Fault::None, Refusal::None,
                   24, kSize},
        SurveyCase{"OneBit", Raw(Palette(1)), Fault::None, Refusal::None, 1, kSize},
        SurveyCase{"TwoBit", Raw(Palette(2)), Fault::None, Refusal::None, 2, kSize},
        SurveyCase{"FourBit", Raw(Palette(4)), Fault::None, Refusal::None, 4, kSize},
        SurveyCase{"EightBit", Raw(Palette(8)), Fault::None, Refusal::None, 8, kSize},
        SurveyCase{"EightBitTopDown",
                   Raw({.width = 3, .height = -2, .bitCount = 8, .palette = Bytes(1024, 0x40),
                        .pixels = Bytes(8, 0)}),
                   Fault::None, Refusal::None, 8, kSize},
        SurveyCase{"SixteenBitRgb", Raw(Fields(16, {}, 40, 0)), Fault::None, Refusal::None, 16,
                   kSize},
        SurveyCase{"SixteenBitFields", Raw(Fields(16, {0xF800, 0x07E0, 0x001F})), Fault::None,
                   Refusal::None, 16, kSize},
        SurveyCase{"ThirtyTwoBitRgb", Raw(Fields(32, {}, 40, 0)), Fault::None, Refusal::None, 32,
                   kSize},
        SurveyCase{"ThirtyTwoBitAlphaFields",
                   Raw(Fields(32, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, 40, 6)), Fault::None,
                   Refusal::None, 32, kSize},
        SurveyCase{"ThirtyTwoBitV5Fields",
                   Raw(Fields(32, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, 124)), Fault::None,
                   Refusal::None, 32, kSize},
        SurveyCase{"Rle8", Raw(RunLengths(8, 1, {0, 1})), Fault::None, Refusal::None, 8, kSize},
        SurveyCase{"Rle4", Raw(RunLengths(4, 2, {0, 1})), Fault::None, Refusal::None, 4, kSize},
        // A stream cut short shows only as it is decoded.
        SurveyCase{"Rle8StreamCutShort", Raw(RunLengths(8, 1, {3, 0})), Fault::None,
                   Refusal::None, 8, kSize},
        SurveyCase{"Os2CoreTwentyFourBit", Raw(Core(3, 2, 24, {}, 24)), Fault::None,
                   Refusal::None, 24, kSize},
        SurveyCase{"Os2CoreEightBit", Raw(Core(3, 2, 8, Bytes(9, 0x40), 8)), Fault::None,
                   Refusal::None, 8, kSize},
        // OS/2 1.x sizes are unsigned 16-bit numbers.
        SurveyCase{"Os2CoreWidthPast32767", Raw(Core(40000, 2, 1, Bytes(6, 0x40), 2 * 5000)),
                   Fault::None, Refusal::None, 1, Geometry{40000, 2}},
        SurveyCase{"Os2CoreHeightPast32767", Raw(Core(1, 40000, 1, Bytes(6, 0x40), 40000 * 4)),
                   Fault::None, Refusal::None, 1, Geometry{1, 40000}},
        SurveyCase{"Os2SixteenByteHeader",
                   Raw({.infoSize = 16, .width = 3, .height = 2, .bitCount = 8,
                        .palette = Bytes(8, 0x40), .pixels = Bytes(8, 0)}),
                   Fault::None, Refusal::None, 8, kSize},
        SurveyCase{"Os2SixtyFourByteRle4",
                   Raw({.infoSize = 64, .width = 5, .height = 3, .bitCount = 4, .compression = 2,
                        .palette = Bytes(64, 0x40), .pixels = {0, 1}}),
                   Fault::None, Refusal::None, 4, Geometry{5, 3}}),
    CaseName);

INSTANTIATE_TEST_SUITE_P(
    Refused, Survey,
    ::testing::Values(
        SurveyCase{"NotBM", Layer({.signature = {'P', 'K'}}), Fault::LayerUnsupported,
                   Refusal::UnknownFormat, 24, kNoSize},
        SurveyCase{"HeaderCutShort", Start(Fields(32, {}, 124, 0), 14 + 60),
                   Fault::LayerUnsupported, Refusal::NotBmp, 32, kNoSize},
        SurveyCase{"NoBitCountField", Layer({.cutBytes = 24 + 26}), Fault::LayerUnsupported,
                   Refusal::NotBmp, 0, kNoSize},
        SurveyCase{"TenBytes", Start(Plain({}), 10), Fault::LayerUnsupported, Refusal::NotBmp, 0,
                   kNoSize},
        SurveyCase{"HeaderOf65Bytes", Raw(Plain({.infoSize = 65})), Fault::LayerUnsupported,
                   Refusal::UnknownHeader, 24, kNoSize},
        SurveyCase{"HeaderOf100Bytes", Raw(Plain({.infoSize = 100})), Fault::LayerUnsupported,
                   Refusal::UnknownHeader, 24, kNoSize},
        SurveyCase{"TwoPlanes", Raw(Plain({.planes = 2})), Fault::LayerUnsupported,
                   Refusal::Planes, 24, kSize},
        SurveyCase{"SixtyFourBit", Layer({.bitCount = 64}), Fault::LayerUnsupported,
                   Refusal::BitCount, 64, kSize},
        SurveyCase{"ThreeBit", Raw(Palette(3)), Fault::LayerUnsupported, Refusal::BitCount, 3,
                   kSize},
        SurveyCase{"Os2CoreTwoBit", Raw(Core(3, 2, 2, Bytes(12, 0x40), 8)),
                   Fault::LayerUnsupported, Refusal::BitCount, 2, kSize},
        SurveyCase{"Os2CoreSixteenBit", Raw(Core(3, 2, 16, {}, 16)), Fault::LayerUnsupported,
                   Refusal::BitCount, 16, kSize},
        SurveyCase{"Os2SixteenByteThirtyTwoBit", Raw(Fields(32, {}, 16, 0)),
                   Fault::LayerUnsupported, Refusal::BitCount, 32, kSize},
        SurveyCase{"RunLengthsOf24Bits", Layer({.compression = 1}), Fault::LayerUnsupported,
                   Refusal::Compression, 24, kSize},
        SurveyCase{"Rle4OfEightBits", Raw(RunLengths(8, 2, {0, 1})), Fault::LayerUnsupported,
                   Refusal::Compression, 8, kSize},
        SurveyCase{"BitFieldsOfTwentyFourBits", Raw(Plain({.compression = 3})),
                   Fault::LayerUnsupported, Refusal::Compression, 24, kSize},
        SurveyCase{"CompressionSeven", Raw(Plain({.compression = 7})), Fault::LayerUnsupported,
                   Refusal::Compression, 24, kSize},
        SurveyCase{"BitFieldsOfOneBit", Raw({.width = 3, .height = 2, .bitCount = 1,
                                             .compression = 3, .pixels = Bytes(8, 0)}),
                   Fault::LayerUnsupported, Refusal::Huffman, 1, kSize},
        SurveyCase{"Os2Huffman", Raw({.infoSize = 64, .width = 3, .height = 2, .bitCount = 1,
                                      .compression = 3, .pixels = Bytes(8, 0)}),
                   Fault::LayerUnsupported, Refusal::Huffman, 1, kSize},
        SurveyCase{"Os2Rle24", Raw(Plain({.infoSize = 64, .compression = 4})),
                   Fault::LayerUnsupported, Refusal::Rle24, 24, kSize},
        SurveyCase{"Os2AlphaBitFieldsCode",
                   Raw({.infoSize = 64, .width = 3, .height = 2, .bitCount = 8, .compression = 6,
                        .pixels = Bytes(8, 0)}),
                   Fault::LayerUnsupported, Refusal::Compression, 8, kSize},
        // A picture of another format inside has no bit count of its own.
        SurveyCase{"Jpeg", Raw(Plain({.bitCount = 0, .compression = 4})),
                   Fault::LayerUnsupported, Refusal::Jpeg, 0, kSize},
        SurveyCase{"Png", Raw(Plain({.bitCount = 0, .compression = 5})), Fault::LayerUnsupported,
                   Refusal::Png, 0, kSize},
        SurveyCase{"Rle8TopDown", Raw({.width = 3, .height = -2, .bitCount = 8, .compression = 1,
                                       .palette = Bytes(8, 0x40), .pixels = {0, 1}}),
                   Fault::LayerUnsupported, Refusal::TopDownRle, 8, kSize},
        SurveyCase{"MasksWithoutRed", Raw(Fields(16, {0, 0x07E0, 0x001F})),
                   Fault::LayerUnsupported, Refusal::Masks, 16, kSize},
        SurveyCase{"MasksOverlapping", Raw(Fields(32, {0xFF0000, 0x1FF00, 0xFF})),
                   Fault::LayerUnsupported, Refusal::Masks, 32, kSize},
        SurveyCase{"MaskOfTwoRuns", Raw(Fields(32, {0xF0F000, 0xF00, 0xFF})),
                   Fault::LayerUnsupported, Refusal::Masks, 32, kSize},
        SurveyCase{"MaskPastSixteenBits", Raw(Fields(16, {0x1F000, 0x07E0, 0x001F})),
                   Fault::LayerUnsupported, Refusal::Masks, 16, kSize},
        SurveyCase{"AlphaMaskOverlappingRed",
                   Raw(Fields(32, {0xFF0000, 0xFF00, 0xFF, 0xFF800000}, 124)),
                   Fault::LayerUnsupported, Refusal::Masks, 32, kSize},
        SurveyCase{"NegativeWidth", Raw({.width = -3, .height = 2, .pixels = Bytes(24, 0)}),
                   Fault::LayerUnsupported, Refusal::Inconsistent, 24, kNoSize},
        SurveyCase{"HeightOfInt32Min",
                   Raw({.width = 3, .height = INT32_MIN, .pixels = Bytes(24, 0)}),
                   Fault::LayerUnsupported, Refusal::Inconsistent, 24, kNoSize},
        SurveyCase{"PixelsInsideTheHeader", Raw(Plain({.pixelOffset = 50})),
                   Fault::LayerUnsupported, Refusal::Inconsistent, 24, kSize},
        // A 52-byte header holds red, green and blue; the alpha mask follows it.
        SurveyCase{"PixelsOnTheAlphaMaskAfterV2Header",
                   Raw({.infoSize = 52, .width = 3, .height = 2, .bitCount = 32,
                        .compression = 6, .masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000},
                        .pixels = Bytes(24, 0), .pixelOffset = 14 + 52}),
                   Fault::LayerUnsupported, Refusal::Inconsistent, 32, kSize}),
    CaseName);

INSTANTIATE_TEST_SUITE_P(
    Damaged, Survey,
    ::testing::Values(
        SurveyCase{"RowsMissing", Layer({.cutBytes = 24}), Fault::LayerDamaged, Refusal::None,
                   24, kSize},
        SurveyCase{"LastRowCutShort", Layer({.cutBytes = 1}), Fault::LayerDamaged,
                   Refusal::None, 24, kSize},
        SurveyCase{"TopDownLastRowCutShort", Layer({.topDown = true, .cutBytes = 1}),
                   Fault::LayerDamaged, Refusal::None, 24, kSize},
        SurveyCase{"Os2CoreRowsCutShort", Raw(Core(3, 2, 24, {}, 24), 1), Fault::LayerDamaged,
                   Refusal::None, 24, kSize},
        SurveyCase{"ThirtyTwoBitRowsCutShort", Raw(Fields(32, {}, 40, 0), 1),
                   Fault::LayerDamaged, Refusal::None, 32, kSize},
        SurveyCase{"FourBitRowsCutShort", Raw(Palette(4), 1), Fault::LayerDamaged,
                   Refusal::None, 4, kSize},
        // Four colours said, two and a half there.
        SurveyCase{"PaletteCutShort",
                   Start({.width = 3, .height = 2, .bitCount = 8, .coloursUsed = 4,
                          .palette = Bytes(16, 0x40), .pixels = Bytes(8, 0)},
                         54 + 10),
                   Fault::LayerDamaged, Refusal::None, 8, kSize},
        SurveyCase{"MasksCutShort", Start(Fields(16, {0xF800, 0x07E0, 0x001F}), 54 + 8),
                   Fault::LayerDamaged, Refusal::None, 16, kSize},
        SurveyCase{"AlphaMaskAfterV2HeaderCutShort",
                   Start(Fields(32, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, 52, 6), 14 + 52 + 2),
                   Fault::LayerDamaged, Refusal::None, 32, kSize},
        SurveyCase{"PixelOffsetPastTheEnd",
                   Raw({.width = 3, .height = 2, .bitCount = 8, .compression = 1,
                        .coloursUsed = 2, .palette = Bytes(8, 0x40), .pixels = {0, 1},
                        .pixelOffset = 1000}),
                   Fault::LayerDamaged, Refusal::None, 8, kSize}),
    CaseName);

INSTANTIATE_TEST_SUITE_P(
    NotFound, Survey,
    ::testing::Values(
        SurveyCase{"Missing", [](const TempDir& dir) { return dir / "missing.bmp"; },
                   Fault::LayerNotFound, Refusal::None, 0, kNoSize},
        SurveyCase{"Directory",
                   [](const TempDir& dir) {
                     std::filesystem::create_directory(dir / "folder.bmp");
                     return dir / "folder.bmp";
                   },
                   Fault::LayerNotFound, Refusal::None, 0, kNoSize}),
    CaseName);

}  // namespace
}  // namespace varnowel::test
