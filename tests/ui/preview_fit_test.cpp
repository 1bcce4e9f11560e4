// The preview fits the free area below the rows: a larger picture is scaled down keeping its
// aspect ratio, each shown pixel the mean of those under it; a smaller one is shown pixel for
// pixel; the bitmap replaced is released.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "app_driver.h"
#include "bmp_fixture.h"
#include "resource_ids.h"

namespace varnowel::uitest {
namespace {

// Four quadrants of distinct colours, none white, so each corner of the picture is known.
constexpr test::Pixel kTopLeft{0, 0, 200};
constexpr test::Pixel kTopRight{0, 180, 0};
constexpr test::Pixel kBottomLeft{190, 0, 0};
constexpr test::Pixel kBottomRight{60, 70, 80};

// Where two quadrants meet: near the middle, one past a multiple of 12, so that the shown
// pixels over 2, 3 or 4 pixels a side straddle the edge.
int Split(int size) { return size / 2 - size / 2 % 12 + 1; }

test::Picture Quadrants(int width, int height) {
  test::Picture picture(width, height);
  for (int row = 0; row < height; ++row) {  // row 0 is the bottom row
    const bool top = row >= Split(height);
    for (int x = 0; x < width; ++x) {
      const bool left = x < Split(width);
      picture.at(x, row) = top ? (left ? kTopLeft : kTopRight) : (left ? kBottomLeft : kBottomRight);
    }
  }
  return picture;
}

// `picture` shown k times smaller each way, worked out pixel by pixel: each shown pixel the
// mean of the k x k pixels under it, rounded half up.
test::Picture BoxMeans(const test::Picture& picture, int k) {
  test::Picture shown(picture.width / k, picture.height / k);
  const int count = k * k;
  for (int row = 0; row < shown.height; ++row) {
    for (int x = 0; x < shown.width; ++x) {
      int blue = 0, green = 0, red = 0;
      for (int dy = 0; dy < k; ++dy) {
        for (int dx = 0; dx < k; ++dx) {
          const test::Pixel p = picture.at(k * x + dx, k * row + dy);
          blue += p.blue;
          green += p.green;
          red += p.red;
        }
      }
      shown.at(x, row) = {std::uint8_t((blue + count / 2) / count),
                          std::uint8_t((green + count / 2) / count),
                          std::uint8_t((red + count / 2) / count)};
    }
  }
  return shown;
}

class PreviewFit : public testing::Test {
 protected:
  void SetUp() override { app.SetChecked(IDC_ENABLE_2, false); }

  // The free area in pixels as the dialog is laid out: from the picture control's corner to
  // the right edge of Cancel (the dialog's right margin), down to 4 dialog units above the
  // compose and Cancel buttons.
  RECT AreaPixels() const {
    RECT gap{0, 0, 0, 4};
    MapDialogRect(app.dialog(), &gap);
    const RECT picture = ControlRect(IDC_PREVIEW_PICTURE);
    return {picture.left, picture.top, ControlRect(IDCANCEL).right,
            std::min(ControlRect(IDOK).top, ControlRect(IDCANCEL).top) - gap.bottom};
  }

  RECT ControlRect(int id) const {
    RECT rect{};
    GetWindowRect(app.Item(id), &rect);
    MapWindowPoints(nullptr, app.dialog(), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
  }

  // Previews `layer` (row 1 alone, opaque) and returns the bitmap the control then shows.
  HBITMAP Preview(const test::Picture& layer) {
    test::WriteBytes(folder.path() / "filename0.bmp", test::EncodeBmp(layer));
    const HWND control = app.Item(IDC_PREVIEW_PICTURE);
    const LRESULT before = SendBounded(control, STM_GETIMAGE, IMAGE_BITMAP, 0);
    app.Click(IDC_PREVIEW);
    WaitUntil([&] { return SendBounded(control, STM_GETIMAGE, IMAGE_BITMAP, 0) != before; });
    app.ExpectNoBox();
    return reinterpret_cast<HBITMAP>(SendBounded(control, STM_GETIMAGE, IMAGE_BITMAP, 0));
  }

  // The control shows `bitmap` whole, inside the free area.
  void ExpectShownWithinTheArea(HBITMAP bitmap) const {
    BITMAP header{};
    ASSERT_NE(GetObjectW(bitmap, sizeof header, &header), 0);
    const RECT shown = ControlRect(IDC_PREVIEW_PICTURE);
    const RECT area = AreaPixels();
    EXPECT_EQ(app.ClientSize(IDC_PREVIEW_PICTURE).cx, header.bmWidth);
    EXPECT_EQ(app.ClientSize(IDC_PREVIEW_PICTURE).cy, header.bmHeight);
    EXPECT_EQ(shown.left, area.left);
    EXPECT_EQ(shown.top, area.top);
    EXPECT_LE(shown.right, area.right);
    EXPECT_LE(shown.bottom, area.bottom);
  }

  test::TempDir folder;
  App app{folder.path()};
};

TEST_F(PreviewFit, LargerPictureIsScaledDownToFitKeepingItsAspectRatio) {
  const RECT area = AreaPixels();
  const int areaWidth = area.right - area.left;
  const int areaHeight = area.bottom - area.top;
  // Sizes that scale exactly: twice the area's width (width-bound), three times its height
  // (height-bound), and both sides too large.
  const struct {
    const char* name;
    SIZE picture;
    int factor;  // picture pixels a side under each shown pixel
  } cases[] = {
      {"wide", {2 * areaWidth, 2 * (areaHeight / 3)}, 2},
      {"tall", {3 * (areaWidth / 4), 3 * areaHeight}, 3},
      {"both larger", {4 * areaWidth, 4 * (areaHeight / 2)}, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const test::Picture picture = Quadrants(c.picture.cx, c.picture.cy);
    const HBITMAP bitmap = Preview(picture);
    const test::Picture shown = PixelsOf(bitmap);
    ASSERT_EQ(shown.width, c.picture.cx / c.factor);
    ASSERT_EQ(shown.height, c.picture.cy / c.factor);
    EXPECT_EQ(shown, BoxMeans(picture, c.factor));
    ExpectShownWithinTheArea(bitmap);
  }
}

TEST_F(PreviewFit, PictureThatFitsIsShownPixelForPixel) {
  const RECT area = AreaPixels();
  const struct {
    const char* name;
    SIZE picture;
  } cases[] = {
      {"small", {37, 23}},
      {"exactly the area", {area.right - area.left, area.bottom - area.top}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::Picture picture = Quadrants(c.picture.cx, c.picture.cy);
    picture.at(1, 1) = {1, 2, 3};
    const HBITMAP bitmap = Preview(picture);
    EXPECT_EQ(PixelsOf(bitmap), picture);
    ExpectShownWithinTheArea(bitmap);
  }
}

TEST_F(PreviewFit, NextPreviewReleasesTheBitmapItReplaces) {
  const RECT area = AreaPixels();
  const HBITMAP scaled = Preview(Quadrants(2 * (area.right - area.left), 20));
  ASSERT_EQ(GetObjectType(scaled), DWORD(OBJ_BITMAP));
  const HBITMAP small = Preview(Quadrants(9, 5));
  ASSERT_NE(small, scaled);
  EXPECT_EQ(GetObjectType(scaled), 0u) << "the replaced bitmap is still allocated";
  Preview(Quadrants(2 * (area.right - area.left), 20));
  EXPECT_EQ(GetObjectType(small), 0u) << "the replaced bitmap is still allocated";
}

}  // namespace
}  // namespace varnowel::uitest
