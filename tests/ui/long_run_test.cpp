// Long runs beside the dialog: a compose or preview of large layers shows its progress in the
// picture area while the dialog answers at once; キャンセル, Esc or the close box stop it and
// leave the folder as it was, and the dialog is ready again; a second command is refused while
// one runs; the session's end stops a run and waits for it.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "app_driver.h"
#include "bmp_fixture.h"
#include "expected_picture.h"
#include "resource_ids.h"

namespace varnowel::uitest {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Three black layers of this size, grayed, take seconds to compose: far beyond the half second
// after which a run shows its bar.
constexpr std::int32_t kWidth = 16000;
constexpr std::int32_t kHeight = 12000;
constexpr std::uintmax_t kResultBytes = 54 + std::uintmax_t(kWidth) * 3 * kHeight;

// The longest the dialog may take to answer a message while a run goes on. It takes about a
// millisecond when it has nothing else to do.
constexpr UINT kAnswerMs = 100;

// The bar's range: the share of rows done, in thousandths.
constexpr int kBarSteps = 1000;

// What a run disables: the rows' controls and the buttons that start a command.
constexpr int kTakenControls[] = {
    IDOK,         IDC_PREVIEW,
    IDC_ENABLE_1, IDC_PATH_1, IDC_TRANSPARENCY_1, IDC_BAR_1, IDC_OPEN_1, IDC_GRAYSCALE_1,
    IDC_ENABLE_2, IDC_PATH_2, IDC_TRANSPARENCY_2, IDC_BAR_2, IDC_OPEN_2, IDC_GRAYSCALE_2,
    IDC_ENABLE_3, IDC_PATH_3, IDC_TRANSPARENCY_3, IDC_BAR_3, IDC_OPEN_3, IDC_GRAYSCALE_3};

// Whether `file` holds the composition of black opaque layers at kWidth x kHeight: the 24-bit
// headers (the test fixture's, its sizes put in) and rows of zeros, with no fill bytes.
bool IsBlackResult(const fs::path& file) {
  std::vector<std::uint8_t> expected = test::EncodeBmp(test::Picture(0, 0));
  for (int i = 0; i < 4; ++i) {
    expected[2 + i] = std::uint8_t(std::uint32_t(kResultBytes) >> (8 * i));
    expected[18 + i] = std::uint8_t(std::uint32_t(kWidth) >> (8 * i));
    expected[22 + i] = std::uint8_t(std::uint32_t(kHeight) >> (8 * i));
  }
  std::error_code error;
  if (fs::file_size(file, error) != kResultBytes) return false;
  std::ifstream in(file, std::ios::binary);
  std::vector<std::uint8_t> chunk(expected.size());
  if (!in.read(reinterpret_cast<char*>(chunk.data()), std::streamsize(chunk.size()))) return false;
  if (chunk != expected) return false;
  chunk.assign(1 << 20, 0);
  while (in.read(reinterpret_cast<char*>(chunk.data()), std::streamsize(chunk.size())) ||
         in.gcount() > 0) {
    const auto end = chunk.begin() + in.gcount();
    if (std::any_of(chunk.begin(), end, [](std::uint8_t byte) { return byte != 0; })) return false;
  }
  return true;
}

class LongRun : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"filename0.bmp", "filename1.bmp", "filename2.bmp"}) {
      SparseLayer(folder.path() / name, kWidth, kHeight);
    }
    app.SetChecked(IDC_ENABLE_3, true);
    for (const int gray : {IDC_GRAYSCALE_1, IDC_GRAYSCALE_2, IDC_GRAYSCALE_3}) {
      app.SetChecked(gray, true);
    }
  }

  // An earlier result, which a stopped run must leave as it is, and the folders as they are.
  void KeepAnOldResult() {
    test::WriteBytes(result, oldResult);
    folderBefore = Listing(folder.path());
    tempBefore = Listing(TemporaryFolder());
  }

  void TearDown() override {
    if (answers == 0) return;
    std::cout << "[ measured ] the dialog answered within " << longestAnswer.count()
              << " ms at most, " << answers << " messages sent, " << lateOnce
              << " answers late and asked for again\n";
  }

  HWND Bar() const { return app.Item(IDC_RUN_PROGRESS); }
  int BarPosition() const { return int(SendBounded(Bar(), PBM_GETPOS, 0, 0)); }

  // Sends the dialog a message and fails unless it answers within kAnswerMs. The time is taken
  // here as well: under Wine the time-out is kept by the Wine server, which a file system call
  // of another thread may hold up, and the call then returns late but answered. A machine
  // shared with other work can hold any thread back for a moment, this test's own as well: a
  // late answer is asked for once more at once, and the dialog must give that one in time. A
  // loop that the run holds answers neither.
  void ExpectAnswer() {
    std::chrono::milliseconds took = Answer();
    if (took.count() > kAnswerMs) {
      ++lateOnce;
      took = Answer();
    }
    EXPECT_LE(took.count(), kAnswerMs) << "the dialog answered late twice in a row";
  }

  // How long the dialog took to answer a message; more than kAnswerMs when it did not.
  std::chrono::milliseconds Answer() {
    const Clock::time_point start = Clock::now();
    DWORD_PTR ignored = 0;
    const bool answered = SendMessageTimeoutW(app.dialog(), WM_NULL, 0, 0, SMTO_BLOCK, kAnswerMs,
                                              &ignored) != 0;
    auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    if (!answered) took = std::max(took, std::chrono::milliseconds(kAnswerMs + 1));
    longestAnswer = std::max(longestAnswer, took);
    ++answers;
    return took;
  }

  // Polls `done` until it holds, the dialog answering at every poll; whether it held in time.
  bool WhileAnswering(const std::function<bool()>& done) {
    return WaitUntil([&] {
      ExpectAnswer();
      return done();
    });
  }

  // Whether the run holds the controls: the bar shows, every control it takes is disabled
  // and キャンセル is not.
  bool ControlsTaken() const {
    return IsWindowVisible(Bar()) && IsWindowEnabled(app.Item(IDCANCEL)) &&
           std::none_of(std::begin(kTakenControls), std::end(kTakenControls),
                        [&](int id) { return IsWindowEnabled(app.Item(id)) != FALSE; });
  }

  // Whether the dialog is as it is without a run: no bar, every control enabled.
  bool Ready() const {
    return !IsWindowVisible(Bar()) &&
           std::all_of(std::begin(kTakenControls), std::end(kTakenControls),
                       [&](int id) { return IsWindowEnabled(app.Item(id)) != FALSE; });
  }

  // Waits until the bar shows some of the rows done and not all, the controls taken.
  bool WaitMidway() {
    return WhileAnswering([&] {
      const int position = BarPosition();
      return ControlsTaken() && position > 0 && position < kBarSteps;
    });
  }

  void ExpectFolderAsItWas() const {
    EXPECT_EQ(test::ReadBytes(result), oldResult) << "the old result was changed";
    EXPECT_EQ(Listing(folder.path()), folderBefore);
    EXPECT_EQ(Listing(TemporaryFolder()), tempBefore);
  }

  test::TempDir folder;
  const fs::path result = folder.path() / "fwrite.bmp";
  const std::vector<std::uint8_t> oldResult = test::EncodeBmp(CornerPicture(3, 2));
  std::vector<std::wstring> folderBefore;
  std::vector<std::wstring> tempBefore;
  std::chrono::milliseconds longestAnswer{0};
  int answers = 0;
  int lateOnce = 0;
  App app{folder.path()};
};

