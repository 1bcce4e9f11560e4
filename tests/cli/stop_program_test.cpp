// varnowel-compose stopped from outside: SIGINT, SIGTERM and SIGHUP (on the Windows build,
// Ctrl+C, which Wine makes of SIGINT) before the first band is written, midway and after the
// last band, each ends the program by that signal (Windows: STATUS_CONTROL_C_EXIT) with
// nothing printed, the old result as it was and no file left beside it. A second signal
// changes nothing; a wait for a pipe's reader ends at the signal; an ignored signal stays
// ignored.
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "bmp_fixture.h"
#include "program_run.h"
#include "program_under_test.h"

namespace varnowel::test {
namespace {

namespace fs = std::filesystem;

// 3000 x 2000 pixels, an 18 MB result: a run long enough to be caught at a point of its way.
constexpr std::int32_t kWidth = 3000;
constexpr std::int32_t kHeight = 2000;
constexpr std::uintmax_t kResultBytes = 54 + 9000ull * 2000;
// How Wine hands a Windows exit status to Linux: its low byte. STATUS_CONTROL_C_EXIT is
// 0xC000013A.
constexpr int kControlCExitUnderWine = 0x3A;
constexpr int kAttempts = 40;

enum class Point { BeforeTheFirstBand, Midway, AfterTheLastBand };

struct StopCase {
  int signal;
  Point point;
};

void PrintTo(const StopCase& c, std::ostream* out) {
  *out << strsignal(c.signal) << " at point " << int(c.point);
}

// The sizes of the new file while a run is at `point`: the headers at most before the first
// band, a third to two thirds of the result midway, all of it after the last band.
struct Sizes {
  std::uintmax_t least;
  std::uintmax_t most;
};

Sizes SizesAt(Point point) {
  switch (point) {
    case Point::BeforeTheFirstBand: return {0, 54};
    case Point::Midway: return {kResultBytes / 3, 2 * kResultBytes / 3};
    case Point::AfterTheLastBand: break;
  }
  return {kResultBytes, kResultBytes};
}

// Whether `child` has ended, without reaping it.
bool Ended(pid_t child) {
  siginfo_t info{};
  return waitid(P_PID, id_t(child), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid != 0;
}

class StopProgramTest : public testing::Test {
 protected:
  void SetUp() override {
    WriteBytes(work_.path() / "layer.bmp", EncodeBmp(Picture(kWidth, kHeight, kRed)));
    WriteBytes(Output(), earlier_);
    namesBefore_ = NamesIn(work_.path());
  }

  fs::path Output() const { return work_.path() / "out.bmp"; }

  pid_t Start(const std::string& output = "out.bmp", const StartOptions& options = {}) {
    std::vector<std::string> command = ProgramCommand();
    command.insert(command.end(), {"-o", output, "layer.bmp"});
    StartOptions limited = options;
    limited.timeLimitSeconds = 120;
    return StartProgram(command, work_.path(), capture_.path(), limited);
  }

  RunResult Wait(pid_t child) {
    RunResult result = WaitForProgram(child, capture_.path());
    result.out = Lines(result.out);
    result.err = Lines(result.err);
    return result;
  }

  // Starts runs until one is caught at `point`, and holds it there (SIGSTOP): its id, or -1.
  // The new file is found as it is made (inotify), then its size followed.
  pid_t CatchAt(Point point) {
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
      const int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
      inotify_add_watch(watch, work_.path().c_str(), IN_CREATE);
      const pid_t child = Start();
      const bool caught = HoldAt(point, child, watch);
      close(watch);
      if (caught) return child;
      kill(child, SIGCONT);
      Wait(child);
      WriteBytes(Output(), earlier_);  // the run got through: its result is taken back
    }
    ADD_FAILURE() << "no run was caught at point " << int(point) << " in " << kAttempts;
    return -1;
  }

  // Follows `child` through `watch` until it is at `point`, and stops it there; false when it
  // got past the point first.
  bool HoldAt(Point point, pid_t child, int watch) {
    std::optional<fs::path> made;
    while (!made && !Ended(child)) {
      pollfd ready{watch, POLLIN, 0};
      if (poll(&ready, 1, 50) <= 0) continue;
      alignas(inotify_event) char events[4096];
      const ssize_t got = read(watch, events, sizeof events);
      for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(events + at);
        if (event->len > 0 && !namesBefore_.contains(event->name))
          made = work_.path() / event->name;
        at += ssize_t(sizeof(inotify_event) + event->len);
      }
    }
    if (!made) return false;
    const Sizes sizes = SizesAt(point);
    struct stat info {};
    for (;;) {
      if (stat(made->c_str(), &info) != 0) return false;  // put in place, or gone
      if (std::uintmax_t(info.st_size) > sizes.most) return false;
      if (std::uintmax_t(info.st_size) >= sizes.least) break;
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    kill(child, SIGSTOP);
    int status = 0;
    if (waitpid(child, &status, WUNTRACED) != child || !WIFSTOPPED(status)) return false;
    // Where it stands now that it is held.
    return stat(made->c_str(), &info) == 0 && std::uintmax_t(info.st_size) >= sizes.least &&
           std::uintmax_t(info.st_size) <= sizes.most;
  }

  // The program ended as `signal` asks, printed nothing, and left the folder as it was.
  void ExpectStoppedBy(const RunResult& result, int signal) {
    if (UnderLauncher()) {
      EXPECT_EQ(result.exitStatus, kControlCExitUnderWine);
    } else {
      EXPECT_EQ(result.signal, signal) << "exit status " << result.exitStatus;
    }
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
    ExpectUntouched();
  }

  void ExpectUntouched() {
    EXPECT_EQ(ReadBytes(Output()), earlier_);
    EXPECT_EQ(NamesIn(work_.path()), namesBefore_);
  }

  TempDir work_;
  TempDir capture_;
  const std::vector<std::uint8_t> earlier_{'e', 'a', 'r', 'l', 'i', 'e', 'r'};
  std::set<std::string> namesBefore_;
};

class StopSignalTest : public StopProgramTest, public testing::WithParamInterface<StopCase> {};

TEST_P(StopSignalTest, LeavesTheFolderAsItWas) {
  const StopCase& c = GetParam();
  // Wine ends a program at SIGTERM or SIGHUP as TerminateProcess would; only SIGINT is made
  // a console event (Ctrl+C) that a Windows program can answer.
  if (UnderLauncher() && c.signal != SIGINT) GTEST_SKIP() << "Windows has no such signal";
  const pid_t child = CatchAt(c.point);
  ASSERT_GT(child, 0);
  kill(child, c.signal);
  kill(child, SIGCONT);
  ExpectStoppedBy(Wait(child), c.signal);
}

const StopCase kStops[] = {
    {SIGINT, Point::BeforeTheFirstBand},  {SIGINT, Point::Midway},
    {SIGINT, Point::AfterTheLastBand},    {SIGTERM, Point::BeforeTheFirstBand},
    {SIGTERM, Point::Midway},             {SIGTERM, Point::AfterTheLastBand},
    {SIGHUP, Point::BeforeTheFirstBand},  {SIGHUP, Point::Midway},
    {SIGHUP, Point::AfterTheLastBand},
};

std::string StopName(const testing::TestParamInfo<StopCase>& info) {
  constexpr const char* kPoints[] = {"BeforeTheFirstBand", "Midway", "AfterTheLastBand"};
  return std::string(sigabbrev_np(info.param.signal)) + kPoints[int(info.param.point)];
}

INSTANTIATE_TEST_SUITE_P(Points, StopSignalTest, testing::ValuesIn(kStops), StopName);

// A second signal, while the run stops, changes nothing: the program ends by one of the two,
// as if only that one had come. Both are sent while it is held, so they arrive together and
// may be handled on two threads at once: neither is the first for certain.
TEST_F(StopProgramTest, SecondSignalWhileItStopsChangesNothing) {
  if (UnderLauncher()) GTEST_SKIP() << "Windows has no SIGTERM";
  const pid_t child = CatchAt(Point::Midway);
  ASSERT_GT(child, 0);
  kill(child, SIGINT);
  kill(child, SIGTERM);
  kill(child, SIGCONT);
  const RunResult result = Wait(child);
  ExpectStoppedBy(result, result.signal == SIGTERM ? SIGTERM : SIGINT);
}

// Opening a pipe as the output waits for a reader; a signal ends that wait, and the program.
TEST_F(StopProgramTest, WaitForAPipesReaderEndsAtTheSignal) {
  if (UnderLauncher()) GTEST_SKIP() << "a pipe in the file system is no Windows file";
  ASSERT_EQ(mkfifo((work_.path() / "pipe").c_str(), 0600), 0);
  namesBefore_ = NamesIn(work_.path());
  const pid_t child = Start("pipe");
  const auto waiting = [&] {
    std::ifstream channel("/proc/" + std::to_string(child) + "/wchan");
    std::string in;
    channel >> in;
    return in == "wait_for_partner";
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!waiting() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(waiting()) << "the program never waited for the pipe's reader";
  kill(child, SIGTERM);
  ExpectStoppedBy(Wait(child), SIGTERM);
}

// A program started with SIGHUP ignored (nohup) goes on when its terminal closes.
TEST_F(StopProgramTest, IgnoredHangUpStaysIgnored) {
  if (UnderLauncher()) GTEST_SKIP() << "Windows has no SIGHUP";
  const int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  inotify_add_watch(watch, work_.path().c_str(), IN_CREATE);
  const pid_t child = Start("out.bmp", {.ignoredSignals = {SIGHUP}});
  const bool held = HoldAt(Point::Midway, child, watch);
  close(watch);
  kill(child, SIGHUP);
  kill(child, SIGCONT);
  const RunResult result = Wait(child);
  EXPECT_EQ(result.exitStatus, 0) << (held ? "held midway" : "not held");
  EXPECT_EQ(result.out, "wrote out.bmp\n");
  EXPECT_EQ(fs::file_size(Output()), kResultBytes);
  EXPECT_EQ(NamesIn(work_.path()), namesBefore_);
}

}  // namespace
}  // namespace varnowel::test
