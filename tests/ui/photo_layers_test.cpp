// PNG and JPEG layers through the real dialog: a PNG with alpha over a JPEG composes with 合成 and
// shows in the preview, dropped from Explorer they show in the live preview, and a damaged PNG
// gets its message and leaves the earlier result alone.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include "app_driver.h"
#include "bmp_fixture.h"
#include "expected_picture.h"
#include "jpeg_files.h"
#include "jpeg_fixtures.h"
#include "photo_fixture.h"
#include "resource_ids.h"

namespace varnowel::uitest {
namespace {

namespace fs = std::filesystem;

// The JPEG: a fixture the build made with cjpeg, 32 x 32 at 4:2:0. Windows' decoder may differ
// from djpeg's pixels by a few levels (5 on the fixtures under Wine); the blend carries that
// difference through, and no further.
constexpr const char* kJpeg = "Baseline32";
constexpr int kJpegLevels = 6;
constexpr int kSide = 32;

// The PNG over it: RGBA of 8 bits whose alpha runs from see-through to opaque across the
// picture, with a stripe of pure white (see-through whatever its alpha).
test::PngPicture LogoPng() {
  test::PngPicture png{.width = kSide, .height = kSide, .colourType = test::kRgba};
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      const bool white = y == 9;
      png.samples.insert(png.samples.end(),
                         {std::uint16_t(white ? 255 : 200 - 5 * y), std::uint16_t(white ? 255 : 40),
                          std::uint16_t(white ? 255 : 7 * x), std::uint16_t(8 * x + y % 3)});
    }
  }
  return png;
}

// The PNG as a layer setting: its colours and alphas as stored, rows bottom first.
LayerSetting LogoSetting(int transparency) {
  const test::PngPicture png = LogoPng();
  LayerSetting setting{test::Picture(kSide, kSide), transparency, false,
                       std::vector<std::uint8_t>(kSide * kSide)};
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      const std::uint16_t* s = &png.samples[std::size_t(y * kSide + x) * 4];
      const int row = kSide - 1 - y;
      setting.picture.at(x, row) = {std::uint8_t(s[2]), std::uint8_t(s[1]), std::uint8_t(s[0])};
      setting.alpha[std::size_t(row * kSide + x)] = std::uint8_t(s[3]);
    }
  }
  return setting;
}

// Row 1 the JPEG, opaque; row 2 the PNG at the opening 10 %.
test::Picture Expected() {
  return ExpectedComposition({{test::JpegFixtureDecoded(kJpeg), 0, false}, LogoSetting(10)});
}

class PhotoLayers : public testing::Test {
 protected:
  void SetUp() override {
    test::WriteBytes(folder.path() / "photo.jpg", test::JpegFixture(kJpeg));
    test::WriteBytes(folder.path() / "logo.png", test::EncodePng(LogoPng()));
  }

  HWND PictureControl() const { return app.Item(IDC_PREVIEW_PICTURE); }
  test::Picture Shown() const {
    return PixelsOf(reinterpret_cast<HBITMAP>(
        SendBounded(PictureControl(), STM_GETIMAGE, IMAGE_BITMAP, 0)));
  }

  test::TempDir folder;
  App app{folder.path()};
};

TEST_F(PhotoLayers, PngWithAlphaOverAJpegComposesAndPreviews) {
  app.SetText(IDC_PATH_1, L"photo.jpg");
  app.SetText(IDC_PATH_2, L"logo.png");

  app.Click(IDOK);
  const auto box = app.WaitForBox(L"無事終了");
  ASSERT_TRUE(box);
  EXPECT_EQ(box->text, L"合成終了");
  app.Acknowledge(*box);
  app.ExpectNoBox();
  EXPECT_TRUE(test::WithinLevels(test::DecodeBmp(test::ReadBytes(folder.path() / "fwrite.bmp")),
                                 Expected(), kJpegLevels));

  const LRESULT before = SendBounded(PictureControl(), STM_GETIMAGE, IMAGE_BITMAP, 0);
  app.Click(IDC_PREVIEW);
  ASSERT_TRUE(WaitUntil(
      [&] { return SendBounded(PictureControl(), STM_GETIMAGE, IMAGE_BITMAP, 0) != before; }));
  app.ExpectNoBox();
  EXPECT_TRUE(test::WithinLevels(Shown(), Expected(), kJpegLevels));
}

