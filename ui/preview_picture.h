// The main dialog's preview area: the picture control, which takes the size of its picture, and
// the line that stands in its place when a row cannot be used.
#pragma once

#include <windows.h>

#include <string>

#include "varnowel/preview/preview.h"

// The largest size the preview may take, in pixels: from the picture control's upper-left
// corner to the right edge of the Cancel button (the dialog's right margin) and down to just
// above the compose and Cancel buttons. Taken from the laid-out template, so it follows the
// dialog font and the display's DPI.
varnowel::Geometry PreviewArea(HWND dialog);

// Shows `picture` in the picture control and hides the line. A picture without pixels leaves the
// control empty. The bitmap replaced is freed.
void ShowPreviewPicture(HWND dialog, const varnowel::PreviewPicture& picture);

// Shows `line` in place of the picture, whose bitmap is freed.
void ShowPreviewLine(HWND dialog, const std::wstring& line);
