// Layers of the kinds that are not plain 24-bit rows, through the real dialog: an 8-bit palette
// layer and a 32-bit layer with alpha compose and preview as the blend rule gives, bottom-up or
// top-down; a JPEG inside a BMP is refused and leaves the earlier result alone.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include <windows.h>

#include "app_driver.h"
#include "bmp_fixture.h"
#include "expected_picture.h"
#include "resource_ids.h"

namespace varnowel::uitest {
namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 5;
constexpr int kHeight = 3;

// Five colours as stored: blue, green, red, and a fourth byte that is not alpha.
constexpr std::uint8_t kPalette[][4] = {
    {255, 255, 255, 0x00},  // white: see-through
    {0, 0, 200, 0x00},
    {0, 180, 0, 0x80},
    {190, 0, 0, 0xFF},
    {60, 70, 80, 0x01},
};

// The 8-bit layer's indices, row 0 at the bottom. 9 lies past the five colours: black.
constexpr std::uint8_t kIndices[kHeight][kWidth] = {
    {1, 2, 3, 4, 9},
    {4, 0, 1, 2, 3},
    {3, 4, 9, 1, 0},
};

struct AlphaPixel {
  test::Pixel colour;
  std::uint8_t alpha;
};

// The 32-bit layer, row 0 at the bottom: alpha 0, 128 and 255 over colours of the palette
// layer, white of several alphas (always see-through), and alphas next to the ends.
constexpr AlphaPixel kAlphaPixels[kHeight][kWidth] = {
    {{{0, 0, 255}, 255}, {{10, 200, 30}, 128}, {{200, 100, 50}, 0}, {test::kWhite, 128},
     {{1, 2, 3}, 255}},
    {{{90, 90, 90}, 128}, {{40, 80, 160}, 255}, {test::kWhite, 0}, {{250, 250, 250}, 128},
     {{0, 128, 255}, 1}},
    {{{5, 6, 7}, 0}, {test::kWhite, 255}, {{100, 0, 200}, 128}, {{30, 60, 90}, 254},
     {{255, 255, 254}, 128}},
};

// The 8-bit layer as it must decode: each index looked up, black past the stored colours.
test::Picture PalettePicture() {
  test::Picture picture(kWidth, kHeight);
  for (int row = 0; row < kHeight; ++row) {
    for (int x = 0; x < kWidth; ++x) {
      const std::size_t index = kIndices[row][x];
      if (index >= std::size(kPalette)) {
        picture.at(x, row) = {0, 0, 0};
        continue;
      }
      const std::uint8_t* colour = kPalette[index];
      picture.at(x, row) = {colour[0], colour[1], colour[2]};
    }
  }
  return picture;
}

// The rows stored top row first when `topDown`, as the file's negative height says.
int SourceRow(int stored, bool topDown) { return topDown ? kHeight - 1 - stored : stored; }

std::vector<std::uint8_t> PaletteLayer(bool topDown) {
  test::RawBmp raw{.width = kWidth, .height = topDown ? -kHeight : kHeight, .bitCount = 8,
                   .coloursUsed = std::uint32_t(std::size(kPalette))};
  for (const auto& colour : kPalette)
    raw.palette.insert(raw.palette.end(), std::begin(colour), std::end(colour));
  for (int stored = 0; stored < kHeight; ++stored) {
    const auto& indices = kIndices[SourceRow(stored, topDown)];
    raw.pixels.insert(raw.pixels.end(), std::begin(indices), std::end(indices));
    // Fill to 8 bytes; as indices they would be black.
    raw.pixels.insert(raw.pixels.end(), {0xEE, 0xEE, 0xEE});
  }
  return test::AssembleBmp(raw);
}

test::Picture AlphaPicture() {
  test::Picture picture(kWidth, kHeight);
  for (int row = 0; row < kHeight; ++row) {
    for (int x = 0; x < kWidth; ++x) picture.at(x, row) = kAlphaPixels[row][x].colour;
  }
  return picture;
}

std::vector<std::uint8_t> Alphas() {
  std::vector<std::uint8_t> alphas;
  for (const auto& row : kAlphaPixels) {
    for (const AlphaPixel& p : row) alphas.push_back(p.alpha);
  }
  return alphas;
}

// A V5 header with BI_BITFIELDS: red, green and blue in the low three bytes, alpha on top.
std::vector<std::uint8_t> AlphaLayer(bool topDown) {
  test::RawBmp raw{.infoSize = 124, .width = kWidth, .height = topDown ? -kHeight : kHeight,
                   .bitCount = 32, .compression = 3,
                   .masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}};
  for (int stored = 0; stored < kHeight; ++stored) {
    for (const AlphaPixel& p : kAlphaPixels[SourceRow(stored, topDown)]) {
      raw.pixels.insert(raw.pixels.end(), {p.colour.blue, p.colour.green, p.colour.red, p.alpha});
    }
  }
  return test::AssembleBmp(raw);
}

