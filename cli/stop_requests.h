// Requests from outside to stop a run: SIGINT, SIGTERM and SIGHUP on POSIX systems; Ctrl+C,
// Ctrl+Break and a closed console window on Windows.
#pragma once

#include <atomic>

namespace varnowel::cli {

// From now on, each request sets `stop` (which must outlive the process's run) and does
// nothing else; the run sees it and ends stopped, its new file removed. A signal this process
// was started to ignore (nohup, a background job) stays ignored. Called once, before the run.
void TakeStopRequests(std::atomic<bool>& stop);

// Ends the process as a stop request asks, once the run has ended stopped: on POSIX systems
// by the first signal that came, as if it had not been caught, so that the parent sees that
// signal (a shell shows status 128 + its number); on Windows with STATUS_CONTROL_C_EXIT, the
// status of a console program that Ctrl+C ends.
[[noreturn]] void EndStopped();

}  // namespace varnowel::cli
