// The POSIX output's system calls in their order: room taken, the data flushed and the file
// closed before it replaces the target, the folder synced after the rename; a failure at each
// step told and the target kept; a device written in place with none of them.
#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "bmp_fixture.h"
#include "posix/output_file.h"

namespace varnowel::test {
namespace {

using Calls = std::vector<std::string>;

// The real calls, each recorded by name before it is made; a call named in `failures` is not
// made and fails with the errno given.
class RecordingCalls final : public PosixFileCalls {
 public:
  Calls made;
  std::map<std::string, int> failures;

  int Reserve(int fd, off_t bytes) override {
    return Call("fallocate", [&] { return PosixFileCalls::Reserve(fd, bytes); });
  }
  int FlushData(int fd) override {
    return Call("fdatasync", [&] { return PosixFileCalls::FlushData(fd); });
  }
  int Close(int fd) override {
    // A close that fails lets the descriptor go all the same, as on Linux.
    const int closed = PosixFileCalls::Close(fd);
    return Call("close", [&] { return closed; });
  }
  int Rename(const char* from, const char* to) override {
    return Call("rename", [&] { return PosixFileCalls::Rename(from, to); });
  }
  int Unlink(const char* path) override {
    return Call("unlink", [&] { return PosixFileCalls::Unlink(path); });
  }
  int OpenFolder(const char* path) override {
    return Call("open folder", [&] { return PosixFileCalls::OpenFolder(path); });
  }
  int Sync(int fd) override { return Call("fsync", [&] { return PosixFileCalls::Sync(fd); }); }
  // Recorded, not made: a sync of everything would wait for every other program's writes.
  void SyncAll() override { made.push_back("sync"); }

 private:
  template <typename Real>
  int Call(const std::string& name, Real real) {
    made.push_back(name);
    if (const auto failure = failures.find(name); failure != failures.end()) {
      errno = failure->second;
      return -1;
    }
    return real();
  }
};

// How an output ended: Flush's fault, then PutInPlace's when the flush went well.
struct Ending {
  Fault flushed = Fault::None;
  Fault placed = Fault::None;
};

// Writes `bytes` to `target` as a run does: room, the bytes, the flush, the replacement.
Ending WriteOutput(const std::string& target, const std::vector<std::uint8_t>& bytes,
                   PosixFileCalls& calls) {
  std::unique_ptr<WritableFile> file = CreatePosixOutput(target, calls);
  if (!file) {
    ADD_FAILURE() << "no output for " << target;
    return {};
  }
  file->Reserve(bytes.size());
  EXPECT_TRUE(file->Write(bytes.data(), bytes.size()));
  Ending ending;
  ending.flushed = file->Flush();
  if (ending.flushed == Fault::None) ending.placed = file->PutInPlace();
  return ending;
}

struct Case {
  const char* name;
  std::map<std::string, int> failures;
  Calls calls;
  Ending ending;
  bool replaced;  // the target holds the new bytes
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

const Case kCases[] = {
    {"EveryStep", {},
     {"fallocate", "fdatasync", "close", "rename", "open folder", "fsync", "close"},
     {}, true},
    // Where the file system takes no room at once, the file is written all the same.
    {"NoRoomTakenAtOnce", {{"fallocate", EOPNOTSUPP}},
     {"fallocate", "fdatasync", "close", "rename", "open folder", "fsync", "close"},
     {}, true},
    {"FlushFails", {{"fdatasync", EIO}},
     {"fallocate", "fdatasync", "close", "unlink"},
     {Fault::OutputWriteFailed, Fault::None}, false},
    {"CloseFails", {{"close", EIO}},
     {"fallocate", "fdatasync", "close", "unlink"},
     {Fault::OutputWriteFailed, Fault::None}, false},
    {"RenameFails", {{"rename", EBUSY}},
     {"fallocate", "fdatasync", "close", "rename", "unlink"},
     {Fault::None, Fault::OutputOpenFailed}, false},
    // A folder that may be written into but not read is made durable with everything else.
    {"FolderUnreadable", {{"open folder", EACCES}},
     {"fallocate", "fdatasync", "close", "rename", "open folder", "sync"},
     {}, true},
    // A file system that syncs no folders keeps its renames as it keeps them.
    {"FolderSyncNotDone", {{"fsync", EINVAL}},
     {"fallocate", "fdatasync", "close", "rename", "open folder", "fsync", "close"},
     {}, true},
    // The old file is gone, but the new one may not last: the run must not say it is done.
    {"FolderSyncFails", {{"fsync", EIO}},
     {"fallocate", "fdatasync", "close", "rename", "open folder", "fsync", "close"},
     {Fault::None, Fault::OutputWriteFailed}, true},
};

class PosixOutput : public testing::TestWithParam<Case> {};

TEST_P(PosixOutput, FlushesReplacesThenSyncsTheFolder) {
  const Case& c = GetParam();
  TempDir dir;
  const std::string target = dir / "result.bmp";
  const std::vector<std::uint8_t> earlier{'o', 'l', 'd'};
  const std::vector<std::uint8_t> bytes(100000, 0x5A);
  WriteBytes(target, earlier);
  RecordingCalls calls;
  calls.failures = c.failures;

  const Ending ending = WriteOutput(target, bytes, calls);
  EXPECT_EQ(calls.made, c.calls);
  EXPECT_EQ(ending.flushed, c.ending.flushed);
  EXPECT_EQ(ending.placed, c.ending.placed);
  EXPECT_EQ(ReadBytes(target), c.replaced ? bytes : earlier);
  EXPECT_EQ(NamesIn(dir.path()), std::set<std::string>{"result.bmp"});
}

INSTANTIATE_TEST_SUITE_P(Steps, PosixOutput, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PosixOutputInPlace, DeviceIsNeitherGivenRoomNorFlushedNorReplaced) {
  RecordingCalls calls;
  const Ending ending = WriteOutput("/dev/null", std::vector<std::uint8_t>(1000, 1), calls);
  EXPECT_EQ(calls.made, Calls{"close"});
  EXPECT_EQ(ending.flushed, Fault::None);
  EXPECT_EQ(ending.placed, Fault::None);
}

// A bare name lies in the current folder, which is the one synced.
TEST(PosixOutputFolder, BareNameSyncsTheCurrentFolder) {
  TempDir dir;
  const auto before = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  class FolderCalls final : public PosixFileCalls {
   public:
    std::string opened;
    int OpenFolder(const char* path) override {
      opened = path;
      return PosixFileCalls::OpenFolder(path);
    }
  } calls;
  const Ending ending = WriteOutput("result.bmp", {1, 2, 3}, calls);
  std::filesystem::current_path(before);
  EXPECT_EQ(calls.opened, ".");
  EXPECT_EQ(ending.placed, Fault::None);
  EXPECT_EQ(ReadBytes(dir.path() / "result.bmp"), (std::vector<std::uint8_t>{1, 2, 3}));
}

// A run that takes its bands top band first writes the headers, then each band at its place,
// the last bands of the file first.
TEST(PosixOutputAtPlaces, BandsWrittenLastFirstMakeTheWholeFile) {
  TempDir dir;
  const std::string target = dir / "result.bmp";
  PosixFileCalls calls;
  std::unique_ptr<WritableFile> file = CreatePosixOutput(target, calls);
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

}  // namespace
}  // namespace varnowel::test