// The opening settings: the palette layer (row 1) opaque under the alpha layer (row 2) at 10.
std::vector<LayerSetting> OpeningRows(bool alphaLayerGray) {
  return {{PalettePicture(), 0, false}, {AlphaPicture(), 10, alphaLayerGray, Alphas()}};
}

void WriteLayers(const fs::path& folder, bool paletteTopDown, bool alphaTopDown) {
  test::WriteBytes(folder / "filename0.bmp", PaletteLayer(paletteTopDown));
  test::WriteBytes(folder / "filename1.bmp", AlphaLayer(alphaTopDown));
}

// Composes with the compose button and expects the box that says it is done.
void ComposeAndAcknowledge(const App& app) {
  app.Click(IDOK);
  const auto box = app.WaitForBox(L"無事終了");
  ASSERT_TRUE(box);
  EXPECT_EQ(box->text, L"合成終了");
  app.Acknowledge(*box);
  app.ExpectNoBox();
}

struct KindsCase {
  const char* name;
  bool paletteTopDown;
  bool alphaTopDown;
  bool alphaLayerGray;
};

void PrintTo(const KindsCase& c, std::ostream* out) { *out << c.name; }

class LayerKinds : public testing::TestWithParam<KindsCase> {};

TEST_P(LayerKinds, ComposeWritesTheBlend) {
  const KindsCase& c = GetParam();
  test::TempDir folder;
  WriteLayers(folder.path(), c.paletteTopDown, c.alphaTopDown);
  App app(folder.path());
  app.SetChecked(IDC_GRAYSCALE_2, c.alphaLayerGray);

  ComposeAndAcknowledge(app);

  EXPECT_EQ(test::ReadBytes(folder.path() / "fwrite.bmp"),
            test::EncodeBmp(ExpectedComposition(OpeningRows(c.alphaLayerGray))));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, LayerKinds,
    testing::Values(KindsCase{"PaletteUnderAlpha", false, false, false},
                    KindsCase{"TopDownPaletteUnderBottomUpAlpha", true, false, false},
                    KindsCase{"PaletteUnderTopDownGrayAlpha", false, true, true}),
    [](const testing::TestParamInfo<KindsCase>& info) { return std::string(info.param.name); });

TEST(LayerKindRefusal, JpegLayerLeavesTheEarlierResultThenTheOthersCompose) {
  test::TempDir folder;
  WriteLayers(folder.path(), false, false);
  // A BI_JPEG picture has no bit count of its own; the bytes begin and end a JPEG stream.
  test::WriteBytes(folder.path() / "filename2.bmp",
                   test::AssembleBmp({.width = kWidth, .height = kHeight, .bitCount = 0,
                                      .compression = 4, .pixels = {0xFF, 0xD8, 0xFF, 0xD9}}));
  const fs::path result = folder.path() / "fwrite.bmp";
  const std::vector<std::uint8_t> earlier = test::EncodeBmp(CornerPicture(2, 1));
  test::WriteBytes(result, earlier);
  const std::vector<std::wstring> filesBefore = Listing(folder.path());
  App app(folder.path());
  app.SetChecked(IDC_ENABLE_3, true);

  app.Click(IDOK);
  const auto box = app.WaitForBox(L"File Error");
  ASSERT_TRUE(box);
  EXPECT_EQ(box->text, L"現在対応していません");
  app.Acknowledge(*box);
  app.ExpectNoBox();
  EXPECT_EQ(test::ReadBytes(result), earlier) << "the earlier result changed";
  EXPECT_EQ(Listing(folder.path()), filesBefore);

  app.SetChecked(IDC_ENABLE_3, false);
  ComposeAndAcknowledge(app);
  EXPECT_EQ(test::ReadBytes(result), test::EncodeBmp(ExpectedComposition(OpeningRows(false))));
}

TEST(LayerKindPreview, ShowsTheAlphaLayerBlendedPixelForPixel) {
  test::TempDir folder;
  WriteLayers(folder.path(), false, false);
  App app(folder.path());
  const HWND control = app.Item(IDC_PREVIEW_PICTURE);
  const LRESULT before = SendBounded(control, STM_GETIMAGE, IMAGE_BITMAP, 0);

  app.Click(IDC_PREVIEW);

  ASSERT_TRUE(
      WaitUntil([&] { return SendBounded(control, STM_GETIMAGE, IMAGE_BITMAP, 0) != before; }));
  app.ExpectNoBox();
  const auto shown = reinterpret_cast<HBITMAP>(SendBounded(control, STM_GETIMAGE, IMAGE_BITMAP, 0));
  EXPECT_EQ(PixelsOf(shown), ExpectedComposition(OpeningRows(false)));
}

}  // namespace
}  // namespace varnowel::uitest
