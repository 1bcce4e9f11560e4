// A layer too wide for the memory that can be had, under a limit on the address space: the
// live preview's worker and FitPicture end with a picture too large, of the first layer,
// instead of ending the process with an exception no one catches (a run: limits_test.cpp).
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <thread>

#include "engine_helpers.h"
#include "memory_limit.h"
#include "varnowel/preview/live_preview.h"
#include "varnowel/preview/preview.h"

namespace varnowel::test {
namespace {

// 100,000,000 x 1 pixels: a row of 300 MB, more than the child may add to its address space.
constexpr std::int32_t kWidth = 100'000'000;
constexpr std::uint64_t kRoom = std::uint64_t(192) << 20;
constexpr Geometry kArea{721, 279};

// Exit statuses of the child beside a fault's number.
constexpr int kWrongCulprit = 100;
constexpr int kNoResult = 101;
constexpr int kNoLimit = 102;

// The child's exit status for `outcome`: the fault's number, when it concerns the first layer.
int StatusOf(const Outcome& outcome) {
  return outcome.culprit == 0 ? int(outcome.status.fault) : kWrongCulprit;
}

// What `work` returns, run in a child process that may add no more than kRoom to its address
// space; -1 when the child ended otherwise (an exception no one caught aborts it).
int ExitStatusInChild(const std::function<int()>& work) {
  const pid_t child = fork();
  if (child == 0) {
    const rlimit limit{AddressSpaceNow() + kRoom, RLIM_INFINITY};
    if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(kNoLimit);
    _exit(work());
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) return -2;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The live preview's next result, waited for.
std::optional<LivePreview::Result> NextResult(LivePreview& preview) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    if (auto result = preview.Take()) return result;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return std::nullopt;
}

struct Case {
  const char* name;
  std::function<int(const std::string& layer)> work;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

const Case kCases[] = {
    {"LivePreviewFromSamples",
     [](const std::string& layer) {
       LivePreview preview(kArea, Native(), [] {});
       preview.Show({{layer}}, 1);
       const auto result = NextResult(preview);
       return result ? StatusOf(result->outcome) : kNoResult;
     }},
    {"LivePreviewFromEveryPixel",
     [](const std::string& layer) {
       LivePreview preview(kArea, Native(), [] {});
       preview.Show({{layer}}, 1);
       if (!NextResult(preview)) return kNoResult;
       preview.Refine();
       const auto result = NextResult(preview);
       return result && result->full ? StatusOf(result->outcome) : kNoResult;
     }},
    {"FitPicture",
     [](const std::string& layer) {
       PreviewPicture picture;
       return int(FitPicture(layer, kArea, Native(), picture).fault);
     }},
};

class OutOfMemory : public testing::TestWithParam<Case> {};

TEST_P(OutOfMemory, IsAPictureTooLarge) {
  if (kAddressSanitizer) GTEST_SKIP() << "AddressSanitizer cannot run under a limit";
  TempDir dir;
  const std::string layer = WriteDeclaredLayer(dir, "wide.bmp", kWidth, 1, 54 + 3 * kWidth);
  EXPECT_EQ(ExitStatusInChild([&] { return GetParam().work(layer); }), int(Fault::TooLarge));
  EXPECT_EQ(NamesIn(dir.path()), std::set<std::string>{"wide.bmp"});
}

INSTANTIATE_TEST_SUITE_P(Wide, OutOfMemory, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace varnowel::test
