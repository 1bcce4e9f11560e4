// The Win32 output's calls in their order: room taken, the data flushed and the file closed
// before it is moved over the target with write-through; a failure at each step told and the
// target kept; a device written in place with none of them.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "output_steps.h"
#include "win32/output_file.h"

namespace varnowel::test {
namespace {

// The real calls, each recorded by name before it is made; a call named in `failures` is not
// made and fails with the error given. Moves are recorded with their flags.
class RecordingCalls final : public Win32FileCalls {
 public:
  Calls made;
  std::map<std::string, DWORD> failures;

  BOOL Reserve(HANDLE file, std::uint64_t bytes) override {
    return Call("reserve", [&] { return Win32FileCalls::Reserve(file, bytes); });
  }
  BOOL Flush(HANDLE file) override {
    return Call("flush", [&] { return Win32FileCalls::Flush(file); });
  }
  BOOL Close(HANDLE file) override {
    // A handle that fails to close is let go all the same.
    const BOOL closed = Win32FileCalls::Close(file);
    return Call("close", [&] { return closed; });
  }
  BOOL Move(const char* from, const char* to, DWORD flags) override {
    const bool writeThrough = (flags & MOVEFILE_WRITE_THROUGH) != 0;
    const bool replacing = (flags & MOVEFILE_REPLACE_EXISTING) != 0;
    const std::string name = std::string("move") + (replacing ? ", replacing" : "") +
                             (writeThrough ? ", write-through" : "");
    return Call(name, [&] { return Win32FileCalls::Move(from, to, flags); });
  }
  BOOL Delete(const char* path) override {
    return Call("delete", [&] { return Win32FileCalls::Delete(path); });
  }

 private:
  template <typename Real>
  BOOL Call(const std::string& name, Real real) {
    made.push_back(name);
    if (const auto failure = failures.find(name); failure != failures.end()) {
      SetLastError(failure->second);
      return FALSE;
    }
    return real();
  }
};

constexpr const char* kMove = "move, replacing, write-through";

using Case = StepCase<DWORD>;

const Case kCases[] = {
    {"EveryStep", {}, {"reserve", "flush", "close", kMove}, {}, true},
    // Where the file system takes no room at once, the file is written all the same.
    {"NoRoomTakenAtOnce", {{"reserve", ERROR_INVALID_PARAMETER}},
     {"reserve", "flush", "close", kMove}, {}, true},
    {"FlushFails", {{"flush", ERROR_WRITE_FAULT}},
     {"reserve", "flush", "close", "delete"}, {Fault::OutputWriteFailed, Fault::None}, false},
    {"CloseFails", {{"close", ERROR_WRITE_FAULT}},
     {"reserve", "flush", "close", "delete"}, {Fault::OutputWriteFailed, Fault::None}, false},
    {"MoveFails", {{kMove, ERROR_SHARING_VIOLATION}},
     {"reserve", "flush", "close", kMove, "delete"}, {Fault::None, Fault::OutputOpenFailed},
     false},
};

class Win32Output : public testing::TestWithParam<Case> {};

TEST_P(Win32Output, FlushesThenMovesThroughToTheDisk) {
  ExpectSteps<RecordingCalls>(GetParam(), [](const std::string& target, Win32FileCalls& calls) {
    return CreateWin32Output(target, calls);
  });
}

INSTANTIATE_TEST_SUITE_P(Steps, Win32Output, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Win32OutputInPlace, DeviceIsNeitherGivenRoomNorFlushedNorMoved) {
  RecordingCalls calls;
  const Ending ending =
      WriteOutput(CreateWin32Output("NUL", calls), std::vector<std::uint8_t>(1000, 1));
  EXPECT_EQ(calls.made, Calls{"close"});
  EXPECT_EQ(ending.flushed, Fault::None);
  EXPECT_EQ(ending.placed, Fault::None);
}

// A run that takes its bands top band first writes the headers, then each band at its place,
// the last bands of the file first.
TEST(Win32OutputAtPlaces, BandsWrittenLastFirstMakeTheWholeFile) {
  Win32FileCalls calls;
  ExpectBandsWrittenLastFirstToMakeTheWholeFile(
      [&](const std::string& target) { return CreateWin32Output(target, calls); });
}

}  // namespace
}  // namespace varnowel::test
