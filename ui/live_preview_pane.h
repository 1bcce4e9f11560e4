// The live preview of the main dialog: once a preview has shown, the picture follows the rows'
// controls with no button pressed, composed on the engine's own thread; the dialog never waits.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>

#include "native_platform.h"
#include "varnowel/preview/live_preview.h"

// The dialog's live preview: nothing until the first preview has shown.
struct LivePane {
  varnowel::NativePlatform platform;  // the preview's, used on its own thread
  std::unique_ptr<varnowel::LivePreview> preview;
  // The latest change's tag: its number, above one bit for each row that was on.
  std::uint32_t tag = 0;
  bool held = false;              // a compose or preview run has the layer files
  bool changedWhileHeld = false;  // the controls changed meanwhile
};

// After the preview command has shown its picture: the first time, starts following the
// controls; later, drops the results still under way, which the command's picture replaces.
void OnPreviewShown(HWND dialog, LivePane& pane);

// A check box or transparency changed, or a path was chosen or dropped: recomposes at once.
void OnControlsChanged(HWND dialog, LivePane& pane);

// A path edit's text changed: recomposes once the typing pauses.
void OnPathTyped(HWND dialog, LivePane& pane);

// One of the pane's timers went off (WM_TIMER's id).
void OnLiveTimer(HWND dialog, LivePane& pane, UINT_PTR timer);

// Shows the newest result of the latest change: its picture, or the line naming the row that
// cannot be used.
void OnLivePreviewReady(HWND dialog, LivePane& pane);

// A compose or preview run takes the layer files: the preview's work waits, abandoning what is
// under way, and changes of the controls wait to be composed. Returns once the preview's thread
// holds no layer file.
void HoldLivePreview(LivePane& pane);

// The run has ended: the work held goes on, and the controls changed meanwhile are composed.
void ResumeLivePreview(HWND dialog, LivePane& pane);

// Ends the preview's thread, abandoning a composition under way; the pane follows nothing more.
void EndLivePreview(LivePane& pane);
