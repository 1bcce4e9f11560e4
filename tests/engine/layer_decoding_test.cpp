// Every kind of BMP layer the engine reads, decoded exactly: tiny files written byte by byte
// beside the pixels they stand for, and wide, tall ones whose rows cross the run's bands.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine_helpers.h"
#include "native_platform.h"
#include "varnowel/run/composition.h"
#include "varnowel/run/layer_check.h"

namespace varnowel::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The colours of the small pictures, each a letter in the expected rows.
constexpr Pixel kBlack{0, 0, 0};
constexpr Pixel kGreen{0, 255, 0};
constexpr Pixel kYellow{0, 255, 255};
constexpr Pixel kCyan{255, 255, 0};
constexpr Pixel kMagenta{255, 0, 255};
constexpr Pixel kOrange{0, 128, 255};
constexpr Pixel kNavy{128, 0, 0};
constexpr Pixel kPurple{128, 0, 128};
constexpr Pixel kGrey{128, 128, 128};
constexpr Pixel kTeal{128, 128, 0};

Pixel Named(char letter) {
  switch (letter) {
    case 'K': return kBlack;
    case 'W': return kWhite;
    case 'R': return kRed;
    case 'G': return kGreen;
    case 'B': return kBlue;
    case 'Y': return kYellow;
    case 'C': return kCyan;
    case 'M': return kMagenta;
    case 'O': return kOrange;
    case 'N': return kNavy;
    case 'P': return kPurple;
    case 'E': return kGrey;
    case 'T': return kTeal;
  }
  ADD_FAILURE() << "no colour is called " << letter;
  return kBlack;
}

// A picture as one looks at it: rows of pixels, the top row first.
using Rows = std::vector<std::vector<Pixel>>;

Rows Letters(std::initializer_list<const char*> rows) {
  Rows out;
  for (const char* row : rows) {
    out.emplace_back();
    for (const char* letter = row; *letter != '\0'; ++letter) out.back().push_back(Named(*letter));
  }
  return out;
}

// Appends bytes one by one (gcc 12 sees a false overflow in inserting a list into an empty vector).
void Put(Bytes& out, std::initializer_list<std::uint8_t> bytes) {
  for (const std::uint8_t byte : bytes) out.push_back(byte);
}

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// Pixels of 24 bits as stored: blue, green, red.
Bytes Bgr(std::initializer_list<Pixel> pixels) {
  Bytes out;
  for (const Pixel& p : pixels) Put(out, {p.blue, p.green, p.red});
  return out;
}

Bytes Le16(std::initializer_list<std::uint16_t> values) {
  Bytes out;
  for (std::uint16_t v : values) Put(out, {std::uint8_t(v), std::uint8_t(v >> 8)});
  return out;
}

Bytes Le32(std::initializer_list<std::uint32_t> values) {
  Bytes out;
  for (std::uint32_t v : values) {
    Put(out, {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16),
                           std::uint8_t(v >> 24)});
  }
  return out;
}

// Fill bytes after a row: not zero, so that a reader taking them for pixels shows it.
Bytes Fill(std::size_t count) { return Bytes(count, 0xAA); }

// Palette entries as Windows and OS/2 2.x store them: blue, green, red, and a byte that is no
// alpha (0 here, which as alpha would make every pixel vanish).
Bytes Entries(std::initializer_list<Pixel> colours) {
  Bytes out;
  for (const Pixel& c : colours) Put(out, {c.blue, c.green, c.red, 0});
  return out;
}

// OS/2 1.x entries: blue, green, red.
Bytes CoreEntries(std::initializer_list<Pixel> colours) {
  Bytes out;
  for (const Pixel& c : colours) Put(out, {c.blue, c.green, c.red});
  return out;
}

// 256 entries of `filler`, but for the ones given.
Bytes FullPalette(Pixel filler, std::initializer_list<std::pair<int, Pixel>> colours) {
  std::vector<Pixel> entries(256, filler);
  for (const auto& [index, colour] : colours) entries[std::size_t(index)] = colour;
  Bytes out;
  for (const Pixel& c : entries) Put(out, {c.blue, c.green, c.red, 0});
  return out;
}

constexpr std::uint32_t kBitFields = 3;
constexpr std::uint32_t kAlphaBitFields = 6;
constexpr std::uint32_t kRle8 = 1;
constexpr std::uint32_t kRle4 = 2;

// Composes `paths`, the first lowest, each opaque, onto white and returns the picture written
// (its bottom row first), or an empty one after a failure.
Picture Composed(const TempDir& dir, const std::vector<std::string>& paths) {
  std::vector<LayerSource> layers;
  for (const std::string& path : paths) layers.push_back({path});
  const std::vector<LayerSurvey> surveys = SurveyLayers(layers, Native());
  for (const LayerSurvey& survey : surveys) {
    EXPECT_EQ(survey.fault, Fault::None) << survey.path << " refusal " << int(survey.refusal);
  }
  NativePlatform platform;
  const std::string output = dir / "out.bmp";
  const Status status =
      ComposeLayers(PictureSize(surveys), layers, surveys, output, platform).status;
  EXPECT_EQ(status.fault, Fault::None) << status.path;
  if (!status.ok()) return {};
  return DecodeBmp(ReadBytes(output));
}

std::string WriteFile(const TempDir& dir, const std::string& name, const Bytes& bytes) {
  const std::string path = dir / name;
  WriteBytes(path, bytes);
  return path;
}

void ExpectPicture(const Picture& actual, const Rows& expected) {
  const std::int32_t height = std::int32_t(expected.size());
  const std::int32_t width = std::int32_t(expected.front().size());
  ASSERT_EQ(actual.width, width);
  ASSERT_EQ(actual.height, height);
  for (std::int32_t top = 0; top < height; ++top) {
    const auto first = actual.pixels.begin() + std::ptrdiff_t(height - 1 - top) * width;
    EXPECT_EQ(std::vector<Pixel>(first, first + width), expected[std::size_t(top)])
        << "row " << top << " from the top";
  }
}

struct DecodeCase {
  const char* name;
  RawBmp file;
  Rows expected;  // the top row first
};

void PrintTo(const DecodeCase& c, std::ostream* out) { *out << c.name; }

std::string CaseName(const ::testing::TestParamInfo<DecodeCase>& info) {
  return info.param.name;
}

