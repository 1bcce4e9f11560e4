// How a run ends: its output given room, written, flushed and only then put in place; a stop at
// each point of the way leaving the target and its folder as they were, one after the
// replacement too late to undo it; a fault met while stopping told as the stop; and what a
// thread of the run throws brought back to the caller, memory that cannot be had told as a
// picture too large.
#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <stdexcept>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine_helpers.h"
#include "test_host.h"
#include "varnowel/run/composition.h"

namespace varnowel::test {
namespace {

using Calls = std::vector<std::string>;

// 2000 x 800 pixels, 4.8 MB: ten bands of 87 rows (6000 bytes each, 512 KiB a band), and one
// request to start writing out after 4 MiB.
constexpr Geometry kSize{2000, 800};
constexpr std::uint64_t kBandRows = 87;

class RunEnd : public testing::Test {
 protected:
  void SetUp() override {
    WriteBytes(output, earlier);
    namesBefore = NamesIn(dir.path());
  }

  Outcome Run(TestHost& host, const RunControl& control, const std::string& target) {
    return ComposeLayers(kSize, layers, SurveyLayers(layers, host), target, host, control);
  }
  Outcome Run(TestHost& host, const RunControl& control) { return Run(host, control, output); }

  // The target and its folder hold what they held before the run.
  void ExpectUntouched() {
    EXPECT_EQ(ReadBytes(output), earlier);
    EXPECT_EQ(NamesIn(dir.path()), namesBefore);
  }

  TempDir dir;
  const std::string layer = WriteLayer(dir, "layer.bmp", Picture(kSize.width, kSize.height, kRed));
  const std::vector<LayerSource> layers{{layer}};
  const std::string output = dir / "out.bmp";
  const std::vector<std::uint8_t> earlier{'e', 'a', 'r', 'l', 'i', 'e', 'r'};
  std::set<std::string> namesBefore;
};

TEST_F(RunEnd, ResultIsFlushedBeforeItReplacesTheTarget) {
  TestHost host;
  Calls calls;  // a call made several times in a row counted once
  host.onOutputCall = [&](std::string_view call) {
    if (calls.empty() || calls.back() != call) calls.emplace_back(call);
  };
  ASSERT_TRUE(Run(host, {}).status.ok());
  EXPECT_EQ(calls,
            (Calls{"reserve", "write", "start writing out", "write", "flush", "put in place"}));
  EXPECT_EQ(ReadBytes(output).size(), 54u + 6000u * 800u);
}

struct StopCase {
  const char* name;
  const char* call;  // the stop is asked as the run makes this call of its output, or
  int nth;           // its nth; 0: as the run tells that every row is written
  bool stopped;      // false: asked too late, the run is done
};

void PrintTo(const StopCase& c, std::ostream* out) { *out << c.name; }

const StopCase kStops[] = {
    {"BeforeTheHeader", "reserve", 1, true},
    {"BeforeTheFirstBand", "write", 1, true},
    {"Midway", "write", 6, true},
    {"AfterTheLastBand", nullptr, 0, true},
    {"WhileTheResultIsFlushed", "flush", 1, true},
    {"AsTheResultIsPutInPlace", "put in place", 1, false},
};

class RunStop : public RunEnd, public testing::WithParamInterface<StopCase> {};

TEST_P(RunStop, LeavesTheTargetAsItWasUntilItIsReplaced) {
  const StopCase& c = GetParam();
  TestHost host;
  std::atomic<bool> stop{false};
  RunControl control;
  control.stop = &stop;
  int seen = 0;
  host.onOutputCall = [&](std::string_view call) {
    if (c.call != nullptr && call == c.call && ++seen == c.nth) stop = true;
  };
  control.progress = [&](std::uint64_t done, std::uint64_t rows) {
    if (c.call == nullptr && done == rows) stop = true;
  };
  const Outcome outcome = Run(host, control);
  if (c.stopped) {
    EXPECT_EQ(outcome.status.fault, Fault::Stopped);
    EXPECT_EQ(outcome.status.path, "");
    ExpectUntouched();
  } else {
    EXPECT_TRUE(outcome.status.ok());
    EXPECT_EQ(ReadBytes(output).size(), 54u + 6000u * 800u);
    EXPECT_EQ(NamesIn(dir.path()), namesBefore);
  }
}

INSTANTIATE_TEST_SUITE_P(Points, RunStop, testing::ValuesIn(kStops),
                         [](const auto& info) { return std::string(info.param.name); });

// A run stopped while its output cannot be made (as a wait for a pipe's reader that the stop
// cut short) tells the stop, not the failure.
TEST_F(RunEnd, FaultMetWhileStoppingIsToldAsTheStop) {
  TestHost host;
  std::atomic<bool> stop{false};
  RunControl control;
  control.stop = &stop;
  host.beforeOutput = [&] { stop = true; };
  const Outcome outcome = Run(host, control, dir / "no such folder/out.bmp");
  EXPECT_EQ(outcome.status.fault, Fault::Stopped);
  ExpectUntouched();
}

// The progress is told from the run's threads: an exception thrown there on the second thread
// stands for any the band work might throw.
RunControl ThrowingOnASecondThread(std::function<void()> raise) {
  RunControl control;
  const std::thread::id caller = std::this_thread::get_id();
  control.progress = [caller, raise](std::uint64_t done, std::uint64_t) {
    if (done >= 2 * kBandRows && std::this_thread::get_id() != caller) raise();
  };
  return control;
}

TEST_F(RunEnd, MemoryNotHadOnTheSecondThreadIsAPictureTooLarge) {
  const std::function<void()> failures[] = {[] { throw std::bad_alloc(); },
                                            [] { throw std::length_error("vector"); }};
  for (const auto& failure : failures) {
    TestHost host;
    host.processors = 2;
    const Outcome outcome = Run(host, ThrowingOnASecondThread(failure));
    EXPECT_EQ(outcome.status.fault, Fault::TooLarge);
    EXPECT_EQ(outcome.status.path, layer);
    EXPECT_EQ(outcome.culprit, 0u);
    ExpectUntouched();
  }
}

TEST_F(RunEnd, OtherExceptionOnTheSecondThreadReachesTheCaller) {
  TestHost host;
  host.processors = 2;
  const RunControl control = ThrowingOnASecondThread([] { throw std::runtime_error("told"); });
  EXPECT_THROW(Run(host, control), std::runtime_error);
  ExpectUntouched();
}

}  // namespace
}  // namespace varnowel::test
