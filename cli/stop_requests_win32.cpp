// Requests to stop a run on Windows: Ctrl+C, Ctrl+Break and the console window closed, each
// setting the run's stop flag.
#include <windows.h>

#include "stop_requests.h"

namespace varnowel::cli {

namespace {

std::atomic<bool>* stopFlag = nullptr;

// Called on a thread of its own that the system starts for each event.
BOOL WINAPI OnConsoleEvent(DWORD event) {
  stopFlag->store(true);
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) return TRUE;
  // A closed console (or the end of the session) ends the process as soon as this returns,
  // or after about 5 seconds: the handler waits instead, while the run stops and removes its
  // new file; the process then ends from its main thread, this one with it.
  Sleep(INFINITE);
  return TRUE;
}

}  // namespace

void TakeStopRequests(std::atomic<bool>& stop) {
  stopFlag = &stop;
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

void EndStopped() {
  // The console's own handler ends a program with this status on Ctrl+C, Ctrl+Break and close.
  ExitProcess(STATUS_CONTROL_C_EXIT);
}

}  // namespace varnowel::cli
