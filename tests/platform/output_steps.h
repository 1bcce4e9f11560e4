// What the POSIX and the Win32 output tests share: an output written as a run writes it, and the
// checks of its steps, given each system's recording of its calls.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "bmp_fixture.h"
#include "varnowel/platform.h"

namespace varnowel::test {

using Calls = std::vector<std::string>;

// How an output ended: Flush's fault, then PutInPlace's when the flush went well.
struct Ending {
  Fault flushed = Fault::None;
  Fault placed = Fault::None;
};

// Writes `bytes` to `file` as a run does: room, the bytes, the flush, the replacement.
inline Ending WriteOutput(std::unique_ptr<WritableFile> file,
                          const std::vector<std::uint8_t>& bytes) {
  if (!file) {
    ADD_FAILURE() << "no output was made";
    return {};
  }
  file->Reserve(bytes.size());
  EXPECT_TRUE(file->Write(bytes.data(), bytes.size()));
  Ending ending;
  ending.flushed = file->Flush();
  if (ending.flushed == Fault::None) ending.placed = file->PutInPlace();
  return ending;
}

// The calls that fail, each with the system's error, and what is expected then.
template <typename Error>
struct StepCase {
  const char* name;
  std::map<std::string, Error> failures;
  Calls calls;  // made, in their order
  Ending ending;
  bool replaced;  // the target holds the new bytes
};

template <typename Error>
void PrintTo(const StepCase<Error>& c, std::ostream* out) {
  *out << c.name;
}

// Writes new bytes over an earlier target through the output that `create(target, calls)`
// makes, `calls` being a `Recording` that fails as `c` says; expects `c`'s calls, ending and
// target, and no other file left in the folder.
template <typename Recording, typename Error, typename Create>
void ExpectSteps(const StepCase<Error>& c, Create create) {
  TempDir dir;
  const std::string target = dir / "result.bmp";
  const std::vector<std::uint8_t> earlier{'o', 'l', 'd'};
  const std::vector<std::uint8_t> bytes(100000, 0x5A);
  WriteBytes(target, earlier);
  Recording calls;
  calls.failures = c.failures;

  const Ending ending = WriteOutput(create(target, calls), bytes);
  EXPECT_EQ(calls.made, c.calls);
  EXPECT_EQ(ending.flushed, c.ending.flushed);
  EXPECT_EQ(ending.placed, c.ending.placed);
  EXPECT_EQ(ReadBytes(target), c.replaced ? bytes : earlier);
  EXPECT_EQ(NamesIn(dir.path()), std::set<std::string>{"result.bmp"});
}

// A run that takes its bands top band first writes the headers, then each band at its place,
// the last bands of the file first: through the output `create(target)` makes, they make the
// whole file.
template <typename Create>
void ExpectBandsWrittenLastFirstToMakeTheWholeFile(Create create) {
  TempDir dir;
  const std::string target = dir / "result.bmp";
  std::unique_ptr<WritableFile> file = create(target);
  ASSERT_TRUE(file);
  file->Reserve(10);
  const std::vector<std::uint8_t> header{'h', 'h'}, lower{1, 1, 1, 1}, upper{2, 2, 2, 2};
  ASSERT_TRUE(file->Write(header.data(), header.size()));
  ASSERT_TRUE(file->WriteAt(6, upper.data(), upper.size()));
  ASSERT_TRUE(file->WriteAt(2, lower.data(), lower.size()));
  EXPECT_EQ(file->Flush(), Fault::None);
  EXPECT_EQ(file->PutInPlace(), Fault::None);
  EXPECT_EQ(ReadBytes(target), (std::vector<std::uint8_t>{'h', 'h', 1, 1, 1, 1, 2, 2, 2, 2}));
}

}  // namespace varnowel::test
