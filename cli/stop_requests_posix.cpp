// Requests to stop a run on POSIX systems: SIGINT, SIGTERM and SIGHUP, each setting the run's
// stop flag and nothing else.
#include <signal.h>
#include <unistd.h>

#include <csignal>

#include "stop_requests.h"

namespace varnowel::cli {

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

// What the handler may touch: lock-free atomics only.
static_assert(std::atomic<bool>::is_always_lock_free);
static_assert(std::atomic<int>::is_always_lock_free);
std::atomic<bool>* stopFlag = nullptr;
std::atomic<int> firstSignal = 0;

// Only sets the flag, which is all a handler may safely do while the run's threads go on. A
// second signal finds the run already stopping, which takes at most one band. Signals may be
// handled on two threads at once (both sent while the process was held, say): the one that
// claims the place first is the first, and the other leaves it.
extern "C" void OnStopSignal(int signal) {
  int none = 0;
  firstSignal.compare_exchange_strong(none, signal);
  stopFlag->store(true, std::memory_order_relaxed);
}

}  // namespace

void TakeStopRequests(std::atomic<bool>& stop) {
  stopFlag = &stop;
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  // The three are held back while one is handled on this thread.
  sigemptyset(&action.sa_mask);
  for (const int signal : kStopSignals) sigaddset(&action.sa_mask, signal);
  // No SA_RESTART: a wait for a pipe that no one reads yet, opened as the output, ends with
  // the signal (EINTR) instead of going on waiting.
  action.sa_flags = 0;
  for (const int signal : kStopSignals) {
    struct sigaction before {};
    if (sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    sigaction(signal, &action, nullptr);
  }
}

void EndStopped() {
  const int signal = firstSignal;
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal, &fallback, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(signal);
  _exit(128 + signal);  // not reached: the signal ends the process
}

}  // namespace varnowel::cli