// The layer beneath in OverAnotherLayer: a colour none of the pictures has.
constexpr Pixel kBeneath{90, 60, 30};

class Decodes : public ::testing::TestWithParam<DecodeCase> {
 protected:
  TempDir dir;
};

TEST_P(Decodes, AloneOntoWhite) {
  const std::string layer = WriteFile(dir, "layer.bmp", AssembleBmp(GetParam().file));
  ExpectPicture(Composed(dir, {layer}), GetParam().expected);
}

// Over a layer of one colour: every pixel shown covers it, every white one (a white colour, or
// a pixel that a run-length stream skips) lets it through.
TEST_P(Decodes, OverAnotherLayer) {
  Rows expected = GetParam().expected;
  const std::string beneath = WriteLayer(
      dir, "beneath.bmp",
      Picture(std::int32_t(expected.front().size()), std::int32_t(expected.size()), kBeneath));
  const std::string layer = WriteFile(dir, "layer.bmp", AssembleBmp(GetParam().file));
  for (auto& row : expected) {
    for (Pixel& pixel : row) {
      if (pixel == kWhite) pixel = kBeneath;
    }
  }
  ExpectPicture(Composed(dir, {beneath, layer}), expected);
}

// Indices of fewer than 8 bits fill each byte from its high bits; the bits after a row's last
// pixel and the fill bytes are set, and must not show.
INSTANTIATE_TEST_SUITE_P(
    Palettes, Decodes,
    ::testing::Values(
        DecodeCase{"OneBitElevenWide",
                   {.width = 11, .height = 3, .bitCount = 1,
                    .palette = Entries({kRed, kBlue}),
                    .pixels = Join({{0b1000'0000, 0b0011'1111}, Fill(2),
                                    {0b1111'1101, 0b1110'0000}, Fill(2),
                                    {0b0110'0011, 0b0101'0101}, Fill(2)})},
                   Letters({"RBBRRRBBRBR", "BBBBBBRBBBB", "BRRRRRRRRRB"})},
        DecodeCase{"TwoBitFiveWide",
                   {.width = 5, .height = 2, .bitCount = 2,
                    .palette = Entries({kRed, kGreen, kBlue, kYellow}),
                    .pixels = Join({{0b1111'1001, 0b0110'1010}, Fill(2),
                                    {0b0001'1011, 0b0011'1111}, Fill(2)})},
                   Letters({"RGBYR", "YYBGG"})},
        DecodeCase{"FourBitSixteenColours",
                   {.width = 5, .height = 2, .bitCount = 4,
                    .palette = Join({Entries({kRed, kGreen}), Entries({kGrey, kGrey, kGrey}),
                                     Entries({kGrey, kGrey, kGrey, kGrey, kGrey, kGrey}),
                                     Entries({kGrey, kGrey, kGrey, kBlue, kYellow})}),
                    .pixels = Join({{0x11, 0xF0, 0xE5}, Fill(1), {0xF0, 0x1E, 0x2F}, Fill(1)})},
                   Letters({"YRGBE", "GGYRB"})},
        // Three colours counted, a fourth stored after them: indices 3 and up are black.
        DecodeCase{"FourBitFewerColoursUsed",
                   {.width = 5, .height = 2, .bitCount = 4, .coloursUsed = 3,
                    .palette = Entries({kRed, kGreen, kBlue, kYellow}),
                    .pixels = Join({{0x92, 0x10, 0x3A}, Fill(1), {0x01, 0x23, 0xF0}, Fill(1)})},
                   Letters({"RGBKK", "KBGRK"})},
        DecodeCase{"EightBitAllColours",
                   {.width = 3, .height = 2, .bitCount = 8,
                    .palette = FullPalette(kNavy, {{0, kRed}, {1, kGreen}, {128, kBlue},
                                                   {254, kYellow}, {255, kCyan}}),
                    .pixels = Join({{128, 7, 254}, Fill(1), {255, 0, 1}, Fill(1)})},
                   Letters({"CRG", "BNY"})},
        DecodeCase{"EightBitFewerColoursUsed",
                   {.width = 3, .height = 2, .bitCount = 8, .coloursUsed = 2,
                    .palette = Entries({kRed, kGreen, kBlue, kYellow}),
                    .pixels = Join({{3, 0, 1}, Fill(1), {1, 2, 200}, Fill(1)})},
                   Letters({"GKK", "KRG"})},
        // bfOffBits leaves room for three entries and two bytes: a fourth entry is not there.
        DecodeCase{"EightBitColoursUpToThePixels",
                   {.width = 3, .height = 2, .bitCount = 8,
                    .palette = Entries({kRed, kGreen, kBlue}),
                    .gap = {0x00, 0xFF},
                    .pixels = Join({{1, 1, 255}, Fill(1), {2, 3, 0}, Fill(1)})},
                   Letters({"BKR", "GGK"})}),
    CaseName);

// OS/2 1.x: a 12-byte header, 16-bit sizes, entries of three bytes, the colours up to bfOffBits.
// OS/2 2.x: a shorter or longer header than Windows', entries of four bytes.
INSTANTIATE_TEST_SUITE_P(
    Os2Headers, Decodes,
    ::testing::Values(
        DecodeCase{"CoreTwentyFourBit",
                   {.infoSize = 12, .width = 3, .height = 2,
                    .pixels = Join({Bgr({kYellow, kOrange, kNavy}), Fill(3),
                                    Bgr({kRed, kGreen, kBlue}), Fill(3)})},
                   Letters({"RGB", "YON"})},
        DecodeCase{"CoreEightBit",
                   {.infoSize = 12, .width = 3, .height = 2, .bitCount = 8,
                    .palette = CoreEntries({kRed, kGreen, kBlue}),
                    .pixels = Join({{0, 0, 2}, Fill(1), {2, 3, 1}, Fill(1)})},
                   Letters({"BKG", "RRB"})},
        DecodeCase{"CoreFourBit",
                   {.infoSize = 12, .width = 5, .height = 2, .bitCount = 4,
                    .palette = CoreEntries({kYellow, kMagenta, kCyan, kOrange}),
                    .pixels = Join({{0x33, 0x21, 0x05}, Fill(1), {0x01, 0x23, 0x0F}, Fill(1)})},
                   Letters({"YMCOY", "OOCMY"})},
        DecodeCase{"SixteenByteTwentyFourBit",
                   {.infoSize = 16, .width = 3, .height = 2,
                    .pixels = Join({Bgr({kMagenta, kCyan, kYellow}), Fill(3),
                                    Bgr({kPurple, kTeal, kGrey}), Fill(3)})},
                   Letters({"PTE", "MCY"})},
        DecodeCase{"SixteenByteEightBit",
                   {.infoSize = 16, .width = 3, .height = 2, .bitCount = 8,
                    .palette = Entries({kBlue, kRed, kYellow}),
                    .pixels = Join({{3, 2, 1}, Fill(1), {1, 0, 2}, Fill(1)})},
                   Letters({"RBY", "KYR"})},
        DecodeCase{"SixtyFourByteFourBitTwoColoursUsed",
                   {.infoSize = 64, .width = 5, .height = 2, .bitCount = 4, .coloursUsed = 2,
                    .palette = Entries({kGreen, kMagenta, kOrange}),
                    .pixels = Join({{0x10, 0x20, 0x1C}, Fill(1), {0x01, 0x10, 0x2F}, Fill(1)})},
                   Letters({"GMMGK", "MGKGM"})}),
    CaseName);

