// The live preview: once a first preview has shown, the picture follows the controls with no
// button pressed; a row that cannot be used shows as one line naming it, with no box; before
// any preview the controls change nothing there; large layers keep the dialog answering, and it
// closes cleanly while they are composed.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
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

// The opening rows compose filename0.bmp (row 1, opaque) under filename1.bmp (row 2, 10 %); row
// 3 (filename2.bmp, 30 %) is off. Small enough to be shown pixel for pixel.
const test::Picture kBottom = CornerPicture(9, 5);
const test::Picture kTop = SpeckledPicture(9, 5);

test::Picture Flat(test::Pixel colour) {
  test::Picture picture(9, 5, colour);
  picture.at(4, 2) = test::kWhite;
  return picture;
}

const test::Picture kThird = Flat({20, 120, 220});
const test::Picture kOther = Flat({200, 100, 50});

const std::vector<LayerSetting> kOpening = {{kBottom, 0, false}, {kTop, 10, false}};

class LivePreview : public testing::Test {
 protected:
  void SetUp() override {
    Write("filename0.bmp", kBottom);
    Write("filename1.bmp", kTop);
    Write("filename2.bmp", kThird);
    Write("other.bmp", kOther);
  }

  void Write(const char* name, const test::Picture& picture) const {
    test::WriteBytes(folder.path() / name, test::EncodeBmp(picture));
  }

  HWND PictureControl() const { return app.Item(IDC_PREVIEW_PICTURE); }
  HWND Line() const { return app.Item(IDC_PREVIEW_LINE); }

  test::Picture Shown() const {
    return PixelsOf(reinterpret_cast<HBITMAP>(
        SendBounded(PictureControl(), STM_GETIMAGE, IMAGE_BITMAP, 0)));
  }

  // Whether the picture control comes to show `expected`, the line hidden.
  bool Shows(const test::Picture& expected) const {
    return WaitUntil([&] {
      return IsWindowVisible(PictureControl()) && !IsWindowVisible(Line()) &&
             Shown() == expected;
    });
  }

  // Whether the line comes to show `text` in place of the picture, whose bitmap is gone.
  bool ShowsLine(const std::wstring& text) const {
    return WaitUntil([&] {
      return IsWindowVisible(Line()) && !IsWindowVisible(PictureControl()) &&
             WindowText(Line()) == text &&
             SendBounded(PictureControl(), STM_GETIMAGE, IMAGE_BITMAP, 0) == 0;
    });
  }

  // Presses プレビュー and waits for the opening rows' picture.
  void FirstPreview() const {
    app.Click(IDC_PREVIEW);
    ASSERT_TRUE(Shows(ExpectedComposition(kOpening))) << "the first preview did not show";
    app.ExpectNoBox();
  }

  test::TempDir folder;
  App app{folder.path()};
};

struct ChangeCase {
  const char* name;
  void (*change)(const App& app);
  std::vector<LayerSetting> rows;  // what the picture then composes
};

void PrintTo(const ChangeCase& c, std::ostream* out) { *out << c.name; }

const ChangeCase kChangeCases[] = {
    {"TransparencyTyped", [](const App& app) { app.SetText(IDC_TRANSPARENCY_2, L"55"); },
     {{kBottom, 0, false}, {kTop, 55, false}}},
    {"BarStepped", [](const App& app) { app.Scroll(IDC_BAR_2, SB_PAGERIGHT); },
     {{kBottom, 0, false}, {kTop, 20, false}}},
    {"GrayscaleTicked", [](const App& app) { app.Click(IDC_GRAYSCALE_2); },
     {{kBottom, 0, false}, {kTop, 10, true}}},
    {"RowUnticked", [](const App& app) { app.Click(IDC_ENABLE_2); }, {{kBottom, 0, false}}},
    {"RowTicked", [](const App& app) { app.Click(IDC_ENABLE_3); },
     {{kBottom, 0, false}, {kTop, 10, false}, {kThird, 30, false}}},
    {"PathTyped", [](const App& app) { app.SetText(IDC_PATH_2, L"other.bmp"); },
     {{kBottom, 0, false}, {kOther, 10, false}}},
};

