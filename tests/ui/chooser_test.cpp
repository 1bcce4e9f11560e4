// The Open buttons: the platform's open-file dialog "ファイルオープン", which offers the pictures a
// layer may be first, fills the row's path edit; each row remembers its own last choice.
#include "app_driver.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <commctrl.h>
#include <dlgs.h>

#include "bmp_fixture.h"
#include "expected_picture.h"
#include "resource_ids.h"

namespace varnowel::uitest {
namespace {

namespace fs = std::filesystem;

constexpr int kOpen[] = {IDC_OPEN_1, IDC_OPEN_2, IDC_OPEN_3};
constexpr int kPath[] = {IDC_PATH_1, IDC_PATH_2, IDC_PATH_3};

BOOL CALLBACK FindVisibleEdit(HWND child, LPARAM found) {
  wchar_t name[16] = {};
  GetClassNameW(child, name, 16);
  if (_wcsicmp(name, L"Edit") != 0 || !IsWindowVisible(child)) return TRUE;
  *reinterpret_cast<HWND*>(found) = child;
  return FALSE;
}

// The open-file dialog of one Open button, driven through its file-name field and buttons.
class Chooser {
 public:
  Chooser(const App& app, int row) : app_(app) {
    app.Click(kOpen[row]);
    // The first open-file dialog of a process loads the shell's libraries: as slow as a start.
    if (const auto box = app.WaitForBox(L"ファイルオープン", kStartWait)) window_ = box->window;
  }
  bool shown() const { return window_ != nullptr; }

  // The file-name field: the one visible edit of the dialog (a combo box's edit in Wine, which
  // also keeps a hidden edt1 for old hooks).
  HWND NameField() const {
    HWND field = nullptr;
    EnumChildWindows(window_, FindVisibleEdit, reinterpret_cast<LPARAM>(&field));
    if (field == nullptr) ADD_FAILURE() << "the chooser has no file-name field";
    return field;
  }
  std::wstring Name() const { return WindowText(NameField()); }

  void Choose(const fs::path& file) const {
    SendBounded(NameField(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(file.c_str()));
    Close(IDOK);
  }
  void Cancel() const { Close(IDCANCEL); }

  // The file-type box's entries, and the one chosen.
  std::vector<std::wstring> FileTypes() const {
    const HWND box = GetDlgItem(window_, cmb1);
    std::vector<std::wstring> types;
    const LRESULT count = SendBounded(box, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
      std::wstring text(std::size_t(SendBounded(box, CB_GETLBTEXTLEN, i, 0)) + 1, L'\0');
      SendBounded(box, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text.data()));
      types.push_back(text.c_str());
    }
    return types;
  }
  LRESULT FileTypeChosen() const {
    return SendBounded(GetDlgItem(window_, cmb1), CB_GETCURSEL, 0, 0);
  }

  // The names the dialog lists in its folder: the items of its shell view.
  std::vector<std::wstring> Listed() const {
    std::vector<std::wstring> names;
    HWND list = FindWindowExW(FindWindowExW(window_, nullptr, L"SHELLDLL_DefView", nullptr),
                              nullptr, L"SysListView32", nullptr);
    const LRESULT count = SendBounded(list, LVM_GETITEMCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
      wchar_t text[MAX_PATH] = {};
      LVITEMW item{};
      item.pszText = text;
      item.cchTextMax = MAX_PATH;
      SendBounded(list, LVM_GETITEMTEXTW, WPARAM(i), reinterpret_cast<LPARAM>(&item));
      names.push_back(text);
    }
    return names;
  }
  // Goes into `folder` as a user does who types it and presses Enter: the dialog stays open.
  void Open(const fs::path& folder) const {
    SendBounded(NameField(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(folder.c_str()));
    SendBounded(GetDlgItem(window_, IDOK), BM_CLICK, 0, 0);
  }

 private:
  void Close(int button) const {
    PostMessageW(GetDlgItem(window_, button), BM_CLICK, 0, 0);
    if (!WaitUntil([this] { return !IsWindow(window_); })) {
      std::wstring boxes;
      for (const Box& box : app_.Boxes()) boxes += L"[" + box.caption + L": " + box.text + L"] ";
      ADD_FAILURE() << "the chooser stayed open; boxes: " << testing::PrintToString(boxes);
    }
    // The command has finished once the main dialog takes input again.
    WaitUntil([this] { return IsWindowEnabled(app_.dialog()) != FALSE; });
  }

  const App& app_;
  HWND window_ = nullptr;
};

class FileChooser : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"first.bmp", "second.bmp", "notes.txt"}) {
      test::WriteBytes(folder.path() / name, test::EncodeBmp(CornerPicture(3, 2)));
    }
  }
  test::TempDir folder;
  App app{folder.path()};
};