// Each field scaled to 8 bits as round(v x 255 / (2^n - 1)): on 5 bits 1 -> 8, 8 -> 66,
// 10 -> 82, 15 -> 123, 16 -> 132, 20 -> 165, 30 -> 247; on 6 bits 1 -> 4, 32 -> 130, 48 -> 194;
// on 10 bits 2 -> 0, 3 -> 1, 100 -> 25, 511 -> 127, 512 -> 128, 1000 -> 249.
INSTANTIATE_TEST_SUITE_P(
    Masks, Decodes,
    ::testing::Values(
        // 5-5-5, blue lowest; the top bit, set in two pixels, is nothing.
        DecodeCase{"SixteenBitRgb",
                   {.width = 3, .height = 2, .bitCount = 16,
                    .pixels = Join({Le16({0x801F, 0x7FFE, 0x0400}), Fill(2),
                                    Le16({0xFC00, 0x0201, 0x2A8F}), Fill(2)})},
                   {{kRed, {8, 132, 0}, {123, 165, 82}}, {kBlue, {247, 255, 255}, {0, 0, 8}}}},
        DecodeCase{"SixteenBitFields565",
                   {.width = 3, .height = 2, .bitCount = 16, .compression = kBitFields,
                    .masks = {0xF800, 0x07E0, 0x001F},
                    .pixels = Join({Le16({0x07E0, 0x001F, 0x8608}), Fill(2),
                                    Le16({0xF800, 0x0400, 0x0821}), Fill(2)})},
                   {{kRed, {0, 130, 0}, {8, 4, 8}}, {kGreen, kBlue, {66, 194, 132}}}},
        // 10-10-10 with the two top bits set in one pixel.
        DecodeCase{"ThirtyTwoBitTenBitFields",
                   {.width = 3, .height = 2, .bitCount = 32, .compression = kBitFields,
                    .masks = {0x3FF00000, 0x000FFC00, 0x000003FF},
                    .pixels = Le32({0x00000002, 0x3FFFA3FF, 0x20000000,
                                    0xFFF00000, 0x000803FF, 0x003191FF})},
                   {{kRed, {255, 128, 0}, {127, 25, 1}}, {kBlack, {255, 249, 255}, {0, 0, 128}}}},
        // Red in bit 8, green in bit 16, blue in bit 24; every other bit set.
        DecodeCase{"ThirtyTwoBitOneBitFields",
                   {.width = 3, .height = 2, .bitCount = 32, .compression = kBitFields,
                    .masks = {0x00000100, 0x00010000, 0x01000000},
                    .pixels = Le32({0xFFFEFEFE, 0xFEFFFFFE, 0xFFFEFFFE,
                                    0xFEFEFFFE, 0xFFFFFEFE, 0xFEFEFEFE})},
                   Letters({"RCK", "BYM"})},
        // Blue, green, red and a byte that is not alpha (0 would hide the pixel).
        DecodeCase{"ThirtyTwoBitRgb",
                   {.width = 3, .height = 2, .bitCount = 32,
                    .pixels =
                        {0x00, 0xFF, 0xFF, 0x00, 0x00, 0x80, 0xFF, 0x01, 0x80, 0x00, 0x00, 0xFF,
                         0x00, 0x00, 0xFF, 0x00, 0x00, 0xFF, 0x00, 0x80, 0xFF, 0x00, 0x00, 0x7F}},
                   Letters({"RGB", "YON"})},
        // Red, green, blue from the lowest byte up; a 40-byte header has no alpha mask.
        DecodeCase{"ThirtyTwoBitFieldsNoAlpha",
                   {.width = 3, .height = 2, .bitCount = 32, .compression = kBitFields,
                    .masks = {0x000000FF, 0x0000FF00, 0x00FF0000},
                    .pixels =
                        {0x80, 0x00, 0x80, 0x00, 0x00, 0x80, 0x80, 0xFF, 0x80, 0x80, 0x80, 0x80,
                         0xFF, 0xFF, 0x00, 0x00, 0xFF, 0x00, 0xFF, 0x80, 0xFF, 0x80, 0x00, 0x40}},
                   Letters({"YMO", "PTE"})}),
    CaseName);