// No fwrite.bmp before: under Wine the result is put over an old one by the Wine server, on
// whose calls every thread waits, and on ext4 such a rename first has the new file allocated on
// the disk (a fifth of a second at this size). No Windows dialog waits on that.
TEST_F(LongRun, ShowsItsProgressWhileTheDialogAnswersThroughout) {
  app.Click(IDOK);

  std::vector<int> positions;
  bool taken = false;
  ASSERT_TRUE(WhileAnswering([&] {
    if (IsWindowVisible(Bar())) {
      positions.push_back(BarPosition());
      taken = taken || ControlsTaken();
    }
    return !app.Boxes().empty();
  })) << "the run did not end";

  const auto box = app.WaitForBox(L"無事終了");
  ASSERT_TRUE(box);
  EXPECT_EQ(box->text, L"合成終了");
  EXPECT_TRUE(Ready()) << "the bar or a disabled control stayed";
  ExpectAnswer();
  app.Acknowledge(*box);
  app.ExpectNoBox();

  EXPECT_TRUE(taken) << "the bar did not show with the controls disabled";
  ASSERT_FALSE(positions.empty());
  EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end())) << "the bar went back";
  EXPECT_GE(positions.front(), 0);
  EXPECT_LE(positions.back(), kBarSteps);
  EXPECT_LT(positions.front(), positions.back()) << "the bar did not move";
  // The focus comes back with the dialog's activation, which the system gives back once the
  // box is gone; Wine without a window manager at times gives it to no window at all, and the
  // dialog is then made active as a click on it would.
  if (!WaitUntil([&] { return app.Focus() == app.Item(IDOK); }, std::chrono::seconds(2)))
    SetForegroundWindow(app.dialog());
  WaitUntil([&] { return app.Focus() == app.Item(IDOK); });
  EXPECT_EQ(app.Focus(), app.Item(IDOK)) << "the focus did not come back to 合成";
  EXPECT_TRUE(IsBlackResult(result)) << "fwrite.bmp is not the composition";
}

struct StopCase {
  const char* name;
  int command;  // the command that starts the run
  void (*stop)(const App& app);
};

void PrintTo(const StopCase& c, std::ostream* out) { *out << c.name; }

void ClickCancel(const App& app) { app.Click(IDCANCEL); }