// What Explorer hands over for the files `names` dropped at `point`.
HDROP MakeDrop(POINT point, const std::vector<std::wstring>& names) {
  std::wstring list;
  for (const std::wstring& name : names) list += name + L'\0';
  list += L'\0';
  const HGLOBAL memory = GlobalAlloc(GHND, sizeof(DROPFILES) + list.size() * sizeof(wchar_t));
  auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
  drop->pFiles = sizeof(DROPFILES);
  drop->pt = point;
  drop->fWide = TRUE;
  std::copy(list.begin(), list.end(), reinterpret_cast<wchar_t*>(drop + 1));
  GlobalUnlock(memory);
  return static_cast<HDROP>(memory);
}

// After a first preview of the opening BMPs, the JPEG and the PNG dropped on row 1 fill rows 1
// and 2, and the live preview shows them composed.
TEST_F(PhotoLayers, DroppedPhotosShowInTheLivePreview) {
  test::WriteBytes(folder.path() / "filename0.bmp", test::EncodeBmp(CornerPicture(kSide, kSide)));
  test::WriteBytes(folder.path() / "filename1.bmp", test::EncodeBmp(SpeckledPicture(kSide, kSide)));
  app.Click(IDC_PREVIEW);
  ASSERT_TRUE(WaitUntil([&] { return Shown().width == kSide; })) << "no first preview";
  app.ExpectNoBox();

  RECT rect{};
  GetWindowRect(app.Item(IDC_PATH_1), &rect);
  MapWindowPoints(nullptr, app.dialog(), reinterpret_cast<POINT*>(&rect), 2);
  const POINT onRow1{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
  const std::vector<std::wstring> names = {(folder.path() / "photo.jpg").wstring(),
                                           (folder.path() / "logo.png").wstring()};
  SendBounded(app.dialog(), WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop(onRow1, names)), 0);
  EXPECT_EQ(app.Text(IDC_PATH_2), names[1]);

  // The sampled picture is the result itself where shown pixel for pixel, and then the
  // picture from every pixel replaces it: both within the JPEG's few levels.
  EXPECT_TRUE(WaitUntil([&] { return test::WithinLevels(Shown(), Expected(), kJpegLevels); }))
      << test::WithinLevels(Shown(), Expected(), kJpegLevels).message();
  app.ExpectNoBox();
}

struct DamageCase {
  const char* name;
  test::Bytes (*file)();
};

void PrintTo(const DamageCase& c, std::ostream* out) { *out << c.name; }

test::Bytes CutInItsPixels() {
  const test::Bytes png = test::EncodePng(LogoPng());
  return test::Bytes(png.begin(), png.end() - 40);
}

// Its stored deflate block's length does not match its complement: found as the run decodes.
test::Bytes BrokenPixelData() {
  std::vector<test::PngChunk> chunks = test::PngChunks(LogoPng());
  chunks[1].data[5] ^= 0xFF;
  return test::AssemblePng(chunks);
}

class DamagedPng : public testing::TestWithParam<DamageCase> {};

// Found when the layer is checked, or while the run reads it: either way the message, and the
// earlier result stays as it was.
TEST_P(DamagedPng, GetsItsMessageAndTheEarlierResultStays) {
  test::TempDir folder;
  test::WriteBytes(folder.path() / "photo.jpg", test::JpegFixture(kJpeg));
  test::WriteBytes(folder.path() / "logo.png", GetParam().file());
  const fs::path result = folder.path() / "fwrite.bmp";
  const std::vector<std::uint8_t> earlier = test::EncodeBmp(CornerPicture(2, 1));
  test::WriteBytes(result, earlier);
  const std::vector<std::wstring> filesBefore = Listing(folder.path());
  App app(folder.path());
  app.SetText(IDC_PATH_1, L"photo.jpg");
  app.SetText(IDC_PATH_2, L"logo.png");

  app.Click(IDOK);
  const auto box = app.WaitForBox(L"File Error");
  ASSERT_TRUE(box);
  EXPECT_EQ(box->text, L"logo.pngの読み込みに失敗しました。");
  app.Acknowledge(*box);
  app.ExpectNoBox();
  EXPECT_EQ(test::ReadBytes(result), earlier);
  EXPECT_EQ(Listing(folder.path()), filesBefore);
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedPng,
                         testing::Values(DamageCase{"CutInItsPixels", CutInItsPixels},
                                         DamageCase{"BrokenPixelData", BrokenPixelData}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace varnowel::uitest
