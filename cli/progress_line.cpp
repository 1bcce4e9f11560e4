// The line of progress a long run shows on standard error when that is a terminal.
#include "progress_line.h"

#include <chrono>
#include <cstdio>

#include "texts.h"
#include "varnowel/layers/bmp_layout.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace varnowel::cli {

namespace {

constexpr auto kQuietStart = std::chrono::seconds(1);
constexpr auto kRedrawEvery = std::chrono::milliseconds(250);

}  // namespace

bool ErrorIsTerminal() {
#ifdef _WIN32
  // Only a console has a mode; _isatty would also take NUL, a character device, for one.
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
#else
  return isatty(STDERR_FILENO) == 1;
#endif
}

ProgressLine::ProgressLine(bool shown, Geometry size) : size_(size) {
  if (shown) drawer_ = std::thread([this] { Redraw(); });
}

ProgressLine::~ProgressLine() { End(); }

void ProgressLine::Told(std::uint64_t rowsDone, std::uint64_t) {
  rowsDone_.store(rowsDone, std::memory_order_relaxed);
}

void ProgressLine::End() {
  {
    const std::lock_guard lock(mutex_);
    ending_ = true;
  }
  ended_.notify_all();
  if (drawer_.joinable()) drawer_.join();
}

void ProgressLine::Redraw() {
  const std::uint64_t rows = std::uint64_t(size_.height);
  const std::uint64_t total = bmp::FileSize(size_.width, size_.height);
  std::unique_lock lock(mutex_);
  auto next = std::chrono::steady_clock::now() + kQuietStart;
  while (!ended_.wait_until(lock, next, [&] { return ending_; })) {
    const std::uint64_t done = rowsDone_.load(std::memory_order_relaxed);
    Draw(ProgressText(done, rows, bmp::FileSize(size_.width, std::int32_t(done)), total));
    next += kRedrawEvery;
  }
  if (drawn_ > 0) Draw("");
}

// Over the line drawn before, the rest of it blanked; the cursor back at its start after an
// empty text, so that what is printed next starts on a clean line.
void ProgressLine::Draw(const std::string& text) {
  std::string line = "\r" + text;
  if (drawn_ > text.size()) line.append(drawn_ - text.size(), ' ');
  if (text.empty()) line += '\r';
  drawn_ = text.size();
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace varnowel::cli
