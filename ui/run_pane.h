// The dialog's compose and preview runs: one at a time, each on a thread of its own, its
// progress shown in the picture area once it lasts; キャンセル stops it.
#pragma once

#include <windows.h>

#include <cstddef>
#include <functional>
#include <memory>

#include "command_run.h"
#include "live_preview_pane.h"

// Tells what a run came to, on the dialog's thread, once the controls are back.
using RunEnding = std::function<void(const RunOutcome& outcome)>;

struct RunPane {
  std::unique_ptr<CommandRun> run;  // the run going, if any
  RunEnding ending;
  bool controlsTaken = false;  // the bar shows, and the rows and buttons are disabled
  HWND focusBefore = nullptr;  // the control that had the focus before they were taken
};

// Whether a run is going: a second command is then refused.
bool RunGoing(const RunPane& pane);

// Starts `order` beside the dialog, the live preview held until it ends; `ending` then tells
// what it came to.
void StartRun(HWND dialog, RunPane& pane, LivePane& live, RunOrder order, RunEnding ending);

// Asks the run going to stop, without waiting for it. Returns whether a run was going.
bool StopRun(RunPane& pane);

// The run's timer: once the run has lasted half a second its bar shows in the picture area and
// the rows and buttons other than キャンセル are disabled; from then on the bar follows it.
void OnRunTimer(HWND dialog, RunPane& pane);

// Disables the `index`th control that the run takes, then asks for the next: one at a time,
// since each change waits its turn for a processor that the run keeps busy, and the dialog
// answers in between.
void OnRunTakesControl(HWND dialog, RunPane& pane, std::size_t index);

// The run has ended: the bar goes and the controls come back as they were, the engine's
// message shows, then the command tells the rest; the live preview then goes on.
void OnRunEnded(HWND dialog, RunPane& pane, LivePane& live);

// The program is ending: stops the run going and waits for it to leave the target as it was,
// a few seconds at most.
void EndRun(RunPane& pane);
