// The preview command: the dialog's layers composed into a temporary file and shown in the
// dialog's picture control, fitted into the free area below the rows where it is larger.
#include <optional>
#include <string>

#include "dialog_texts.h"
#include "layer_commands.h"
#include "preview_picture.h"
#include "run_preparation.h"
#include "varnowel/messages.h"
#include "win32_host.h"

using varnowel::CompositeJob;

namespace {

// A new, empty, uniquely named file in the user's temporary folder, or nothing.
std::optional<std::string> CreatePreviewFile() {
  char folder[MAX_PATH + 1];
  const DWORD length = GetTempPathA(sizeof folder, folder);
  if (length == 0 || length > MAX_PATH) return std::nullopt;
  char path[MAX_PATH];
  if (GetTempFileNameA(folder, "vnw", 0, path) == 0) return std::nullopt;
  return std::string(path);
}

// Once the run has ended (its file deleted): a composed picture shows, each shown pixel the
// rounded mean of the pixels under it, as the live preview shows the same layers once they
// rest; a result that cannot be read back shows as an empty control. Whatever the outcome, the
// record's rows are then off and not gray.
void EndPreview(HWND dialog, CompositeJob& job, LivePane& live, const RunOutcome& outcome) {
  if (outcome.status.ok()) {
    ShowPreviewPicture(dialog, outcome.picture);
    OnPreviewShown(dialog, live);
  }
  for (std::int32_t& grayscale : job.grayscale) grayscale = 0;
  for (std::int32_t& enabled : job.enabled) enabled = 0;
}

}  // namespace

INT_PTR PreviewCommand(HWND dialog, CompositeJob& job, RunPane& runs, LivePane& live) {
  if (RunGoing(runs)) return TRUE;
  RunPreparation run = PrepareRun(dialog, job);
  if (run.fault != PreparationFault::None) {
    return TellPreparationFault(dialog, run, texts::kPreviewFileMissing);
  }
  const std::optional<std::string> previewFile = CreatePreviewFile();
  if (!previewFile) {
    Win32Host().ShowMessage(varnowel::MessageFor({varnowel::Fault::OutputOpenFailed, {}}));
    return TRUE;
  }
  const varnowel::Target target{varnowel::TargetKind::Preview, *previewFile};
  RunOrder order{job, std::move(run.survey), run.size, target, PreviewArea(dialog)};
  StartRun(dialog, runs, live, std::move(order),
           [dialog, &job, &live](const RunOutcome& outcome) {
             EndPreview(dialog, job, live, outcome);
           });
  return TRUE;
}