// The larger headers: masks inside them from byte 54, alpha from 56 bytes on; pixels at
// bfOffBits whatever lies between.
INSTANTIATE_TEST_SUITE_P(
    Headers, Decodes,
    ::testing::Values(
        DecodeCase{"V2FieldsNoAlpha",
                   {.infoSize = 52, .width = 3, .height = 2, .bitCount = 32,
                    .compression = kBitFields, .masks = {0xFF0000, 0xFF00, 0xFF},
                    .pixels =
                        {0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x80,
                         0x00, 0xFF, 0x00, 0x00, 0x80, 0x00, 0x00, 0x80, 0x00, 0x00, 0xFF, 0x10}},
                   Letters({"GNR", "CKB"})},
        DecodeCase{"V3AlphaMaskZero",
                   {.infoSize = 56, .width = 3, .height = 2, .bitCount = 32,
                    .compression = kBitFields, .masks = {0xFF0000, 0xFF00, 0xFF, 0},
                    .pixels =
                        {0xFF, 0x00, 0xFF, 0x00, 0x80, 0x80, 0x80, 0x00, 0x00, 0xFF, 0x00, 0x00,
                         0x00, 0x80, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0xFF, 0xFF, 0x00, 0x00}},
                   Letters({"OYC", "MEG"})},
        // An alpha mask in the header of a BI_RGB file is not used.
        DecodeCase{"V5RgbWithAlphaMask",
                   {.infoSize = 124, .width = 3, .height = 2, .bitCount = 32,
                    .masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000},
                    .pixels =
                        {0x80, 0x80, 0x00, 0x00, 0x80, 0x00, 0x80, 0x00, 0x00, 0xFF, 0xFF, 0x00,
                         0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00}},
                   Letters({"BRK", "TPY"})},
        // Nor are 5-6-5 masks in the header of a BI_RGB 16-bit file: it is 5-5-5.
        DecodeCase{"V5SixteenBitRgbWithMasks",
                   {.infoSize = 124, .width = 3, .height = 1, .bitCount = 16,
                    .masks = {0xF800, 0x07E0, 0x001F},
                    .pixels = Join({Le16({0x7C00, 0x03E0, 0x001F}), Fill(2)})},
                   Letters({"RGB"})},
        DecodeCase{"V2SixteenBitFields565",
                   {.infoSize = 52, .width = 3, .height = 1, .bitCount = 16,
                    .compression = kBitFields, .masks = {0xF800, 0x07E0, 0x001F},
                    .pixels = Join({Le16({0x001F, 0x8608, 0xF800}), Fill(2)})},
                   {{kBlue, {66, 194, 132}, kRed}}},
        DecodeCase{"V4TwentyFourBitWithGap",
                   {.infoSize = 108, .width = 3, .height = 2,
                    .gap = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66},
                    .pixels = Join({Bgr({kBlack, kRed, kYellow}), Fill(3),
                                    Bgr({kNavy, kOrange, kPurple}), Fill(3)})},
                   Letters({"NOP", "KRY"})},
        DecodeCase{"V5TwentyFourBitWithGap",
                   {.infoSize = 124, .width = 5, .height = 2,
                    .gap = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
                    .pixels = Join({Bgr({kMagenta, kOrange, kNavy, kPurple, kTeal}), Fill(1),
                                    Bgr({kRed, kGreen, kBlue, kYellow, kCyan}), Fill(1)})},
                   Letters({"RGBYC", "MONPT"})}),
    CaseName);

// A negative height: the top row stored first.
INSTANTIATE_TEST_SUITE_P(
    TopDown, Decodes,
    ::testing::Values(
        DecodeCase{"TwentyFourBit",
                   {.width = 3, .height = -3,
                    .pixels = Join({Bgr({kRed, kGreen, kBlue}), Fill(3),
                                    Bgr({kYellow, kCyan, kMagenta}), Fill(3),
                                    Bgr({kOrange, kNavy, kBlack}), Fill(3)})},
                   Letters({"RGB", "YCM", "ONK"})},
        DecodeCase{"EightBit",
                   {.width = 3, .height = -2, .bitCount = 8, .coloursUsed = 3,
                    .palette = Entries({kRed, kGreen, kBlue}),
                    .pixels = Join({{0, 1, 2}, Fill(1), {2, 2, 0}, Fill(1)})},
                   Letters({"RGB", "BBR"})},
        DecodeCase{"FourBit",
                   {.width = 5, .height = -2, .bitCount = 4, .coloursUsed = 3,
                    .palette = Entries({kYellow, kNavy, kOrange}),
                    .pixels = Join({{0x01, 0x20, 0x1F}, Fill(1), {0x22, 0x10, 0x0A}, Fill(1)})},
                   Letters({"YNOYN", "OONYY"})},
        DecodeCase{"ThirtyTwoBit",
                   {.width = 3, .height = -2, .bitCount = 32,
                    .pixels =
                        {0xFF, 0xFF, 0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0x00,
                         0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00}},
                   Letters({"CMY", "RKG"})},
        DecodeCase{"SixteenBitFields565",
                   {.infoSize = 124, .width = 3, .height = -2, .bitCount = 16,
                    .compression = kBitFields, .masks = {0xF800, 0x07E0, 0x001F},
                    .pixels = Join({Le16({0xF800, 0x0400, 0x0821}), Fill(2),
                                    Le16({0x07E0, 0x001F, 0x8608}), Fill(2)})},
                   {{kRed, {0, 130, 0}, {8, 4, 8}}, {kGreen, kBlue, {66, 194, 132}}}}),
    CaseName);

