// What every run of the dialog does first: the rows read into a record, each enabled layer
// found, surveyed and checked. The fault is returned; each caller tells it in its own way.
#pragma once

#include <windows.h>

#include "dialog_texts.h"
#include "varnowel/composite_job.h"
#include "varnowel/host.h"

// Where a preparation stopped, in the order its steps are taken.
enum class PreparationFault {
  None,
  FileMissing,      // an enabled row's file is not there, or its path is too long to hold
  LayerOpenFailed,  // a file that is there does not open
  Unsupported,      // a file that is not a BMP this program reads
  Geometry,         // the engine's geometry check: layers whose sizes differ
};

// A run ready to start, or the fault that stopped its preparation.
struct RunPreparation {
  PreparationFault fault = PreparationFault::None;
  int row = -1;                // the layer row the fault concerns
  varnowel::Message reason;    // the engine's message for the fault, with its path
  varnowel::JobSurvey survey;  // every enabled layer, opened once
  varnowel::Geometry size;     // the layers' common size; 0 x 0 when no row is on
};

// Copies the dialog's rows into `job` in layer order, then surveys the enabled layers and checks
// them: a file missing (looked for row by row, before the next row is read), then in every row
// a file that does not open, then one not supported, then sizes that differ. Writes into `job`
// what the steps taken write: the rows gathered, the bit depths once every file was found, the
// sizes once the layers agree.
RunPreparation PrepareRun(HWND dialog, varnowel::CompositeJob& job);

// Tells a failed preparation as the commands do: `fileMissing` or another of the dialog's own
// messages, owned by the dialog; the engine's geometry message through the engine's host.
// Returns the command's result: -1 after a missing file, else TRUE.
INT_PTR TellPreparationFault(HWND dialog, const RunPreparation& run,
                             const DialogText& fileMissing);
