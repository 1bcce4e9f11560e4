// Every text of the main dialog and the About box shows whole: measured in the control's own
// font at the system's DPI against the room the control gives it, clear of other controls.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app_driver.h"
#include "bmp_fixture.h"
#include "resource_ids.h"

namespace varnowel::uitest {
namespace {

std::wstring ClassOf(HWND window) {
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  return name;
}

std::string Utf8(const std::wstring& text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), size, narrow.data(), length, nullptr, nullptr);
  return narrow;
}

// The width `text` takes in pixels, drawn by `control` in the font it draws with.
int TextWidth(HWND control, const std::wstring& text) {
  const auto font = reinterpret_cast<HFONT>(SendBounded(control, WM_GETFONT, 0, 0));
  const HDC dc = GetDC(control);
  const HGDIOBJ previous = SelectObject(dc, font != nullptr ? font : GetStockObject(SYSTEM_FONT));
  SIZE extent{};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
  SelectObject(dc, previous);
  ReleaseDC(control, dc);
  return extent.cx;
}

// The width in pixels that `control` leaves for its text, or nothing for a control that shows
// no text of its own (edits, scroll bars, pictures).
std::optional<int> TextRoom(HWND control) {
  RECT client{};
  GetClientRect(control, &client);
  const LONG style = GetWindowLongW(control, GWL_STYLE);
  const UINT dpi = GetDpiForWindow(control);
  const std::wstring kind = ClassOf(control);
  if (kind == L"Static") {
    const LONG type = style & SS_TYPEMASK;
    if (type == SS_ICON || type == SS_BITMAP) return std::nullopt;
    return client.right;
  }
  if (kind != L"Button") return std::nullopt;
  const LONG type = style & BS_TYPEMASK;
  if (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON) {
    // The raised frame on either side, and a pixel between it and the text.
    return client.right - 2 * (GetSystemMetricsForDpi(SM_CXEDGE, dpi) + 1);
  }
  // A check box draws its square first, then its text half a digit's width after it.
  return client.right - GetSystemMetricsForDpi(SM_CXMENUCHECK, dpi) - TextWidth(control, L"0") / 2;
}

// Whether the windows of `a` and `b` share a pixel on the screen.
bool Overlap(HWND a, HWND b) {
  RECT areaA{};
  RECT areaB{};
  RECT common{};
  GetWindowRect(a, &areaA);
  GetWindowRect(b, &areaB);
  return IntersectRect(&common, &areaA, &areaB) != FALSE;
}

// Fails for each text of `dialog` that is wider than the room its control gives it, or whose
// control overlaps another, which would paint over part of it.
void ExpectTextsShowWhole(HWND dialog) {
  int measured = 0;
  for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    const std::wstring text = WindowText(child);
    const std::optional<int> room = TextRoom(child);
    if (text.empty() || !room) continue;
    ++measured;
    const int width = TextWidth(child, text);
    EXPECT_LE(width, *room) << "\"" << Utf8(text) << "\" needs " << width << " pixels, has "
                            << *room << " at " << GetDpiForWindow(child) << " DPI";
    for (HWND other = GetWindow(dialog, GW_CHILD); other != nullptr;
         other = GetWindow(other, GW_HWNDNEXT)) {
      EXPECT_FALSE(other != child && IsWindowVisible(other) && Overlap(child, other))
          << "\"" << Utf8(text) << "\" overlaps control " << GetDlgCtrlID(other) << " \""
          << Utf8(WindowText(other)) << "\"";
    }
  }
  EXPECT_GT(measured, 0) << "no text was measured";
}

TEST(TextFit, MainDialogShowsEveryTextWhole) {
  test::TempDir folder;
  App app(folder.path());
  ExpectTextsShowWhole(app.dialog());
}

TEST(TextFit, AboutBoxShowsEveryTextWhole) {
  test::TempDir folder;
  App app(folder.path());
  app.Command(IDM_VERSION);
  const auto about = app.WaitForBox(L"バージョン情報 Varnowel");
  ASSERT_TRUE(about);
  ExpectTextsShowWhole(about->window);
}

}  // namespace
}  // namespace varnowel::uitest