// Streams from the bottom row up. A run of RLE4 alternates its byte's high and low nibbles; a
// literal is padded to an even number of bytes; what a stream skips is white.
INSTANTIATE_TEST_SUITE_P(
    RunLengths, Decodes,
    ::testing::Values(
        // Row 0: a run of 3, a literal of 3 (index 9 past the colours: black) and its padding,
        // a run of 1, end of line. Row 1: a literal of 4, end of line early. Row 2: a run of 2,
        // a delta 2 right and 1 up. Row 3: a run of 5 from x = 4 of which 2 fall past the end,
        // end of picture, then codes that are not read.
        DecodeCase{"Rle8EveryEscape",
                   {.width = 7, .height = 4, .bitCount = 8, .compression = kRle8,
                    .coloursUsed = 4, .palette = Entries({kRed, kGreen, kBlue, kYellow}),
                    .pixels = {3, 0, 0, 3, 1, 2, 9, 0, 1, 3, 0, 0,
                               0, 4, 3, 2, 1, 0, 0, 0,
                               2, 1, 0, 2, 2, 1,
                               5, 2, 0, 1, 5, 0, 0, 0}},
                   Letters({"WWWWBBB", "GGWWWWW", "YBGRWWW", "RRRGBKY"})},
        // A literal of 5 from x = 3 of which 3 fall past the end, still read with its padding;
        // a run at the end of the row dropped whole; the picture ends early in row 1.
        DecodeCase{"Rle8PastTheRowsEnd",
                   {.width = 5, .height = 2, .bitCount = 8, .compression = kRle8,
                    .palette = Entries({kRed, kGreen, kBlue}),
                    .pixels = {3, 0, 0, 5, 1, 2, 1, 2, 1, 0, 2, 0, 0, 0,
                               1, 2, 2, 1, 0, 1}},
                   Letters({"BGGWW", "RRRGB"})},
        // A delta past the top row ends the picture: the odd byte after it is never read.
        DecodeCase{"Rle8DeltaPastTheTop",
                   {.width = 3, .height = 2, .bitCount = 8, .compression = kRle8,
                    .palette = Entries({kRed, kGreen, kBlue, kYellow}),
                    .pixels = {3, 3, 0, 2, 0, 5, 0}},
                   Letters({"WWW", "YYY"})},
        // Row 0: a run of 7 of nibbles 0 and 1. Row 1: a literal of 3 (nibble 5 past the
        // colours: black), no padding; a literal of 5 from x = 3, its last nibble past the end,
        // then its padding. Row 2: a delta 2 right, a run of 3, and an end of line past the top
        // that ends the picture and the file.
        DecodeCase{"Rle4EveryEscape",
                   {.width = 7, .height = 3, .bitCount = 4, .compression = kRle4,
                    .coloursUsed = 3, .palette = Entries({kRed, kGreen, kBlue}),
                    .pixels = {7, 0x01, 0, 0,
                               0, 3, 0x21, 0x50, 0, 5, 0x01, 0x20, 0x10, 0, 0, 0,
                               0, 2, 2, 0, 3, 0x12, 0, 0}},
                   Letters({"WWGBGWW", "BGKRGBR", "RGRGRGR"})},
        // A literal of 4 (two bytes, no padding), a run of 1 (the high nibble only); a literal
        // of 6 (three bytes and padding) with one nibble past the end; end of picture.
        DecodeCase{"Rle4EvenLiterals",
                   {.width = 5, .height = 2, .bitCount = 4, .compression = kRle4,
                    .palette = Entries({kRed, kGreen, kBlue, kYellow}),
                    .pixels = {0, 4, 0x32, 0x10, 1, 0x23, 0, 0,
                               0, 6, 0x01, 0x23, 0x01, 0, 0, 1, 0x77, 0x77}},
                   Letters({"RGBYR", "YBGRB"})},
        DecodeCase{"Os2SixtyFourByteRle8",
                   {.infoSize = 64, .width = 3, .height = 2, .bitCount = 8,
                    .compression = kRle8, .coloursUsed = 2, .palette = Entries({kMagenta, kCyan}),
                    .pixels = {1, 1, 2, 0, 0, 0, 0, 3, 1, 0, 1, 0, 0, 1}},
                   Letters({"CMC", "CMM"})}),
    CaseName);

// Layers that carry alpha, over one of a known colour V = (blue 40, green 80, red 200): out =
// (V x (255 - a) + L x a + 127) / 255 per channel, worked out by hand:
//   red (0, 0, 255), a = 128 -> (20, 40, 228)     blue (255, 0, 0), a = 128 -> (148, 40, 100)
//   black, a = 128 -> (20, 40, 100)               green (0, 255, 0), a = 128 -> (20, 168, 100)
//   red, a = 136 -> (19, 37, 229)                 green, a = 68 -> (29, 127, 147)
// alpha 0 leaves V, alpha 255 gives L, and white lets V through whatever its alpha.
constexpr Pixel kBelow{40, 80, 200};

class Alpha : public ::testing::TestWithParam<DecodeCase> {
 protected:
  TempDir dir;
};

TEST_P(Alpha, OverALayerOfOneColour) {
  const Rows& expected = GetParam().expected;
  const std::string below = WriteLayer(
      dir, "below.bmp",
      Picture(std::int32_t(expected.front().size()), std::int32_t(expected.size()), kBelow));
  const std::string layer = WriteFile(dir, "layer.bmp", AssembleBmp(GetParam().file));
  ExpectPicture(Composed(dir, {below, layer}), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Alpha,
    ::testing::Values(
        DecodeCase{"V5",
                   {.infoSize = 124, .width = 3, .height = 2, .bitCount = 32,
                    .compression = kBitFields, .masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000},
                    .pixels =
                        {0xFF, 0x00, 0x00, 0x80, 0xFF, 0xFF, 0xFF, 0x80, 0x00, 0x00, 0x00, 0x80,
                         0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0xFF, 0x80, 0xFF, 0x00, 0x00, 0x00}},
                   {{kRed, {20, 40, 228}, kBelow}, {{148, 40, 100}, kBelow, {20, 40, 100}}}},
        // A 4-bit alpha field in the fourth byte, its high nibble set apart from it.
        DecodeCase{"V5FourBitAlpha",
                   {.infoSize = 124, .width = 3, .height = 2, .bitCount = 32,
                    .compression = kBitFields, .masks = {0xFF0000, 0xFF00, 0xFF, 0x0F000000},
                    .pixels =
                        {0x00, 0x00, 0xFF, 0xF8, 0x00, 0xFF, 0x00, 0x04, 0xFF, 0x00, 0x00, 0xA0,
                         0x00, 0x00, 0x00, 0x0F, 0xFF, 0xFF, 0xFF, 0xF7, 0xFF, 0x00, 0x00, 0xFF}},
                   {{kBlack, kBelow, kBlue}, {{19, 37, 229}, {29, 127, 147}, kBelow}}},
        // Alpha in the lowest byte, then blue, green, red.
        DecodeCase{"V4AlphaLowest",
                   {.infoSize = 108, .width = 3, .height = 2, .bitCount = 32,
                    .compression = kBitFields,
                    .masks = {0xFF000000, 0xFF0000, 0xFF00, 0xFF},
                    .pixels =
                        {0x80, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF,
                         0xFF, 0x00, 0xFF, 0x00, 0x80, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
                   {{kGreen, {148, 40, 100}, kBelow}, {{20, 40, 228}, kBlack, kBelow}}},
        DecodeCase{"V3TopDown",
                   {.infoSize = 56, .width = 3, .height = -2, .bitCount = 32,
                    .compression = kBitFields, .masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000},
                    .pixels =
                        {0x00, 0x00, 0x00, 0x80, 0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0x00, 0xFF,
                         0x00, 0x00, 0xFF, 0xFF, 0x00, 0xFF, 0x00, 0x80, 0x00, 0x00, 0x00, 0xFF}},
                   {{{20, 40, 100}, kBelow, kBlue}, {kRed, {20, 168, 100}, kBlack}}},
        // Four masks after a 40-byte header.
        DecodeCase{"AlphaBitFieldsThirtyTwoBit",
                   {.width = 3, .height = 2, .bitCount = 32, .compression = kAlphaBitFields,
                    .masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000},
                    .pixels =
                        {0x00, 0x00, 0xFF, 0x80, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00,
                         0xFF, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0xFF}},
                   {{{148, 40, 100}, kBelow, kGreen}, {{20, 40, 228}, kYellow, kBelow}}},
        // 4-4-4-4: alpha 8 -> 136, 4 -> 68, 15 -> 255; colour fields v x 17.
        DecodeCase{"AlphaBitFieldsSixteenBit",
                   {.width = 3, .height = 2, .bitCount = 16, .compression = kAlphaBitFields,
                    .masks = {0x0F00, 0x00F0, 0x000F, 0xF000},
                    .pixels = Join({Le16({0x4FFF, 0xF888, 0x40F0}), Fill(2),
                                    Le16({0x8F00, 0xF00F, 0x0480}), Fill(2)})},
                   {{{19, 37, 229}, kBlue, kBelow}, {kBelow, {136, 136, 136}, {29, 127, 147}}}},
        // Red, green and blue inside a 52-byte header, alpha after it.
        DecodeCase{"V2AlphaBitFields",
                   {.infoSize = 52, .width = 3, .height = 2, .bitCount = 32,
                    .compression = kAlphaBitFields, .masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000},
                    .pixels =
                        {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0xFF, 0x00, 0x00, 0xFF, 0x80,
                         0x00, 0xFF, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x80}},
                   {{kBelow, kRed, {20, 40, 100}}, {kBelow, kBlue, {20, 40, 228}}}}),
    CaseName);

