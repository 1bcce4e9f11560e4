// What every run of the dialog does first: the rows read into a record and the layers checked.
#include "run_preparation.h"

#include <cstring>
#include <string>

#include "layer_rows.h"
#include "message_box.h"
#include "native_platform.h"
#include "transparency_pair.h"
#include "varnowel/messages.h"
#include "win32_host.h"
#include "win32_text.h"

using varnowel::CompositeJob;
using varnowel::Fault;
using varnowel::kLayerCount;
using varnowel::kTextSize;

namespace {

RunPreparation Stopped(PreparationFault fault, int row, const varnowel::Message& reason) {
  RunPreparation run;
  run.fault = fault;
  run.row = row;
  run.reason = reason;
  return run;
}

bool IsChecked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }

// Copies the rows; stops at the first enabled one whose file is missing. A path is taken whole
// or not at all: one that does not fit the record is reported rather than cut into the name of
// another file.
RunPreparation GatherRows(HWND dialog, CompositeJob& job) {
  for (int layer = 0; layer < kLayerCount; ++layer) {
    const LayerRow& row = kLayerRows[layer];
    job.enabled[layer] = IsChecked(dialog, row.enable) ? 1 : 0;
    if (job.enabled[layer] == 0) continue;
    const std::string path = WindowText(GetDlgItem(dialog, row.path));
    const bool fits = path.size() < std::size_t(kTextSize);
    std::memcpy(job.layerPath[layer], fits ? path.c_str() : "", fits ? path.size() + 1 : 1);
    job.transparency[layer] = ReadTransparency(dialog, layer);
    job.grayscale[layer] = IsChecked(dialog, row.grayscale) ? 1 : 0;
    if (!fits || GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
      return Stopped(PreparationFault::FileMissing, layer,
                     varnowel::MessageFor({Fault::LayerNotFound, path}));
    }
  }
  return {};
}

// Writes the stored bit count of every enabled layer, as surveyed, into bitDepth: 24 for a row
// that is off, 0 for a file that does not open (cleared first, so that a depth left from an
// earlier command never passes for this file).
void WriteBitDepths(CompositeJob& job, const varnowel::JobSurvey& survey) {
  for (int layer = 0; layer < kLayerCount; ++layer) {
    job.bitDepth[layer] = job.enabled[layer] == 1 ? survey[layer].bitCount : 24;
  }
}

// What the dialog tells once every file was found, in the order it tells it: a file that does
// not open, then one not supported, then layers whose sizes differ; each looked for in every
// row before the next.
constexpr Fault kPreparationOrder[] = {Fault::LayerNotFound, Fault::LayerUnsupported,
                                       Fault::SizesDiffer};

PreparationFault PreparationFaultOf(Fault fault) {
  switch (fault) {
    case Fault::LayerNotFound: return PreparationFault::LayerOpenFailed;
    case Fault::LayerUnsupported: return PreparationFault::Unsupported;
    default: return PreparationFault::Geometry;
  }
}

}  // namespace

RunPreparation PrepareRun(HWND dialog, CompositeJob& job) {
  if (RunPreparation gathered = GatherRows(dialog, job); gathered.fault != PreparationFault::None)
    return gathered;
  RunPreparation run;
  // Each enabled layer's file is opened once, here, and read by the run. A surveyed photo keeps
  // the platform it was surveyed with, for the scratch file of rows its run makes later: one
  // for the process (it has no state), which outlives every survey.
  static varnowel::NativePlatform platform;
  run.survey = varnowel::SurveyJob(job, platform);
  Win32Host host;
  WriteBitDepths(job, run.survey);
  if (const varnowel::Outcome check = varnowel::CheckJob(job, run.survey, kPreparationOrder);
      !check.status.ok()) {
    return Stopped(PreparationFaultOf(check.status.fault), int(check.culprit),
                   varnowel::MessageFor(check.status));
  }
  // The layers agree now: the geometry check writes their sizes and hands the picture's back
  // without a message.
  varnowel::ReadLayerGeometry(job, run.survey, run.size.width, run.size.height, host);
  return run;
}

INT_PTR TellPreparationFault(HWND dialog, const RunPreparation& run,
                             const DialogText& fileMissing) {
  switch (run.fault) {
    case PreparationFault::None:
      return TRUE;
    case PreparationFault::FileMissing:
      ShowDialogMessage(dialog, fileMissing, run.reason.path);
      return -1;
    case PreparationFault::LayerOpenFailed:
      ShowDialogMessage(dialog, texts::kLayerOpenFailed, run.reason.path);
      return TRUE;
    case PreparationFault::Unsupported:
      ShowDialogMessage(dialog, texts::kLayerUnsupported);
      return TRUE;
    case PreparationFault::Geometry:
      Win32Host().ShowMessage(run.reason);
      return TRUE;
  }
  return TRUE;
}
