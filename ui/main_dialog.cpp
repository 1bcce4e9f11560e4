// The main dialog's procedure: it routes each message and command to a named handler.
#include "main_dialog.h"

#include "about_dialog.h"
#include "app_instance.h"
#include "dialog_events.h"
#include "dialog_texts.h"
#include "file_chooser.h"
#include "file_drop.h"
#include "layer_commands.h"
#include "layer_rows.h"
#include "live_preview_pane.h"
#include "resource_ids.h"
#include "run_pane.h"
#include "transparency_pair.h"

using varnowel::CompositeJob;
using varnowel::kLayerCount;

namespace {

// What the dialog keeps in its user slot: the process's record, the live preview, and the
// compose or preview run going.
struct DialogState {
  CompositeJob* job;
  LivePane live;
  RunPane runs;
};

DialogState& StateOf(HWND hDlg) {
  return *reinterpret_cast<DialogState*>(GetWindowLongPtrA(hDlg, DWLP_USER));
}

CompositeJob& JobOf(HWND hDlg) { return *StateOf(hDlg).job; }

LivePane& LiveOf(HWND hDlg) { return StateOf(hDlg).live; }

RunPane& RunsOf(HWND hDlg) { return StateOf(hDlg).runs; }

void InitMainDialog(HWND hDlg, LPARAM job) {
  // Kept first: the texts written below already reach the handlers.
  auto* state = new DialogState{reinterpret_cast<CompositeJob*>(job), {}, {}};
  SetWindowLongPtrA(hDlg, DWLP_USER, reinterpret_cast<LONG_PTR>(state));
  for (int layer = 0; layer < kLayerCount; ++layer) {
    SetDlgItemTextA(hDlg, kLayerRows[layer].path, texts::kDefaultLayerPath[layer]);
  }
  // Each text written here reaches OnTransparencyEdit at once and becomes the pair's value.
  for (int layer = 0; layer < kLayerCount; ++layer) {
    SetDlgItemTextA(hDlg, kLayerRows[layer].transparencyEdit, texts::kDefaultTransparency[layer]);
  }
  for (int layer = 0; layer < kLayerCount; ++layer) {
    CheckDlgButton(hDlg, kLayerRows[layer].enable,
                   kLayerRows[layer].enabledAtStart ? BST_CHECKED : BST_UNCHECKED);
  }
  ShowTransparencies(hDlg);
  // Shared: the icon is the module's, never destroyed.
  const HANDLE icon =
      LoadImageA(appInstance, MAKEINTRESOURCEA(IDI_VARNOWEL), IMAGE_ICON, 0, 0, LR_SHARED);
  SendMessageA(hDlg, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
  DragAcceptFiles(hDlg, TRUE);
}

// The commands of the layer rows' controls. The transparency edits and Open buttons run their
// handlers on any notification; the picture follows a text's EN_CHANGE and a box's BN_CLICKED.
INT_PTR OnRowCommand(HWND hDlg, int id, int code) {
  if (const int layer = LayerWith(&LayerRow::transparencyEdit, id); layer >= 0) {
    OnTransparencyEdit(hDlg, layer);
    if (code == EN_CHANGE) OnControlsChanged(hDlg, LiveOf(hDlg));
    return TRUE;
  }
  if (const int layer = LayerWith(&LayerRow::open, id); layer >= 0) {
    if (BrowseLayerFile(hDlg, layer)) OnControlsChanged(hDlg, LiveOf(hDlg));
    return TRUE;
  }
  if (LayerWith(&LayerRow::path, id) >= 0 && code == EN_CHANGE) {
    OnPathTyped(hDlg, LiveOf(hDlg));
    return TRUE;
  }
  const bool checkBox =
      LayerWith(&LayerRow::enable, id) >= 0 || LayerWith(&LayerRow::grayscale, id) >= 0;
  if (checkBox && code == BN_CLICKED) {
    OnControlsChanged(hDlg, LiveOf(hDlg));
    return TRUE;
  }
  return FALSE;
}

// キャンセル, Esc and the close box (Alt+F4 among its ways) stop a run going; with none, they
// end the program.
INT_PTR OnCancel(HWND hDlg) {
  if (!StopRun(RunsOf(hDlg))) EndDialog(hDlg, IDCANCEL);
  return TRUE;
}

// The notification code of the dialog's own commands is not looked at: every notification of
// a listed control, and a menu command alike, runs its handler.
INT_PTR OnCommand(HWND hDlg, int id, int code) {
  switch (id) {
    case IDOK: return ComposeCommand(hDlg, JobOf(hDlg), RunsOf(hDlg), LiveOf(hDlg));
    case IDCANCEL: return OnCancel(hDlg);
    case IDM_VERSION: ShowAboutDialog(hDlg); return TRUE;
    case IDC_PREVIEW: return PreviewCommand(hDlg, JobOf(hDlg), RunsOf(hDlg), LiveOf(hDlg));
  }
  return OnRowCommand(hDlg, id, code);
}

void OnTimer(HWND hDlg, UINT_PTR timer) {
  if (timer == kRunTimer) OnRunTimer(hDlg, RunsOf(hDlg));
  else OnLiveTimer(hDlg, LiveOf(hDlg), timer);
}

// The session ends: the process may be ended as soon as this returns, so the run going (asked
// to stop already by WM_QUERYENDSESSION) is waited for, to leave the target as it was.
void OnEndSession(HWND hDlg, bool ending) {
  if (ending) EndRun(RunsOf(hDlg));
}

void OnDropFiles(HWND hDlg, HDROP drop) {
  if (OnFilesDropped(hDlg, drop)) OnControlsChanged(hDlg, LiveOf(hDlg));
}

}  // namespace

INT_PTR CALLBACK MainDlgProc(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      InitMainDialog(hDlg, lParam);
      return TRUE;  // the focus goes to the first tab stop, the compose button
    case WM_COMMAND:
      return OnCommand(hDlg, LOWORD(wParam), HIWORD(wParam));
    case WM_HSCROLL:
      // The bar writes its edit, whose EN_CHANGE recomposes the live preview.
      OnTransparencyScroll(hDlg, LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
      return TRUE;
    case WM_DROPFILES:
      OnDropFiles(hDlg, reinterpret_cast<HDROP>(wParam));
      return TRUE;
    case WM_TIMER:
      OnTimer(hDlg, wParam);
      return TRUE;
    case kLivePreviewReady:
      OnLivePreviewReady(hDlg, LiveOf(hDlg));
      return TRUE;
    case kRunTakesControl:
      OnRunTakesControl(hDlg, RunsOf(hDlg), wParam);
      return TRUE;
    case kRunEnded:
      OnRunEnded(hDlg, RunsOf(hDlg), LiveOf(hDlg));
      return TRUE;
    case WM_QUERYENDSESSION:
      // Answered at once, as Windows asks; the run is stopped now, whatever the others answer.
      StopRun(RunsOf(hDlg));
      return FALSE;  // the platform's answer follows: the session may end
    case WM_ENDSESSION:
      OnEndSession(hDlg, wParam != FALSE);
      return FALSE;  // the platform's own handling follows
    case WM_DESTROY:
      EndRun(RunsOf(hDlg));
      EndLivePreview(LiveOf(hDlg));
      return FALSE;  // the platform's own handling follows
    case WM_NCDESTROY:
      // The last message: the controls' farewell notifications have come and gone.
      delete &StateOf(hDlg);
      SetWindowLongPtrA(hDlg, DWLP_USER, 0);
      return FALSE;
    default:
      return FALSE;
  }
}