// A top-down layer and a bottom-up one in one run, each way up: the upper one's white pixels
// let the lower one through.
TEST(MixedRowOrders, TopDownAndBottomUpLayersAgree) {
  const Bytes twentyFour = Join({Bgr({kRed, kGreen, kBlue}), Fill(3),
                                 Bgr({kYellow, kCyan, kMagenta}), Fill(3),
                                 Bgr({kOrange, kNavy, kBlack}), Fill(3)});
  const Bytes twentyFourReversed = Join({Bgr({kOrange, kNavy, kBlack}), Fill(3),
                                         Bgr({kYellow, kCyan, kMagenta}), Fill(3),
                                         Bgr({kRed, kGreen, kBlue}), Fill(3)});
  const Bytes palette = Entries({kWhite, kPurple, kTeal});
  const Bytes indices = Join({{1, 0, 0}, Fill(1), {0, 2, 0}, Fill(1), {0, 0, 1}, Fill(1)});
  const Bytes indicesReversed =
      Join({{0, 0, 1}, Fill(1), {0, 2, 0}, Fill(1), {1, 0, 0}, Fill(1)});
  const Rows expected = Letters({"PGB", "YTM", "ONP"});
  for (const bool lowerTopDown : {true, false}) {
    SCOPED_TRACE(lowerTopDown ? "lower layer top-down" : "upper layer top-down");
    TempDir dir;
    const Bytes lower = AssembleBmp({.width = 3, .height = lowerTopDown ? -3 : 3,
                                     .pixels = lowerTopDown ? twentyFour : twentyFourReversed});
    const Bytes upper = AssembleBmp({.width = 3, .height = lowerTopDown ? 3 : -3, .bitCount = 8,
                                     .palette = palette,
                                     .pixels = lowerTopDown ? indicesReversed : indices});
    ExpectPicture(Composed(dir, {WriteFile(dir, "lower.bmp", lower),
                                 WriteFile(dir, "upper.bmp", upper)}),
                  expected);
  }
}

