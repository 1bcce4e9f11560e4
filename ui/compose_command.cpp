// The compose command: the dialog's layers into "fwrite.bmp" in the current directory.
#include "dialog_texts.h"
#include "layer_commands.h"
#include "message_box.h"
#include "run_preparation.h"

INT_PTR ComposeCommand(HWND dialog, varnowel::CompositeJob& job, RunPane& runs, LivePane& live) {
  if (RunGoing(runs)) return TRUE;
  RunPreparation run = PrepareRun(dialog, job);
  if (run.fault != PreparationFault::None) {
    return TellPreparationFault(dialog, run, texts::kComposeFileMissing);
  }
  RunOrder order{job, std::move(run.survey), run.size, {varnowel::TargetKind::Result, {}}, {}};
  // After a failed run the engine's own message is the only one; a stopped run tells nothing.
  StartRun(dialog, runs, live, std::move(order), [dialog](const RunOutcome& outcome) {
    if (outcome.status.ok()) ShowDialogMessage(dialog, texts::kComposeFinished);
  });
  return TRUE;
}