TEST_F(FileChooser, ConfirmedFileFillsOnlyItsRowsPathEdit) {
  const bool checksBefore[] = {app.Checked(IDC_ENABLE_2), app.Checked(IDC_GRAYSCALE_2)};
  Chooser chooser(app, 1);
  ASSERT_TRUE(chooser.shown());
  EXPECT_TRUE(chooser.Name().empty());
  EXPECT_FALSE(IsWindowEnabled(app.dialog()));

  chooser.Choose(folder.path() / "second.bmp");

  EXPECT_EQ(app.Text(IDC_PATH_2), (folder.path() / "second.bmp").wstring());
  EXPECT_EQ(app.Text(IDC_PATH_1), L"filename0.bmp");
  EXPECT_EQ(app.Text(IDC_PATH_3), L"filename2.bmp");
  EXPECT_EQ(app.Checked(IDC_ENABLE_2), checksBefore[0]);
  EXPECT_EQ(app.Checked(IDC_GRAYSCALE_2), checksBefore[1]);
  EXPECT_EQ(app.Text(IDC_TRANSPARENCY_2), L"10");
}

// The file types: the pictures of every kind the layers may be, chosen at first, then BMPs, then
// all files. The folder shows what the first type takes.
TEST_F(FileChooser, FileTypesOfferPicturesFirst) {
  for (const char* name : {"photo.png", "photo.jpg", "photo.jpeg", "photo.gif", "photo.tif"})
    test::WriteBytes(folder.path() / name, {});
  Chooser chooser(app, 0);
  ASSERT_TRUE(chooser.shown());
  EXPECT_EQ(chooser.FileTypes(),
            std::vector<std::wstring>(
                {L"画像(*.bmp;*.png;*.jpg;*.jpeg;*.gif)", L"bmp(*.bmp)", L"すべてのファイル(*.*)"}));
  EXPECT_EQ(chooser.FileTypeChosen(), 0);
  EXPECT_EQ(chooser.Listed(),
            std::vector<std::wstring>({L"first.bmp", L"photo.gif", L"photo.jpeg", L"photo.jpg",
                                       L"photo.png", L"second.bmp"}));
  chooser.Cancel();
}

TEST_F(FileChooser, AnyExistingFileIsTakenUnchanged) {
  Chooser chooser(app, 2);
  ASSERT_TRUE(chooser.shown());
  chooser.Choose(folder.path() / "notes.txt");
  EXPECT_EQ(app.Text(IDC_PATH_3), (folder.path() / "notes.txt").wstring());
}

TEST_F(FileChooser, CancelLeavesTheEditAsItWas) {
  for (int row = 0; row < 3; ++row) {
    app.SetText(kPath[row], L"typed by hand.bmp");
    Chooser chooser(app, row);
    ASSERT_TRUE(chooser.shown());
    chooser.Cancel();
    EXPECT_EQ(app.Text(kPath[row]), L"typed by hand.bmp") << "row " << row;
  }
}

TEST_F(FileChooser, EachRowStartsFromItsOwnLastChoice) {
  {
    Chooser chooser(app, 0);
    ASSERT_TRUE(chooser.shown());
    chooser.Choose(folder.path() / "first.bmp");
  }
  {
    Chooser chooser(app, 1);
    ASSERT_TRUE(chooser.shown());
    // Rows keep their own choices for the whole process, so row 2 may hold an earlier one.
    EXPECT_FALSE(chooser.Name().ends_with(L"first.bmp")) << "row 2 starts from row 1's choice";
    chooser.Choose(folder.path() / "second.bmp");
  }
  EXPECT_EQ(app.Text(IDC_PATH_1), (folder.path() / "first.bmp").wstring());
  app.SetText(IDC_PATH_1, L"typed by hand.bmp");

  Chooser chooser(app, 0);
  ASSERT_TRUE(chooser.shown());
  // The field shows the last choice of the row (the dialog may split off its folder).
  EXPECT_TRUE(chooser.Name().ends_with(L"first.bmp")) << testing::PrintToString(chooser.Name());
  chooser.Cancel();
  EXPECT_EQ(app.Text(IDC_PATH_1), L"typed by hand.bmp");
  EXPECT_EQ(app.Text(IDC_PATH_2), (folder.path() / "second.bmp").wstring());
}

// Going into another folder in the open-file dialog moves the current directory there, and the
// dialog leaves it there: 合成 then writes there, and a relative path of another row is looked
// for there.
TEST_F(FileChooser, ComposeWritesWhereThePickedFileLies) {
  const fs::path other = folder.path() / "other";
  fs::create_directory(other);
  for (const char* name : {"picked.bmp", "filename1.bmp"})
    test::WriteBytes(other / name, test::EncodeBmp(CornerPicture(3, 2)));
  {
    Chooser chooser(app, 0);
    ASSERT_TRUE(chooser.shown());
    chooser.Open(other);
    chooser.Choose(L"picked.bmp");
  }
  EXPECT_EQ(app.Text(IDC_PATH_1), (other / "picked.bmp").wstring());
  app.Click(IDOK);
  const auto box = app.WaitForBox(L"無事終了");
  ASSERT_TRUE(box) << "row 2's filename1.bmp was not looked for in the folder gone into";
  EXPECT_EQ(box->text, L"合成終了");
  app.Acknowledge(*box);
  EXPECT_TRUE(fs::exists(other / "fwrite.bmp"));
  EXPECT_FALSE(fs::exists(folder.path() / "fwrite.bmp"));
}

}  // namespace
}  // namespace varnowel::uitest
