// The compose command: the dialog's layers into "fwrite.bmp" in the current directory.
#include "dialog_texts.h"
#include "layer_commands.h"
#include "layer_gathering.h"
#include "message_box.h"
#include "win32_host.h"

INT_PTR ComposeCommand(HWND dialog, varnowel::CompositeJob& job) {
  if (!GatherLayers(dialog, job, texts::kComposeFileMissing)) return -1;
  // Each enabled layer's file is opened once, here, and read by the run.
  const varnowel::JobSurvey survey = varnowel::SurveyJob(job);
  if (!CheckLayerFormats(dialog, job, survey)) return TRUE;
  Win32Host host;
  std::int32_t width = 0;
  std::int32_t height = 0;
  if (varnowel::ReadLayerGeometry(job, survey, width, height, host) == -1) return TRUE;
  const varnowel::Target result{varnowel::TargetKind::Result, {}};
  // After a failed run the engine's own message is the only one.
  if (varnowel::RunComposition(width, height, job, survey, result, host).ok()) {
    ShowDialogMessage(dialog, texts::kComposeFinished);
  }
  return TRUE;
}
