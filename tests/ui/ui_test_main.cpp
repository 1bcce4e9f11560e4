// Entry of the UI tests: each test's result is printed on a line of its own as the test ends and
// flushed at once, since under Wine the output goes to a pipe and a whole run takes minutes.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>

namespace {

// No line printed is longer than this, in bytes (so in columns too, whatever the text).
constexpr std::size_t kLineWidth = 120;

// Prints `text` line by line, each line indented by `indent` spaces and cut where it would pass
// the width; a cut never splits a UTF-8 sequence.
void PrintIndented(std::string_view text, std::size_t indent) {
  const std::size_t room = kLineWidth - indent;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    const std::size_t lineLength = end == std::string_view::npos ? text.size() : end;
    std::string_view line = text.substr(0, lineLength);
    while (line.size() > room) {
      std::size_t cut = room;
      while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
      std::printf("%*s%.*s\n", int(indent), "", int(cut), line.data());
      line.remove_prefix(cut);
    }
    std::printf("%*s%.*s\n", int(indent), "", int(line.size()), line.data());
    text.remove_prefix(end == std::string_view::npos ? text.size() : lineLength + 1);
  }
}

// Takes the place of GoogleTest's own printer. For each test, as it ends, one line: "passed",
// "FAILED" or "skipped", the time it took and its full name, such as
//   passed     0.15 s  Rows/Compose.WritesTheBlendOfTheRowsThatAreOn/OpeningSettings
// A failure's place and message are printed, indented, as it happens; a skipped test's reason
// on the line after its own. The last line counts the tests run.
class LinePrinter : public testing::EmptyTestEventListener {
 public:
  void OnTestStart(const testing::TestInfo&) override { reason_.clear(); }

  void OnTestPartResult(const testing::TestPartResult& part) override {
    if (part.type() == testing::TestPartResult::kSuccess) return;
    if (part.skipped()) {
      if (!reason_.empty()) reason_ += '\n';
      reason_ += part.message();
      return;
    }
    std::string text = part.file_name() != nullptr ? part.file_name() : "(unknown place)";
    if (part.line_number() >= 0) text.append(":").append(std::to_string(part.line_number()));
    text.append(": Failure\n").append(part.message());
    PrintIndented(text, 4);
    std::fflush(stdout);
  }

  void OnTestEnd(const testing::TestInfo& test) override {
    const testing::TestResult& result = *test.result();
    const char* verdict = result.Skipped() ? "skipped" : result.Failed() ? "FAILED" : "passed";
    char head[32];
    std::snprintf(head, sizeof head, "%-8s %7.2f s  ", verdict,
                  double(result.elapsed_time()) / 1000.0);
    std::string line = head;
    line.append(test.test_suite_name()).append(".").append(test.name());
    PrintIndented(line, 0);
    if (result.Skipped()) {
      std::string reason = "reason: ";
      reason.append(reason_.empty() ? "none given" : reason_);
      PrintIndented(reason, 4);
    }
    std::fflush(stdout);
  }

  void OnTestProgramEnd(const testing::UnitTest& unit) override {
    std::printf("ui_tests: %d passed, %d failed, %d skipped\n", unit.successful_test_count(),
                unit.failed_test_count(), unit.skipped_test_count());
    std::fflush(stdout);
  }

 private:
  std::string reason_;
};

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  testing::TestEventListeners& listeners = testing::UnitTest::GetInstance()->listeners();
  delete listeners.Release(listeners.default_result_printer());
  listeners.Append(new LinePrinter);
  return RUN_ALL_TESTS();
}
