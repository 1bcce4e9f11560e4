// The main dialog's own window messages and timers, each number given once.
#pragma once

#include <windows.h>

// Posted to the dialog by the live preview's thread each time a newer result can be taken.
inline constexpr UINT kLivePreviewReady = WM_APP + 1;
// Posted to the dialog by a compose or preview run once it has ended.
inline constexpr UINT kRunEnded = WM_APP + 2;
// Posted by the dialog to itself while a run takes its controls, one at a time (wParam: which).
inline constexpr UINT kRunTakesControl = WM_APP + 3;

// The dialog's timers (WM_TIMER's id): the live preview's pause after typing and rest after a
// change, and the run's check on its progress.
enum DialogTimer : UINT_PTR { kTypingTimer = 1, kRestTimer, kRunTimer };
