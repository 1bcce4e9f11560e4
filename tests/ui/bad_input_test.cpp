// Broken and hostile layer files through the real dialog: each gets its message box, and after
// OK the dialog composes again as soon as the layer is mended, with nothing lost in between.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <windows.h>

#include "app_driver.h"
#include "bmp_fixture.h"
#include "expected_picture.h"
#include "resource_ids.h"

namespace varnowel::uitest {
namespace {

namespace fs = std::filesystem;

// The opening settings compose filename0.bmp (row 1) under filename1.bmp (row 2).
const test::Picture kBottom = CornerPicture(5, 3);
const test::Picture kTop = SpeckledPicture(5, 3);

std::vector<std::uint8_t> Layer(const test::Picture& picture,
                                const test::BmpVariant& variant = {}) {
  return test::EncodeBmp(picture, variant);
}

// A 5 x 3 layer in a coding that EncodeBmp does not write: a 40-byte header with this bit
// count and compression, then `pixels` as stored.
std::vector<std::uint8_t> Raw(std::uint16_t bitCount, std::uint32_t compression,
                              std::vector<std::uint8_t> pixels) {
  return test::AssembleBmp(
      {.width = 5, .height = 3, .bitCount = bitCount, .compression = compression,
       .pixels = std::move(pixels)});
}

// A 5 x 3 RLE8 layer over a palette of six colours: a run, a literal and a run with an end of
// line each, then the end of the picture; the first `kept` bytes of the stream alone.
std::vector<std::uint8_t> RunLengths(std::int32_t height, std::size_t kept = SIZE_MAX) {
  std::vector<std::uint8_t> stream = {5, 1, 0, 0,                    // row 0: a run of colour 1
                                      0, 5, 1, 2, 3, 4, 5, 0, 0, 0,  // row 1: five literals
                                      5, 3, 0, 0,                    // row 2: a run of colour 3
                                      0, 1};
  stream.resize(std::min(kept, stream.size()));
  test::RawBmp raw{.width = 5, .height = height, .bitCount = 8, .compression = 1,
                   .coloursUsed = 6, .pixels = stream};
  for (std::uint8_t i = 0; i < 6; ++i) raw.palette.insert(raw.palette.end(), {i, 40, 200, 0});
  return test::AssembleBmp(raw);
}

// A 5 x 3 8-bit layer with all 256 colours, the file ending after `kept` of them.
std::vector<std::uint8_t> PaletteCutAfter(std::size_t kept) {
  test::RawBmp raw{.width = 5, .height = 3, .bitCount = 8};
  raw.pixels.assign(8 * 3, 1);
  for (int i = 0; i < 256; ++i) raw.palette.insert(raw.palette.end(), {std::uint8_t(i), 9, 9, 0});
  std::vector<std::uint8_t> bytes = test::AssembleBmp(raw);
  bytes.resize(54 + 4 * kept);
  return bytes;
}

constexpr const wchar_t* kUnsupported = L"現在対応していません";
constexpr const wchar_t* kSizesDiffer = L"画像の幅高さが異なるため合成できません";
constexpr const wchar_t* kTooLarge = L"画像が大きすぎるため合成できません";

struct BadInputCase {
  const char* name;
  int row;                               // 0 or 1: which of the two layers is broken
  void (*write)(const fs::path& file);   // writes the broken layer file
  const wchar_t* text;
  const wchar_t* caption;
};

void PrintTo(const BadInputCase& c, std::ostream* out) { *out << c.name; }

const std::wstring kTruncatedTop = L"filename1.bmpの読み込みに失敗しました。";

// 5 x 3 rows of 16 bytes: 48 bytes of pixels after the 54-byte header.
const BadInputCase kBadInputCases[] = {
    {"EmptyFile", 1, [](const fs::path& f) { test::WriteBytes(f, {}); }, kUnsupported,
     L"File Error"},
    {"TextFile", 1, [](const fs::path& f) { test::WriteBytes(f, {'h', 'e', 'l', 'l', 'o'}); },
     kUnsupported, L"File Error"},
    {"NotBM", 1,
     [](const fs::path& f) { test::WriteBytes(f, Layer(kTop, {.signature = {'B', 'A'}})); },
     kUnsupported, L"File Error"},
    // A picture of another format inside the BMP, no matter what it holds.
    {"Jpeg", 1,
     [](const fs::path& f) {
       test::WriteBytes(f, Raw(0, 4, {0xFF, 0xD8, 0xFF, 0xE0, 0xFF, 0xD9}));
     },
     kUnsupported, L"File Error"},
    {"Png", 1,
     [](const fs::path& f) {
       test::WriteBytes(f, Raw(0, 5, {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}));
     },
     kUnsupported, L"File Error"},
    {"RunLengthsTopRowFirst", 1, [](const fs::path& f) { test::WriteBytes(f, RunLengths(-3)); },
     kUnsupported, L"File Error"},
    {"SixtyFourBitsAPixel", 1,
     [](const fs::path& f) { test::WriteBytes(f, Raw(64, 0, std::vector<std::uint8_t>(120, 7))); },
     kUnsupported, L"File Error"},
    {"HeaderCutShort", 1,
     [](const fs::path& f) { test::WriteBytes(f, Layer(kTop, {.cutBytes = 48 + 14})); },
     kUnsupported, L"File Error"},
    {"RowsStartInsideTheHeaders", 1,
     [](const fs::path& f) {
       std::vector<std::uint8_t> bytes = Layer(kTop);
       bytes[10] = 20;  // bfOffBits inside the information header
       test::WriteBytes(f, bytes);
     },
     kUnsupported, L"File Error"},
    {"OneByteShort", 1,
     [](const fs::path& f) { test::WriteBytes(f, Layer(kTop, {.cutBytes = 1})); },
     kTruncatedTop.c_str(), L"File Error"},
    {"HeaderWithoutRows", 1,
     [](const fs::path& f) { test::WriteBytes(f, Layer(kTop, {.cutBytes = 48})); },
     kTruncatedTop.c_str(), L"File Error"},
    {"PaletteCutShort", 1, [](const fs::path& f) { test::WriteBytes(f, PaletteCutAfter(100)); },
     kTruncatedTop.c_str(), L"File Error"},
    // Cut inside the literal of row 1: the stream ends before the picture does.
    {"RunLengthsCutShort", 1, [](const fs::path& f) { test::WriteBytes(f, RunLengths(3, 8)); },
     kTruncatedTop.c_str(), L"File Error"},
    {"ClaimsAHugePictureOverAFewBytes", 1,
     [](const fs::path& f) { DeclaredLayer(f, 5, 2'000'000'000, 54 + 16); }, kSizesDiffer, L"Error"},
    // Both layers claim 30000 x 50000, over the 4 GiB that a BMP file can state; the holes
    // make them as long as their rows without using the disk.
    {"TooLargeForABmpFile", 0,
     [](const fs::path& f) {
       DeclaredLayer(f, 30000, 50000, 4'500'000'054);
       DeclaredLayer(f.parent_path() / "filename1.bmp", 30000, 50000, 4'500'000'054);
     },
     kTooLarge, L"Error"},
};

class BadInput : public testing::TestWithParam<BadInputCase> {};

TEST_P(BadInput, ShowsItsMessageThenComposesOnceMended) {
  const BadInputCase& c = GetParam();
  test::TempDir folder;
  const fs::path bottom = folder.path() / "filename0.bmp";
  const fs::path top = folder.path() / "filename1.bmp";
  test::WriteBytes(bottom, Layer(kBottom));
  test::WriteBytes(top, Layer(kTop));
  c.write(c.row == 0 ? bottom : top);
  const fs::path result = folder.path() / "fwrite.bmp";
  const std::vector<std::uint8_t> earlier = Layer(CornerPicture(2, 1));
  test::WriteBytes(result, earlier);
  const std::vector<std::wstring> filesBefore = Listing(folder.path());
  App app(folder.path());

  app.Click(IDOK);
  const auto box = app.WaitForBox(c.caption);
  ASSERT_TRUE(box);
  EXPECT_EQ(box->text, c.text);
  app.Acknowledge(*box);
  app.ExpectNoBox();
  EXPECT_EQ(test::ReadBytes(result), earlier) << "the earlier result changed";
  EXPECT_EQ(Listing(folder.path()), filesBefore);

  // The user mends the layers and composes again in the same dialog.
  test::WriteBytes(bottom, Layer(kBottom));
  test::WriteBytes(top, Layer(kTop));
  app.Click(IDOK);
  const auto done = app.WaitForBox(L"無事終了");
  ASSERT_TRUE(done);
  app.Acknowledge(*done);
  EXPECT_EQ(test::ReadBytes(result),
            test::EncodeBmp(ExpectedComposition({{kBottom, 0, false}, {kTop, 10, false}})));
}

INSTANTIATE_TEST_SUITE_P(Layers, BadInput, testing::ValuesIn(kBadInputCases),
                         [](const testing::TestParamInfo<BadInputCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace varnowel::uitest