class LivePreviewChange : public LivePreview, public testing::WithParamInterface<ChangeCase> {};

TEST_P(LivePreviewChange, PictureFollowsWithNoButtonPressed) {
  const ChangeCase& c = GetParam();
  const test::Picture expected = ExpectedComposition(c.rows);
  ASSERT_NE(expected, ExpectedComposition(kOpening)) << "the case changes nothing to see";
  FirstPreview();

  c.change(app);

  EXPECT_TRUE(Shows(expected));
  app.ExpectNoBox();
}

INSTANTIATE_TEST_SUITE_P(Controls, LivePreviewChange, testing::ValuesIn(kChangeCases),
                         [](const testing::TestParamInfo<ChangeCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(LivePreview, ThumbDraggedShowsEveryStep) {
  FirstPreview();
  for (const int position : {25, 50, 75}) {
    app.Scroll(IDC_BAR_2, SB_THUMBTRACK, position);
    EXPECT_TRUE(Shows(ExpectedComposition({{kBottom, 0, false}, {kTop, position, false}})))
        << "thumb at " << position;
  }
}

struct FaultCase {
  const char* name;
  void (*change)(const App& app, const fs::path& folder);
  const wchar_t* line;
  const wchar_t* caption;  // of the box that プレビュー then shows
  const wchar_t* text;
};

void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.name; }

const FaultCase kFaultCases[] = {
    {"MissingPathTyped",
     [](const App& app, const fs::path&) { app.SetText(IDC_PATH_2, L"missing.bmp"); },
     L"2: missing.bmpが見つかりません.", L"File Error",
     L"missing.bmpが見つかりません。プレビューを終了します。"},
    {"NotABmp",
     [](const App& app, const fs::path& folder) {
       test::WriteBytes(folder / "note.txt", {'h', 'e', 'l', 'l', 'o'});
       app.SetText(IDC_PATH_2, L"note.txt");
     },
     L"2: 現在対応していません", L"File Error", L"現在対応していません"},
    {"SizesDiffer",
     [](const App& app, const fs::path& folder) {
       test::WriteBytes(folder / "filename2.bmp", test::EncodeBmp(CornerPicture(4, 4)));
       app.Click(IDC_ENABLE_3);
     },
     L"3: 画像の幅高さが異なるため合成できません", L"Error",
     L"画像の幅高さが異なるため合成できません"},
    // Row 1 off: the second layer composed is row 3's, and the line names row 3.
    {"CutShortWithRowOneOff",
     [](const App& app, const fs::path& folder) {
       test::WriteBytes(folder / "filename2.bmp", test::EncodeBmp(kThird, {.cutBytes = 1}));
       app.Click(IDC_ENABLE_1);
       app.Click(IDC_ENABLE_3);
     },
     L"3: filename2.bmpの読み込みに失敗しました。", L"File Error",
     L"filename2.bmpの読み込みに失敗しました。"},
};

class LivePreviewFault : public LivePreview, public testing::WithParamInterface<FaultCase> {};

TEST_P(LivePreviewFault, LineNamesTheRowWithNoBoxThenPreviewShowsItsMessage) {
  const FaultCase& c = GetParam();
  FirstPreview();

  c.change(app, folder.path());

  EXPECT_TRUE(ShowsLine(c.line)) << "line: " << testing::PrintToString(WindowText(Line()));
  app.ExpectNoBox();
  app.Click(IDC_PREVIEW);
  const auto box = app.WaitForBox(c.caption);
  ASSERT_TRUE(box);
  EXPECT_EQ(box->text, c.text);
  app.Acknowledge(*box);
  app.ExpectNoBox();
}

INSTANTIATE_TEST_SUITE_P(Rows, LivePreviewFault, testing::ValuesIn(kFaultCases),
                         [](const testing::TestParamInfo<FaultCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(LivePreview, LineGivesWayToThePictureOnceTheRowIsMended) {
  FirstPreview();
  app.SetText(IDC_PATH_2, L"missing.bmp");
  ASSERT_TRUE(ShowsLine(L"2: missing.bmpが見つかりません."));

  app.SetText(IDC_PATH_2, L"filename1.bmp");

  EXPECT_TRUE(Shows(ExpectedComposition(kOpening)));
  EXPECT_EQ(WindowText(Line()), L"");
}

TEST_F(LivePreview, LineStaysWhenACompositionOfEarlierSettingsEnds) {
  FirstPreview();
  SparseLayer(folder.path() / "large.bmp", 12000, 9000);
  app.SetText(IDC_PATH_3, L"large.bmp");
  // Row 3 alone, whose samples take a while to read; then row 1 beside it, whose size differs.
  app.Click(IDC_ENABLE_1);
  app.Click(IDC_ENABLE_2);
  app.Click(IDC_ENABLE_3);
  app.Click(IDC_ENABLE_1);
  const std::wstring line = L"3: 画像の幅高さが異なるため合成できません";
  ASSERT_TRUE(ShowsLine(line));

  // Longer than row 3's samples take to read alone.
  Sleep(3000);

  EXPECT_TRUE(IsWindowVisible(Line()));
  EXPECT_EQ(WindowText(Line()), line);
  EXPECT_EQ(SendBounded(PictureControl(), STM_GETIMAGE, IMAGE_BITMAP, 0), 0);
}

TEST_F(LivePreview, BeforeAnyPreviewTheControlsChangeNothingThere) {
  const SIZE size = app.ClientSize(IDC_PREVIEW_PICTURE);
  app.SetText(IDC_TRANSPARENCY_2, L"55");
  app.Scroll(IDC_BAR_2, SB_THUMBTRACK, 70);
  app.Click(IDC_GRAYSCALE_2);
  app.Click(IDC_ENABLE_3);
  app.SetText(IDC_PATH_1, L"missing.bmp");

  // Longer than the pause after typing and the rest after a change.
  Sleep(2000);
  app.ExpectNoBox();

  EXPECT_EQ(SendBounded(PictureControl(), STM_GETIMAGE, IMAGE_BITMAP, 0), 0);
  EXPECT_TRUE(IsWindowVisible(PictureControl()));
  EXPECT_EQ(app.ClientSize(IDC_PREVIEW_PICTURE).cx, size.cx);
  EXPECT_EQ(app.ClientSize(IDC_PREVIEW_PICTURE).cy, size.cy);
  EXPECT_FALSE(IsWindowVisible(Line()));
  EXPECT_EQ(WindowText(Line()), L"");
}

// Whether `picture` has pixels, all of them black.
bool AllBlack(const test::Picture& picture) {
  if (picture.pixels.empty()) return false;
  for (const test::Pixel& pixel : picture.pixels) {
    if (pixel != test::Pixel{0, 0, 0}) return false;
  }
  return true;
}

TEST_F(LivePreview, LargeLayersKeepTheDialogAnsweringAndItClosesWhileTheyCompose) {
  FirstPreview();
  SparseLayer(folder.path() / "large0.bmp", 12000, 9000);
  SparseLayer(folder.path() / "large1.bmp", 12000, 9000);
  const std::vector<std::wstring> tempBefore = Listing(TemporaryFolder());

  app.SetText(IDC_PATH_1, L"large0.bmp");
  app.SetText(IDC_PATH_2, L"large1.bmp");

  // The dialog answers within 2 s at every moment: while the samples are read, and for a second
  // after their picture shows, when every pixel is being composed.
  using Clock = std::chrono::steady_clock;
  const auto giveUp = Clock::now() + kReactionWait;
  std::optional<Clock::time_point> shown;
  while (!shown || Clock::now() < *shown + 1s) {
    DWORD_PTR ignored = 0;
    ASSERT_NE(SendMessageTimeoutW(app.dialog(), WM_NULL, 0, 0, SMTO_BLOCK, 2000, &ignored), 0)
        << "the dialog did not answer within 2 s";
    if (!shown && AllBlack(Shown())) shown = Clock::now();
    ASSERT_TRUE(shown || Clock::now() < giveUp) << "the large layers' picture did not show";
    Sleep(50);
  }

  app.Command(IDCANCEL);
  EXPECT_EQ(app.WaitForExit(), DWORD(IDCANCEL)) << "the dialog did not end";
  EXPECT_EQ(Listing(TemporaryFolder()), tempBefore);
}

}  // namespace
}  // namespace varnowel::uitest
