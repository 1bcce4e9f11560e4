// The line of progress a long run shows on standard error when that is a terminal.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "varnowel/geometry.h"

namespace varnowel::cli {

// Whether standard error is a terminal (a console on Windows), where a line can be redrawn.
bool ErrorIsTerminal();

// One line on standard error for a run of a picture of `size`: drawn once the run has lasted
// a second, redrawn in place a few times a second with the share done and the bytes written,
// and cleared by End. Nothing at all where `shown` is false.
class ProgressLine {
 public:
  ProgressLine(bool shown, Geometry size);
  ~ProgressLine();
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // What the run tells of its rows; from the run's threads.
  void Told(std::uint64_t rowsDone, std::uint64_t rows);
  // Stops the redrawing and clears the line, leaving the cursor where the line began.
  void End();

 private:
  void Redraw();
  void Draw(const std::string& text);

  Geometry size_;
  std::atomic<std::uint64_t> rowsDone_{0};
  std::mutex mutex_;
  std::condition_variable ended_;
  bool ending_ = false;
  std::size_t drawn_ = 0;  // characters of the line on the terminal
  std::thread drawer_;
};

}  // namespace varnowel::cli
