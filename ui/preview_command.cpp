// The preview command: the dialog's layers composed into a temporary file and shown in the
// dialog's picture control, fitted into the free area below the rows where it is larger.
#include <optional>
#include <string>

#include "dialog_texts.h"
#include "layer_commands.h"
#include "preview_picture.h"
#include "run_preparation.h"
#include "varnowel/messages.h"
#include "varnowel/preview/preview.h"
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

// Shows the composed `file` fitted into the preview area: each shown pixel the rounded mean of
// the pixels under it, as the live preview shows the same layers once they rest. A file that
// cannot be read back shows as a picture without pixels does: an empty control.
void ShowComposedFile(HWND dialog, const std::string& file, varnowel::Platform& platform) {
  varnowel::PreviewPicture picture;
  varnowel::FitPicture(file, PreviewArea(dialog), platform, picture);
  ShowPreviewPicture(dialog, picture);
}

}  // namespace

INT_PTR PreviewCommand(HWND dialog, CompositeJob& job, LivePane& live) {
  const RunPreparation run = PrepareRun(dialog, job);
  if (run.fault != PreparationFault::None) {
    return TellPreparationFault(dialog, run, texts::kPreviewFileMissing);
  }
  Win32Host host;
  const std::optional<std::string> previewFile = CreatePreviewFile();
  if (!previewFile) {
    host.ShowMessage(varnowel::MessageFor({varnowel::Fault::OutputOpenFailed, {}}));
    return TRUE;
  }
  const varnowel::Target preview{varnowel::TargetKind::Preview, *previewFile};
  if (varnowel::RunComposition(run.size.width, run.size.height, job, run.survey, preview, host)
          .ok()) {
    ShowComposedFile(dialog, *previewFile, host.platform());
    OnPreviewShown(dialog, live);
  }
  DeleteFileA(previewFile->c_str());
  for (std::int32_t& grayscale : job.grayscale) grayscale = 0;
  for (std::int32_t& enabled : job.enabled) enabled = 0;
  return TRUE;
}
