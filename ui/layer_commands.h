// The two commands that compose the layers: the result file, and the preview in the dialog.
// Each prepares its run on the dialog's thread and leaves the run itself to a thread of its own;
// while one runs, both are refused.
#pragma once

#include <windows.h>

#include "live_preview_pane.h"
#include "run_pane.h"
#include "varnowel/composite_job.h"

// Composes the dialog's layers into "fwrite.bmp" in the current directory and reports
// completion once the run has ended. Returns -1 after a missing-file message, else TRUE.
INT_PTR ComposeCommand(HWND dialog, varnowel::CompositeJob& job, RunPane& runs, LivePane& live);

// Composes the dialog's layers into a temporary file, shows it in the preview picture and
// deletes the file; once shown, the preview follows the controls through `live`. Returns -1
// after a missing-file message, else TRUE.
INT_PTR PreviewCommand(HWND dialog, varnowel::CompositeJob& job, RunPane& runs, LivePane& live);
