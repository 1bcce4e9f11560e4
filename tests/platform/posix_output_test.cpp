// The POSIX output's system calls in their order: room taken, the data flushed and the file
// closed before it replaces the target, the folder synced after the rename; a failure at each
// step told and the target kept; a device written in place with none of them.
#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <string>
#include <vector>

#include "output_steps.h"
#include "posix/output_file.h"

namespace varnowel::test {
namespace {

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

using Case = StepCase<int>;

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
  ExpectSteps<RecordingCalls>(GetParam(), [](const std::string& target, PosixFileCalls& calls) {
    return CreatePosixOutput(target, calls);
  });
}

INSTANTIATE_TEST_SUITE_P(Steps, PosixOutput, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PosixOutputInPlace, DeviceIsNeitherGivenRoomNorFlushedNorReplaced) {
  RecordingCalls calls;
  const Ending ending =
      WriteOutput(CreatePosixOutput("/dev/null", calls), std::vector<std::uint8_t>(1000, 1));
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
  const Ending ending = WriteOutput(CreatePosixOutput("result.bmp", calls), {1, 2, 3});
  std::filesystem::current_path(before);
  EXPECT_EQ(calls.opened, ".");
  EXPECT_EQ(ending.placed, Fault::None);
  EXPECT_EQ(ReadBytes(dir.path() / "result.bmp"), (std::vector<std::uint8_t>{1, 2, 3}));
}

// A run that takes its bands top band first writes the headers, then each band at its place,
// the last bands of the file first.
TEST(PosixOutputAtPlaces, BandsWrittenLastFirstMakeTheWholeFile) {
  PosixFileCalls calls;
  ExpectBandsWrittenLastFirstToMakeTheWholeFile(
      [&](const std::string& target) { return CreatePosixOutput(target, calls); });
}

}  // namespace
}  // namespace varnowel::test
