// The output of a run on POSIX systems: a new file beside the target, flushed, renamed over
// it and the rename made durable; or the target itself where it is a device or pipe.
#include "output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <random>

#include "file_at.h"

namespace varnowel {

int PosixFileCalls::Reserve(int fd, off_t bytes) {
#if defined(__linux__)
  // The size stays that of what is written, so that a file cut short never looks whole.
  // posix_fallocate is not used: where the file system cannot take room at once, it writes
  // a byte into every block instead, which is slower than taking no room at all.
  return fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, bytes);
#else
  (void)fd;
  (void)bytes;
  errno = EOPNOTSUPP;
  return -1;
#endif
}

int PosixFileCalls::FlushData(int fd) { return fdatasync(fd); }
int PosixFileCalls::Close(int fd) { return close(fd); }
int PosixFileCalls::Rename(const char* from, const char* to) { return std::rename(from, to); }
int PosixFileCalls::Unlink(const char* path) { return unlink(path); }
int PosixFileCalls::OpenFolder(const char* path) {
  return open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}
int PosixFileCalls::Sync(int fd) { return fsync(fd); }
void PosixFileCalls::SyncAll() { sync(); }

namespace {

// The folder part of `path` with its slash, or "" for a bare name.
std::string FolderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// A new file beside the target, made and written through one descriptor, renamed over the
// target when complete; or the target itself where it is a device or pipe.
class PosixWritableFile final : public WritableFile {
 public:
  PosixWritableFile(int fd, std::string written, std::string target, PosixFileCalls& calls)
      : fd_(fd), written_(std::move(written)), target_(std::move(target)), calls_(calls) {}

  ~PosixWritableFile() override {
    if (fd_ >= 0) calls_.Close(fd_);
    if (!placed_ && !InPlace()) calls_.Unlink(written_.c_str());
  }

  void Reserve(std::uint64_t bytes) override {
    if (!InPlace() && bytes <= std::uint64_t(INT64_MAX)) calls_.Reserve(fd_, off_t(bytes));
  }

  bool Write(const std::uint8_t* bytes, std::size_t count) override {
    return WriteAll(fd_, bytes, count);
  }
  bool WriteAt(std::uint64_t offset, const std::uint8_t* bytes, std::size_t count) override {
    return WriteAllAt(fd_, offset, bytes, count);
  }

  void StartWritingOut() override {
    // Linux's sync_file_range: the pages start on their way to the disk and the run goes on,
    // so that the flush at the end finds little left to write.
    if (!InPlace()) sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
  }

  Fault Flush() override {
    // A device or pipe has no cache of ours to flush.
    const bool flushed = InPlace() || calls_.FlushData(fd_) == 0;
    const bool closed = calls_.Close(fd_) == 0;
    fd_ = -1;
    return flushed && closed ? Fault::None : Fault::OutputWriteFailed;
  }

  Fault PutInPlace() override {
    if (InPlace()) return Fault::None;
    // The old file is replaced by the finished one in one step.
    if (calls_.Rename(written_.c_str(), target_.c_str()) != 0) return Fault::OutputOpenFailed;
    placed_ = true;
    return SyncFolder() ? Fault::None : Fault::OutputWriteFailed;
  }

  bool InPlace() const override { return written_ == target_; }

 private:
  // A rename lasts once the folder that holds it is on the disk. A folder this process may
  // write into but not read does not open for that; then everything is synced.
  bool SyncFolder() {
    const std::string folder = FolderOf(target_);
    const int fd = calls_.OpenFolder(folder.empty() ? "." : folder.c_str());
    if (fd < 0) {
      calls_.SyncAll();
      return true;
    }
    // A file system that syncs no folders (EINVAL) keeps its renames as it keeps them.
    const bool synced = calls_.Sync(fd) == 0 || errno == EINVAL;
    calls_.Close(fd);
    return synced;
  }

  int fd_;
  std::string written_;  // the new file, or the target when written in place
  std::string target_;
  PosixFileCalls& calls_;
  bool placed_ = false;
};

// A new file ".varnowel-XXXXXX" in the folder of `target`, made with the mode a new file gets
// (0666 less the process's umask, which the system applies), or -1.
int CreateBeside(const std::string& target, std::string& path) {
  const std::string folder = FolderOf(target);
  static constexpr char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  thread_local std::mt19937 random{std::random_device{}()};
  std::uniform_int_distribution<int> letter(0, int(sizeof kLetters) - 2);
  for (int attempt = 0; attempt < 100; ++attempt) {
    path = folder + ".varnowel-";
    for (int i = 0; i < 6; ++i) path += kLetters[letter(random)];
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

}  // namespace

std::unique_ptr<WritableFile> CreatePosixOutput(const std::string& target,
                                                PosixFileCalls& calls) {
  struct stat info;
  if (stat(target.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    // A device or pipe is written in place; a folder does not open for writing. Opening a
    // pipe waits for a reader; a signal ends the wait (EINTR) and the run with it.
    const int fd = open(target.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    return std::make_unique<PosixWritableFile>(fd, target, target, calls);
  }
  std::string path;
  const int fd = CreateBeside(target, path);
  if (fd < 0) return nullptr;
  return std::make_unique<PosixWritableFile>(fd, path, target, calls);
}

}  // namespace varnowel
