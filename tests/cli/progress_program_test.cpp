// varnowel-compose's line of progress: on a terminal, a run that lasts longer than a second
// shows one line, redrawn in place with the share done and the bytes written, and clears it
// before it says what it wrote; a short run shows none; standard error that is no terminal
// sees nothing of it.
#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "bmp_fixture.h"
#include "program_run.h"
#include "program_under_test.h"

namespace varnowel::test {
namespace {

namespace fs = std::filesystem;

// 2000 x 1500 pixels: a 9 MB result, read from its pipe in 64 KiB steps 20 ms apart, so that
// the run lasts about 3 s.
constexpr std::int32_t kWidth = 2000;
constexpr std::int32_t kHeight = 1500;
constexpr std::size_t kResultBytes = 54 + 6000 * 1500;
constexpr std::size_t kStep = 64 << 10;
constexpr auto kPause = std::chrono::milliseconds(20);

// A pseudo-terminal: the program writes to its far end, the test reads the near one.
class Terminal {
 public:
  Terminal() { EXPECT_EQ(openpty(&near_, &far_, nullptr, nullptr, nullptr), 0); }
  ~Terminal() {
    close(near_);
    if (far_ >= 0) close(far_);
  }
  int far() const { return far_; }
  // Closes the far end, once the program has it, so that reading ends with the program.
  void LetGo() {
    close(far_);
    far_ = -1;
  }
  // Everything written to the terminal until the program let it go.
  std::string ReadAll() {
    std::string text;
    char bytes[4096];
    for (;;) {
      const ssize_t got = read(near_, bytes, sizeof bytes);
      if (got <= 0) return text;  // EIO once no one holds the far end
      text.append(bytes, std::size_t(got));
    }
  }

 private:
  int near_ = -1;
  int far_ = -1;
};

class ProgressTest : public testing::Test {
 protected:
  void SetUp() override {
    if (UnderLauncher()) GTEST_SKIP() << "a Windows console is no pseudo-terminal, nor a pipe";
    WriteBytes(work_.path() / "layer.bmp", EncodeBmp(Picture(kWidth, kHeight, kRed)));
    ASSERT_EQ(mkfifo((work_.path() / "pipe").c_str(), 0600), 0);
  }

  pid_t Start(const std::string& output, int errorTerminal,
              const std::string& layer = "layer.bmp") {
    std::vector<std::string> command = ProgramCommand();
    command.insert(command.end(), {"-o", output, layer});
    return StartProgram(command, work_.path(), capture_.path(),
                        {.timeLimitSeconds = 120, .errorTerminal = errorTerminal});
  }

  // Reads the run's result from the pipe slowly: the bytes read.
  std::size_t ReadSlowly() {
    std::ifstream pipe(work_.path() / "pipe", std::ios::binary);
    std::vector<char> bytes(kStep);
    std::size_t read = 0;
    while (pipe.read(bytes.data(), std::streamsize(bytes.size())) || pipe.gcount() > 0) {
      read += std::size_t(pipe.gcount());
      std::this_thread::sleep_for(kPause);
    }
    return read;
  }

  TempDir work_;
  TempDir capture_;
};

TEST_F(ProgressTest, LongRunOnATerminalRedrawsOneLineAndClearsIt) {
  Terminal terminal;
  const pid_t child = Start("pipe", terminal.far());
  terminal.LetGo();
  std::string shown;
  std::thread watcher([&] { shown = terminal.ReadAll(); });
  EXPECT_EQ(ReadSlowly(), kResultBytes);
  const RunResult result = WaitForProgram(child, capture_.path());
  watcher.join();
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.out, "wrote pipe\n");

  // Each drawing starts at the line's start; the last one blanks the line it covers and goes
  // back to its start.
  const std::regex line(R"(varnowel-compose: (\d+) % done, (\d+)\.(\d) of 9\.0 MB written)"
                        R"((, waiting for the disk)? *)");
  std::vector<std::string> drawings;
  for (std::size_t at = 0; at < shown.size();) {
    ASSERT_EQ(shown[at], '\r') << shown;
    const std::size_t next = shown.find('\r', at + 1);
    drawings.push_back(shown.substr(at + 1, next - at - 1));
    at = next;
  }
  ASSERT_GE(drawings.size(), 4u) << shown;  // at least two lines, the blanking, the return
  EXPECT_EQ(drawings.back(), "");
  const std::string blank = drawings[drawings.size() - 2];
  EXPECT_EQ(blank, std::string(blank.size(), ' '));
  int lastPercent = -1;
  for (std::size_t i = 0; i + 2 < drawings.size(); ++i) {
    std::smatch match;
    ASSERT_TRUE(std::regex_match(drawings[i], match, line)) << drawings[i];
    const int percent = std::stoi(match[1]);
    EXPECT_GE(percent, lastPercent);
    // Every row written: the run waits for its result to reach the disk.
    EXPECT_EQ(match[4].matched, percent == 100) << drawings[i];
    // 15 rows of 6000 bytes a percent, after the 54 header bytes; shown to a tenth of a MB.
    const double megabytes = std::stoi(match[2]) + std::stoi(match[3]) / 10.0;
    EXPECT_GE(megabytes, (54 + 6000.0 * 15 * percent) / 1e6 - 0.05) << drawings[i];
    EXPECT_LE(megabytes, (54 + 6000.0 * 15 * (percent + 1)) / 1e6 + 0.05) << drawings[i];
    lastPercent = percent;
  }
  EXPECT_EQ(blank.size(), drawings[drawings.size() - 3].size());
}

TEST_F(ProgressTest, ShortRunOnATerminalShowsNothing) {
  WriteBytes(work_.path() / "small.bmp", EncodeBmp(Picture(3, 2, kRed)));
  Terminal terminal;
  const pid_t child = Start("out.bmp", terminal.far(), "small.bmp");
  terminal.LetGo();
  const RunResult result = WaitForProgram(child, capture_.path());
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.out, "wrote out.bmp\n");
  EXPECT_EQ(terminal.ReadAll(), "");
}

TEST_F(ProgressTest, LongRunWithErrorsToAFileShowsNothing) {
  const pid_t child = Start("pipe", -1);
  EXPECT_EQ(ReadSlowly(), kResultBytes);
  const RunResult result = WaitForProgram(child, capture_.path());
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.out, "wrote pipe\n");
  EXPECT_EQ(result.err, "");
}

}  // namespace
}  // namespace varnowel::test
