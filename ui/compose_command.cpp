// The compose command: the dialog's layers into "fwrite.bmp" in the current directory.
#include "dialog_texts.h"
#include "layer_commands.h"
#include "message_box.h"
#include "run_preparation.h"
#include "win32_host.h"

INT_PTR ComposeCommand(HWND dialog, varnowel::CompositeJob& job) {
  const RunPreparation run = PrepareRun(dialog, job);
  if (run.fault != PreparationFault::None) {
    return TellPreparationFault(dialog, run, texts::kComposeFileMissing);
  }
  Win32Host host;
  const varnowel::Target result{varnowel::TargetKind::Result, {}};
  // After a failed run the engine's own message is the only one.
  if (varnowel::RunComposition(run.size.width, run.size.height, job, run.survey, result, host)
          .ok()) {
    ShowDialogMessage(dialog, texts::kComposeFinished);
  }
  return TRUE;
}