// A run-length stream that ends before its picture does: the run fails and writes nothing.
TEST(RunLengthsCutShort, LayerDamaged) {
  const struct {
    const char* name;
    std::uint32_t compression;
    Bytes stream;
  } cases[] = {
      {"inside a run", kRle8, {3, 0, 0}},
      {"inside a literal", kRle8, {0, 5, 1, 2}},
      {"inside a delta", kRle8, {0, 2, 1}},
      {"before a literal's padding", kRle4, {0, 5, 0x01, 0x01, 0x00}},
      {"after the top row, before its end of line", kRle8, {3, 1, 0, 0, 3, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string layer = WriteFile(
        dir, "layer.bmp",
        AssembleBmp({.width = 3, .height = 2,
                     .bitCount = std::uint16_t(c.compression == kRle8 ? 8 : 4),
                     .compression = c.compression, .palette = Entries({kRed, kGreen}),
                     .pixels = c.stream}));
    const std::vector<LayerSource> layers = {{layer}};
    const std::vector<LayerSurvey> surveys = SurveyLayers(layers, Native());
    ASSERT_EQ(surveys[0].fault, Fault::None);
    NativePlatform platform;
    const Status status = ComposeLayers({3, 2}, layers, surveys, dir / "out.bmp", platform).status;
    EXPECT_EQ(status.fault, Fault::LayerDamaged);
    EXPECT_EQ(status.path, layer);
    EXPECT_EQ(NamesIn(dir.path()), std::set<std::string>{"layer.bmp"});
  }
}

// Pictures wide and tall enough that the run takes them in several bands (about 512 KiB of
// output rows each: some 58 rows of 3000 pixels, four bands for 200 rows), each pixel compared
// with a rule of its column and row.
constexpr std::int32_t kWide = 3000;
constexpr std::int32_t kTall = 200;

using PixelRule = std::function<Pixel(std::int32_t x, std::int32_t row)>;

// Stored rows of `bits` a pixel, each padded to four bytes, with the value `value(x, row)` at
// each pixel (rows counted from the bottom), bottom row first or top row first. Below 8 bits a
// value fills its byte from the high bits; from 8 bits on it is stored lowest byte first.
Bytes PackRows(int bits, bool topDown,
               const std::function<std::uint32_t(std::int32_t, std::int32_t)>& value) {
  const std::size_t stride = (std::size_t(kWide) * std::size_t(bits) + 31) / 32 * 4;
  Bytes out(stride * kTall, 0);
  for (std::int32_t stored = 0; stored < kTall; ++stored) {
    const std::int32_t row = topDown ? kTall - 1 - stored : stored;
    std::uint8_t* at = out.data() + stride * std::size_t(stored);
    for (std::int32_t x = 0; x < kWide; ++x) {
      const std::uint32_t v = value(x, row);
      if (bits < 8) {
        const int bit = x * bits;
        at[bit / 8] |= std::uint8_t(v << (8 - bits - bit % 8));
      } else {
        for (int b = 0; b < bits / 8; ++b) at[x * (bits / 8) + b] = std::uint8_t(v >> (8 * b));
      }
    }
  }
  return out;
}

std::uint32_t Packed(Pixel p) { return p.blue | std::uint32_t(p.green) << 8 | p.red << 16; }

// Never white: red stays below 250.
Pixel Gradient(std::int32_t x, std::int32_t row) {
  return {std::uint8_t((7 * x + row) % 256), std::uint8_t((x + 3 * row) % 256),
          std::uint8_t((x / 12 + row) % 250)};
}

// The upper layer of the alpha case: never white, its alpha 0, 128 or 255.
Pixel Upper(std::int32_t x, std::int32_t row) {
  return {std::uint8_t((x + row) % 256), std::uint8_t(2 * x % 256), 100};
}
std::uint32_t UpperAlpha(std::int32_t x, std::int32_t row) {
  const std::uint32_t alphas[] = {0, 128, 255};
  return alphas[(x + 2 * row) % 3];
}

// Palettes of distinct colours, none white.
Pixel Colour256(int i) { return {std::uint8_t(i), std::uint8_t(255 - i), std::uint8_t(3 * i)}; }
Pixel Colour16(int i) {
  return {std::uint8_t(16 * i), std::uint8_t(200 - 8 * i), std::uint8_t(100 + i)};
}

Bytes PaletteOf(int count, Pixel (*colour)(int)) {
  Bytes out;
  for (int i = 0; i < count; ++i) {
    const Pixel c = colour(i);
    Put(out, {c.blue, c.green, c.red, 0});
  }
  return out;
}

std::uint8_t Scaled(std::uint32_t value, std::uint32_t most) {
  return std::uint8_t(std::lround(double(value) * 255.0 / double(most)));
}

// The run-length pictures: each row opens with a literal of five indices, then runs of 250
// (the last one reaching past the row's end), but for what the stream skips: from x = 1005 of
// row 50 a delta goes up 20 rows, over a band's edge; rows 3, 10, 17, ... end their line at
// x = 1005; the picture ends at x = 505 of row 190.
constexpr std::int32_t kOpening = 5;
constexpr std::int32_t kRunLength = 250;
constexpr std::int32_t kDeltaRow = 50;
constexpr std::int32_t kDeltaUp = 20;
constexpr std::int32_t kSplitX = 1005;
constexpr std::int32_t kEndRow = 190;
constexpr std::int32_t kEndX = 505;

bool SkippedByStream(std::int32_t x, std::int32_t row) {
  if (row > kDeltaRow && row < kDeltaRow + kDeltaUp) return true;
  if (row == kDeltaRow && x >= kSplitX) return true;
  if (row == kDeltaRow + kDeltaUp && x < kSplitX) return true;
  if (row % 7 == 3 && x >= kSplitX) return true;
  return row > kEndRow || (row == kEndRow && x >= kEndX);
}

// The stream of such a picture: `opening(row)` gives a row's literal code, padding included;
// `run(block, row)` the byte that run `block` of a row repeats.
Bytes RunLengthStream(const std::function<Bytes(std::int32_t row)>& opening,
                      const std::function<std::uint8_t(std::int32_t, std::int32_t)>& run) {
  Bytes out;
  for (std::int32_t row = 0; row < kTall; ++row) {
    if (row > kDeltaRow && row < kDeltaRow + kDeltaUp) continue;  // the delta went over them
    std::int32_t x = kSplitX;  // where the delta landed
    if (row != kDeltaRow + kDeltaUp) {
      const Bytes literal = opening(row);
      out.insert(out.end(), literal.begin(), literal.end());
      x = kOpening;
    }
    bool moved = false;
    for (; x < kWide && !moved; x += kRunLength) {
      if (row == kEndRow && x == kEndX) {
        Put(out, {0, 1});
        return out;
      }
      if (row == kDeltaRow && x == kSplitX) {
        Put(out, {0, 2, 0, std::uint8_t(kDeltaUp)});
        moved = true;
      } else if (row % 7 == 3 && x == kSplitX) {
        break;
      } else {
        Put(out, {std::uint8_t(kRunLength), run((x - kOpening) / kRunLength, row)});
      }
    }
    if (!moved) Put(out, {0, 0});
  }
  return out;
}

int Rle8Index(std::int32_t x, std::int32_t row) {
  if (x < kOpening) return (40 * x + row) % 256;
  return ((x - kOpening) / kRunLength * 7 + row) % 256;
}

// A run's two nibbles, high first.
int Rle4High(std::int32_t block, std::int32_t row) { return (block + row) % 16; }
int Rle4Low(std::int32_t block, std::int32_t row) { return (3 * block + 5 * row + 1) % 16; }

int Rle4Index(std::int32_t x, std::int32_t row) {
  if (x < kOpening) return (3 * x + row) % 16;
  const std::int32_t block = (x - kOpening) / kRunLength;
  return (x - kOpening) % 2 == 0 ? Rle4High(block, row) : Rle4Low(block, row);
}

struct WideCase {
  const char* name;
  std::function<std::vector<Bytes>()> layers;  // the files, the lowest first
  PixelRule expected;
};

void PrintTo(const WideCase& c, std::ostream* out) { *out << c.name; }

std::vector<WideCase> WideCases() {
  return {
      {"TwentyFourBitTopDown",
       [] {
         return std::vector<Bytes>{AssembleBmp(
             {.width = kWide, .height = -kTall,
              .pixels = PackRows(24, true, [](auto x, auto row) {
                return Packed(Gradient(x, row));
              })})};
       },
       Gradient},
      {"EightBitTopDown",
       [] {
         return std::vector<Bytes>{AssembleBmp(
             {.width = kWide, .height = -kTall, .bitCount = 8,
              .palette = PaletteOf(256, Colour256),
              .pixels = PackRows(8, true, [](auto x, auto row) { return (x + 5 * row) % 256; })})};
       },
       [](auto x, auto row) { return Colour256((x + 5 * row) % 256); }},
      {"FourBit",
       [] {
         return std::vector<Bytes>{AssembleBmp(
             {.width = kWide, .height = kTall, .bitCount = 4, .palette = PaletteOf(16, Colour16),
              .pixels = PackRows(4, false, [](auto x, auto row) { return (x / 3 + row) % 16; })})};
       },
       [](auto x, auto row) { return Colour16((x / 3 + row) % 16); }},
      {"OneBitTopDown",
       [] {
         return std::vector<Bytes>{AssembleBmp(
             {.width = kWide, .height = -kTall, .bitCount = 1,
              .palette = Entries({kRed, kBlue}),
              .pixels = PackRows(1, true, [](auto x, auto row) { return (x + row) % 3 == 0; })})};
       },
       [](auto x, auto row) { return (x + row) % 3 == 0 ? kBlue : kRed; }},
      {"SixteenBitFields565",
       [] {
         return std::vector<Bytes>{AssembleBmp(
             {.width = kWide, .height = kTall, .bitCount = 16, .compression = kBitFields,
              .masks = {0xF800, 0x07E0, 0x001F},
              .pixels = PackRows(16, false,
                                 [](auto x, auto row) { return (37 * x + 101 * row) & 0xFFFF; })})};
       },
       [](auto x, auto row) {
         const std::uint32_t v = (37 * x + 101 * row) & 0xFFFF;
         return Pixel{Scaled(v & 31, 31), Scaled((v >> 5) & 63, 63), Scaled(v >> 11, 31)};
       }},
      // A top-down V5 layer with alpha 0, 128 and 255 over a bottom-up 24-bit one.
      {"ThirtyTwoBitAlphaTopDownOverTwentyFourBit",
       [] {
         return std::vector<Bytes>{
             AssembleBmp({.width = kWide, .height = kTall,
                          .pixels = PackRows(24, false, [](auto x, auto row) {
                            return Packed(Gradient(x, row));
                          })}),
             AssembleBmp({.infoSize = 124, .width = kWide, .height = -kTall, .bitCount = 32,
                          .compression = kBitFields,
                          .masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000},
                          .pixels = PackRows(32, true, [](auto x, auto row) {
                            return Packed(Upper(x, row)) | UpperAlpha(x, row) << 24;
                          })})};
       },
       [](auto x, auto row) {
         const std::uint32_t a = UpperAlpha(x, row);
         const Pixel v = Gradient(x, row);
         const Pixel l = Upper(x, row);
         const auto mix = [a](std::uint32_t below, std::uint32_t layer) {
           return std::uint8_t((below * (255 - a) + layer * a + 127) / 255);
         };
         return Pixel{mix(v.blue, l.blue), mix(v.green, l.green), mix(v.red, l.red)};
       }},
      {"Rle8",
       [] {
         const Bytes stream = RunLengthStream(
             [](std::int32_t row) {
               Bytes literal = {0, std::uint8_t(kOpening)};
               for (std::int32_t x = 0; x < kOpening; ++x)
                 literal.push_back(std::uint8_t(Rle8Index(x, row)));
               literal.push_back(0);  // padding to an even number of bytes
               return literal;
             },
             [](std::int32_t block, std::int32_t row) {
               return std::uint8_t(Rle8Index(kOpening + block * kRunLength, row));
             });
         return std::vector<Bytes>{AssembleBmp({.width = kWide, .height = kTall, .bitCount = 8,
                                                .compression = kRle8,
                                                .palette = PaletteOf(256, Colour256),
                                                .pixels = stream})};
       },
       [](auto x, auto row) {
         return SkippedByStream(x, row) ? kWhite : Colour256(Rle8Index(x, row));
       }},
      {"Rle4",
       [] {
         const Bytes stream = RunLengthStream(
             [](std::int32_t row) {
               const auto pair = [row](std::int32_t x, bool second) {
                 return std::uint8_t(Rle4Index(x, row) << 4 | (second ? Rle4Index(x + 1, row) : 0));
               };
               // Five nibbles in three bytes, and a fourth for padding.
               return Bytes{0, std::uint8_t(kOpening), pair(0, true), pair(2, true), pair(4, false),
                            0};
             },
             [](std::int32_t block, std::int32_t row) {
               return std::uint8_t(Rle4High(block, row) << 4 | Rle4Low(block, row));
             });
         return std::vector<Bytes>{AssembleBmp({.width = kWide, .height = kTall, .bitCount = 4,
                                                .compression = kRle4,
                                                .palette = PaletteOf(16, Colour16),
                                                .pixels = stream})};
       },
       [](auto x, auto row) {
         return SkippedByStream(x, row) ? kWhite : Colour16(Rle4Index(x, row));
       }},
  };
}

class AcrossBands : public ::testing::TestWithParam<WideCase> {};

TEST_P(AcrossBands, EveryPixel) {
  TempDir dir;
  std::vector<std::string> paths;
  for (const Bytes& file : GetParam().layers())
    paths.push_back(WriteFile(dir, "layer" + std::to_string(paths.size()) + ".bmp", file));
  const Picture picture = Composed(dir, paths);
  ASSERT_EQ(picture.width, kWide);
  ASSERT_EQ(picture.height, kTall);
  int wrong = 0;
  for (std::int32_t row = 0; row < kTall; ++row) {
    for (std::int32_t x = 0; x < kWide; ++x) {
      const Pixel expected = GetParam().expected(x, row);
      if (picture.at(x, row) == expected) continue;
      if (++wrong <= 5) {
        ADD_FAILURE() << "x " << x << ", row " << row << " from the bottom: "
                      << ::testing::PrintToString(picture.at(x, row)) << ", expected "
                      << ::testing::PrintToString(expected);
      }
    }
  }
  EXPECT_EQ(wrong, 0) << "pixels that differ";
}

INSTANTIATE_TEST_SUITE_P(Cases, AcrossBands, ::testing::ValuesIn(WideCases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace varnowel::test
