// A compose or preview run on a thread of its own, beside the dialog: the engine's run of the
// record and, for a preview, its result read back and fitted into the preview area.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <optional>

#include "varnowel/composite_job.h"
#include "varnowel/preview/preview.h"

// A run ready to go: the record's enabled layers, read through the files its preparation
// surveyed, composed at `size` into `target`.
struct RunOrder {
  varnowel::CompositeJob& job;  // the dialog's record, left to the run until it has ended
  varnowel::JobSurvey survey;
  varnowel::Geometry size;
  varnowel::Target target;
  // For a preview: the result read back and fitted into this area, then its file deleted.
  std::optional<varnowel::Geometry> fitInto;
};

// What a run came to, to be told on the dialog's thread.
struct RunOutcome {
  varnowel::Status status;                   // Fault::Stopped when it was stopped
  std::optional<varnowel::Message> message;  // the engine's message, not shown yet
  varnowel::PreviewPicture picture;          // a preview's, fitted
};

// The bar's steps: a run's progress is told in thousandths of its rows.
inline constexpr int kProgressSteps = 1000;

class CommandRun {
 public:
  // Starts `order` on a thread of its own; posts kRunEnded to `dialog` once it has ended.
  CommandRun(HWND dialog, RunOrder order);
  // Waits for the run's thread to end.
  ~CommandRun();
  CommandRun(const CommandRun&) = delete;
  CommandRun& operator=(const CommandRun&) = delete;

  // Asks the run to stop before its next band; it then leaves the target as it was.
  void Stop() { stop_ = true; }
  // Whether the run's thread has ended within `milliseconds`.
  bool WaitEnded(DWORD milliseconds) const;
  // The share of the picture's rows written so far, 0 to kProgressSteps.
  int Progress() const;
  // What the run came to; read once it has ended.
  RunOutcome& Outcome() { return outcome_; }

 private:
  static DWORD WINAPI Work(void* run);
  void Compose();

  HWND dialog_;
  RunOrder order_;
  std::atomic<bool> stop_{false};
  std::atomic<std::uint64_t> rowsDone_{0};
  std::atomic<std::uint64_t> rows_{0};
  RunOutcome outcome_;
  HANDLE thread_ = nullptr;
};
