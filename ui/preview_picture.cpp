// The main dialog's preview area: the picture control and the line that may stand in its place.
#include "preview_picture.h"

#include <algorithm>
#include <cstring>

#include "resource_ids.h"

namespace {

// Space in dialog units between the preview area and the compose and Cancel buttons below it.
constexpr int kGapAboveButtons = 4;

// A child control's rectangle in the dialog's client coordinates.
RECT ControlRect(HWND dialog, int id) {
  RECT rect{};
  GetWindowRect(GetDlgItem(dialog, id), &rect);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

// A new 24-bit DIB section holding `picture`, whose rows are laid out as a DIB's are (bottom row
// first, padded to 4 bytes); null when it has no pixels or the section cannot be made. The
// caller owns the result.
HBITMAP BitmapOf(const varnowel::PreviewPicture& picture) {
  if (picture.size.width <= 0 || picture.size.height <= 0) return nullptr;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = picture.size.width;
  info.bmiHeader.biHeight = picture.size.height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  const HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bitmap == nullptr) return nullptr;
  std::memcpy(bits, picture.pixels.data(), picture.pixels.size());
  return bitmap;
}

// Gives `bitmap` (null for none) to the picture control, which takes its size, and frees what
// it replaces.
void SetPictureBitmap(HWND dialog, HBITMAP bitmap) {
  const HWND control = GetDlgItem(dialog, IDC_PREVIEW_PICTURE);
  const auto previous = reinterpret_cast<HBITMAP>(
      SendMessageA(control, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap)));
  // Once given an image, the control leaves every bitmap it held to the program.
  if (previous != nullptr) DeleteObject(previous);
  // A version 6 static shows its own copy of a bitmap with alpha and hands that copy back
  // next time; the bitmap given to it is then the program's to free now.
  const auto shown =
      reinterpret_cast<HBITMAP>(SendMessageA(control, STM_GETIMAGE, IMAGE_BITMAP, 0));
  if (bitmap != nullptr && shown != bitmap) DeleteObject(bitmap);
}

// Shows the line with `text`, or hides it emptied; the picture control takes the other state.
void ShowLine(HWND dialog, const wchar_t* text, bool shown) {
  const HWND line = GetDlgItem(dialog, IDC_PREVIEW_LINE);
  SetWindowTextW(line, text);
  ShowWindow(line, shown ? SW_SHOW : SW_HIDE);
  ShowWindow(GetDlgItem(dialog, IDC_PREVIEW_PICTURE), shown ? SW_HIDE : SW_SHOW);
}

}  // namespace

varnowel::Geometry PreviewArea(HWND dialog) {
  const RECT picture = ControlRect(dialog, IDC_PREVIEW_PICTURE);
  const RECT compose = ControlRect(dialog, IDOK);
  const RECT cancel = ControlRect(dialog, IDCANCEL);
  RECT gap{0, 0, 0, kGapAboveButtons};
  MapDialogRect(dialog, &gap);
  const LONG bottom = std::min(compose.top, cancel.top) - gap.bottom;
  return {std::max<LONG>(cancel.right - picture.left, 1), std::max<LONG>(bottom - picture.top, 1)};
}

void ShowPreviewPicture(HWND dialog, const varnowel::PreviewPicture& picture) {
  SetPictureBitmap(dialog, BitmapOf(picture));
  ShowLine(dialog, L"", false);
}

void ShowPreviewLine(HWND dialog, const std::wstring& line) {
  SetPictureBitmap(dialog, nullptr);
  ShowLine(dialog, line.c_str(), true);
}
