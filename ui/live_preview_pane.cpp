// The live preview of the main dialog: changes of the controls composed on the engine's thread.
#include "live_preview_pane.h"

#include <cstring>
#include <string>
#include <vector>

#include "dialog_events.h"
#include "dialog_texts.h"
#include "preview_picture.h"
#include "run_preparation.h"
#include "varnowel/messages.h"
#include "win32_text.h"

using varnowel::CompositeJob;
using varnowel::kLayerCount;

namespace {

// The pane's timers, each restarted at every change: a path typed is composed once typing
// pauses; every pixel is composed once the controls rest.
constexpr UINT kTypingPauseMs = 300;
constexpr UINT kRestMs = 500;

// One bit for each row that is on in `rows`.
std::uint32_t RowsOn(const CompositeJob& rows) {
  std::uint32_t bits = 0;
  for (int row = 0; row < kLayerCount; ++row) {
    if (rows.enabled[row] == 1) bits |= 1u << row;
  }
  return bits;
}

// The tag of the change after `previous`, with the rows that are on.
std::uint32_t NextTag(std::uint32_t previous, std::uint32_t rowsOn) {
  return ((previous >> kLayerCount) + 1) << kLayerCount | rowsOn;
}

// The row of the `layer`th layer composed (the first is 0) under `tag`.
int RowOfLayer(std::uint32_t tag, std::size_t layer) {
  for (int row = 0; row < kLayerCount; ++row) {
    if ((tag >> row & 1u) == 0) continue;
    if (layer == 0) return row;
    --layer;
  }
  return kLayerCount - 1;  // not reached: the engine names one of the layers it was given
}

// The enabled rows of `rows`, in order, as the engine composes them.
std::vector<varnowel::LayerSource> LayersOf(const CompositeJob& rows) {
  std::vector<varnowel::LayerSource> layers;
  for (int row = 0; row < kLayerCount; ++row) {
    if (rows.enabled[row] != 1) continue;
    const char* path = rows.layerPath[row];
    layers.push_back({std::string(path, strnlen(path, varnowel::kTextSize)),
                      rows.transparency[row], rows.grayscale[row] == 1});
  }
  return layers;
}

// texts::kRowFaultLine for `row` and the engine's `reason`, its path put in.
std::wstring RowFaultLine(int row, const varnowel::Message& reason) {
  std::wstring line = WideFromUtf8(texts::kRowFaultLine);
  line.replace(line.find(L"%d"), 2, std::to_wstring(row + 1));
  line.replace(line.find(L"%s"), 2, FormatWithPath(reason.text, reason.path));
  return line;
}

void StopTimers(HWND dialog) {
  KillTimer(dialog, kTypingTimer);
  KillTimer(dialog, kRestTimer);
}

}  // namespace

void OnPreviewShown(HWND dialog, LivePane& pane) {
  StopTimers(dialog);
  pane.tag = NextTag(pane.tag, 0);
  if (pane.preview) return;
  // The preview's thread never waits on the dialog: it only posts.
  pane.preview = std::make_unique<varnowel::LivePreview>(
      PreviewArea(dialog), pane.platform,
      [dialog] { PostMessageA(dialog, kLivePreviewReady, 0, 0); });
}

void OnControlsChanged(HWND dialog, LivePane& pane) {
  if (!pane.preview) return;
  StopTimers(dialog);
  // Even the preparation's reading of the headers waits: the run may be about to replace a
  // layer file, which Windows refuses while it is open.
  if (pane.held) {
    pane.changedWhileHeld = true;
    return;
  }
  // The rows are read into a record of the pane's own: the dialog's is the commands'.
  CompositeJob rows{};
  const RunPreparation run = PrepareRun(dialog, rows);
  pane.tag = NextTag(pane.tag, RowsOn(rows));
  if (run.fault != PreparationFault::None) {
    ShowPreviewLine(dialog, RowFaultLine(run.row, run.reason));
    return;
  }
  pane.preview->Show(LayersOf(rows), pane.tag);
  SetTimer(dialog, kRestTimer, kRestMs, nullptr);
}

void OnPathTyped(HWND dialog, LivePane& pane) {
  if (!pane.preview) return;
  KillTimer(dialog, kRestTimer);
  SetTimer(dialog, kTypingTimer, kTypingPauseMs, nullptr);
}

void OnLiveTimer(HWND dialog, LivePane& pane, UINT_PTR timer) {
  KillTimer(dialog, timer);
  if (timer == kTypingTimer) OnControlsChanged(dialog, pane);
  if (timer == kRestTimer && pane.preview) pane.preview->Refine();
}

void OnLivePreviewReady(HWND dialog, LivePane& pane) {
  if (!pane.preview) return;
  const std::optional<varnowel::LivePreview::Result> result = pane.preview->Take();
  // A result of settings changed since is dropped: the newer one is on its way, or a line shows.
  if (!result || result->tag != pane.tag) return;
  if (result->outcome.status.ok()) {
    ShowPreviewPicture(dialog, result->picture);
    return;
  }
  ShowPreviewLine(dialog, RowFaultLine(RowOfLayer(result->tag, result->outcome.culprit),
                                       varnowel::MessageFor(result->outcome.status)));
}

void HoldLivePreview(LivePane& pane) {
  pane.held = true;
  if (pane.preview) pane.preview->Hold();
}

void ResumeLivePreview(HWND dialog, LivePane& pane) {
  pane.held = false;
  if (pane.preview) pane.preview->Resume();
  if (!pane.changedWhileHeld) return;
  pane.changedWhileHeld = false;
  OnControlsChanged(dialog, pane);
}

void EndLivePreview(LivePane& pane) { pane.preview.reset(); }