const StopCase kStopCases[] = {
    {"ComposeByCancelButton", IDOK, ClickCancel},
    {"ComposeByEscapeKey", IDOK, [](const App& app) { app.PressKey(app.Focus(), VK_ESCAPE); }},
    {"ComposeByCloseBox", IDOK,
     [](const App& app) { PostMessageW(app.dialog(), WM_SYSCOMMAND, SC_CLOSE, 0); }},
    {"PreviewByCancelButton", IDC_PREVIEW, ClickCancel},
};

class LongRunStopped : public LongRun, public testing::WithParamInterface<StopCase> {};

TEST_P(LongRunStopped, LeavesTheFolderAsItWasAndTheDialogReady) {
  const StopCase& c = GetParam();
  KeepAnOldResult();
  app.Click(c.command);
  ASSERT_TRUE(WaitMidway()) << "the run did not show its bar midway";

  c.stop(app);

  EXPECT_TRUE(WhileAnswering([&] { return Ready(); })) << "the controls did not come back";
  app.ExpectNoBox();
  ExpectFolderAsItWas();
  EXPECT_EQ(SendBounded(app.Item(IDC_PREVIEW_PICTURE), STM_GETIMAGE, IMAGE_BITMAP, 0), 0)
      << "a picture shows";
  WaitUntil([&] { return app.Focus() == app.Item(c.command); });
  EXPECT_EQ(app.Focus(), app.Item(c.command)) << "the focus did not come back";
  // With no run going, キャンセル ends the program as ever.
  ASSERT_TRUE(app.Running()) << "stopping the run ended the program";
  app.Command(IDCANCEL);
  EXPECT_EQ(app.WaitForExit(), DWORD(IDCANCEL));
}

INSTANTIATE_TEST_SUITE_P(Ways, LongRunStopped, testing::ValuesIn(kStopCases),
                         [](const testing::TestParamInfo<StopCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(LongRun, SecondCommandIsRefusedWhileOneRuns) {
  app.Click(IDOK);
  // Before the controls are taken: Enter on the focused 合成, and the commands themselves.
  app.PressKey(app.Item(IDOK), VK_RETURN);
  app.Command(IDOK);
  app.Command(IDC_PREVIEW);
  ASSERT_TRUE(WaitMidway());
  app.Command(IDOK);
  app.Command(IDC_PREVIEW);

  const auto box = app.WaitForBox(L"無事終了");
  ASSERT_TRUE(box);
  app.Acknowledge(*box);
  // A second run would show its bar and end in a box of its own.
  EXPECT_TRUE(Ready());
  Sleep(1000);
  app.ExpectNoBox();
  EXPECT_TRUE(Ready()) << "a second run started";
  EXPECT_EQ(SendBounded(app.Item(IDC_PREVIEW_PICTURE), STM_GETIMAGE, IMAGE_BITMAP, 0), 0)
      << "the preview ran";
  EXPECT_TRUE(IsBlackResult(result));
}

TEST_F(LongRun, SessionEndStopsTheRunAndWaitsForIt) {
  KeepAnOldResult();
  app.Click(IDOK);
  ASSERT_TRUE(WaitMidway());

  DWORD_PTR answer = 0;
  ASSERT_NE(SendMessageTimeoutW(app.dialog(), WM_QUERYENDSESSION, 0, 0, SMTO_BLOCK, 20000,
                                &answer),
            0);
  EXPECT_NE(answer, 0u) << "the dialog kept the session from ending";
  ASSERT_NE(SendMessageTimeoutW(app.dialog(), WM_ENDSESSION, TRUE, 0, SMTO_BLOCK, 20000, &answer),
            0);

  // Once WM_ENDSESSION is answered the process may be ended: the run is over by then.
  ExpectFolderAsItWas();
}

// On Windows a file that is open cannot be replaced: were the live preview still reading
// fwrite.bmp as a layer when the compose puts its result in place, the compose would fail with
// "file open error". The live preview waits while a run goes on.
TEST_F(LongRun, ComposeReplacesALayerThatTheLivePreviewReads) {
  SparseLayer(result, kWidth, kHeight);
  app.SetText(IDC_PATH_2, L"fwrite.bmp");
  app.Click(IDC_PREVIEW);
  ASSERT_TRUE(WaitUntil([&] {
    return SendBounded(app.Item(IDC_PREVIEW_PICTURE), STM_GETIMAGE, IMAGE_BITMAP, 0) != 0;
  })) << "the preview did not show";

  // The live preview samples both layers, then reads every pixel of them once they rest.
  app.SetText(IDC_TRANSPARENCY_2, L"20");
  Sleep(700);
  app.Click(IDOK);

  const auto box = app.WaitForBox();
  ASSERT_TRUE(box);
  EXPECT_EQ(box->caption, L"無事終了");
  EXPECT_EQ(box->text, L"合成終了");
  app.Acknowledge(*box);
  EXPECT_TRUE(IsBlackResult(result)) << "fwrite.bmp was not replaced by the composition";
}

}  // namespace
}  // namespace varnowel::uitest
