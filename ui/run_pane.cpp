// The dialog's compose and preview runs, beside the dialog, with their progress bar.
#include "run_pane.h"

#include <commctrl.h>
#include <shellapi.h>

#include <iterator>

#include "dialog_events.h"
#include "layer_rows.h"
#include "resource_ids.h"
#include "win32_host.h"

namespace {

// A run lasting longer than this shows its bar; the bar then follows it at this step.
constexpr UINT kBarAfterMs = 500;
constexpr UINT kBarStepMs = 100;
// How long the program's end waits for a stopped run: the time Windows gives a program to end
// at shutdown before it offers to end it by force.
constexpr DWORD kStopWaitMs = 5000;

// The buttons a run disables besides the rows': the commands that would start another.
constexpr int kCommandButtons[] = {IDOK, IDC_PREVIEW};
constexpr std::size_t kTakenCount =
    std::size(kCommandButtons) + std::size(kLayerRows) * std::size(kRowControls);

// The `index`th control that a run takes: the buttons that would start a command, then the
// rows' controls, row by row.
int TakenControl(std::size_t index) {
  if (index < std::size(kCommandButtons)) return kCommandButtons[index];
  index -= std::size(kCommandButtons);
  return kLayerRows[index / std::size(kRowControls)].*kRowControls[index % std::size(kRowControls)];
}

// Shows the bar and begins to disable the controls, kRunTakesControl disabling the first.
void TakeControls(HWND dialog, RunPane& pane) {
  const HWND cancel = GetDlgItem(dialog, IDCANCEL);
  pane.focusBefore = GetFocus();
  // A control that is disabled keeps the focus, and the keys then reach nothing that can use
  // them: キャンセル takes it (WM_NEXTDLGCTL, so that the default button follows).
  if (IsChild(dialog, pane.focusBefore) && pane.focusBefore != cancel) {
    SendMessageA(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(cancel), TRUE);
  }
  // A file dropped on a disabled row would still fill it.
  DragAcceptFiles(dialog, FALSE);
  const HWND bar = GetDlgItem(dialog, IDC_RUN_PROGRESS);
  SendMessageA(bar, PBM_SETRANGE32, 0, kProgressSteps);
  SendMessageA(bar, PBM_SETPOS, 0, 0);
  // Above the picture, whose WS_CLIPSIBLINGS keeps it from painting over the bar.
  SetWindowPos(bar, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
  pane.controlsTaken = true;
  PostMessageA(dialog, kRunTakesControl, 0, 0);
}

void GiveControlsBack(HWND dialog, RunPane& pane) {
  KillTimer(dialog, kRunTimer);
  if (!pane.controlsTaken) return;
  pane.controlsTaken = false;
  ShowWindow(GetDlgItem(dialog, IDC_RUN_PROGRESS), SW_HIDE);
  for (std::size_t index = 0; index < kTakenCount; ++index) {
    EnableWindow(GetDlgItem(dialog, TakenControl(index)), TRUE);
  }
  DragAcceptFiles(dialog, TRUE);
  // Unless the focus has left キャンセル since, it goes back where it was.
  if (IsChild(dialog, pane.focusBefore) && GetFocus() == GetDlgItem(dialog, IDCANCEL)) {
    SendMessageA(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(pane.focusBefore), TRUE);
  }
}

}  // namespace

bool RunGoing(const RunPane& pane) { return pane.run != nullptr; }

void StartRun(HWND dialog, RunPane& pane, LivePane& live, RunOrder order, RunEnding ending) {
  HoldLivePreview(live);
  pane.ending = std::move(ending);
  pane.run = std::make_unique<CommandRun>(dialog, std::move(order));
  SetTimer(dialog, kRunTimer, kBarAfterMs, nullptr);
}

bool StopRun(RunPane& pane) {
  if (!pane.run) return false;
  pane.run->Stop();
  return true;
}

void OnRunTimer(HWND dialog, RunPane& pane) {
  if (!pane.run) {
    KillTimer(dialog, kRunTimer);
    return;
  }
  if (!pane.controlsTaken) {
    TakeControls(dialog, pane);
    SetTimer(dialog, kRunTimer, kBarStepMs, nullptr);
  }
  SendDlgItemMessageA(dialog, IDC_RUN_PROGRESS, PBM_SETPOS, WPARAM(pane.run->Progress()), 0);
}

void OnRunTakesControl(HWND dialog, RunPane& pane, std::size_t index) {
  // The run has ended meanwhile, or every control is taken.
  if (!pane.controlsTaken || index >= kTakenCount) return;
  EnableWindow(GetDlgItem(dialog, TakenControl(index)), FALSE);
  PostMessageA(dialog, kRunTakesControl, index + 1, 0);
}

void OnRunEnded(HWND dialog, RunPane& pane, LivePane& live) {
  // None when the program's end has left a run that did not stop in time.
  if (!pane.run) return;
  const RunOutcome outcome = std::move(pane.run->Outcome());
  pane.run.reset();
  const RunEnding ending = std::move(pane.ending);
  GiveControlsBack(dialog, pane);
  if (outcome.message) Win32Host().ShowMessage(*outcome.message);
  ending(outcome);
  ResumeLivePreview(dialog, live);
}

void EndRun(RunPane& pane) {
  if (!StopRun(pane) || pane.run->WaitEnded(kStopWaitMs)) return;
  // Left running with all it uses: the process ends in a moment, and its threads with it.
  static_cast<void>(pane.run.release());
}
