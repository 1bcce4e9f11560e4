// The engine's platform on POSIX systems.
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>
#include <thread>
#include <vector>

#include "native_platform.h"
#include "posix/photo_codecs.h"
#include "posix/scratch_file.h"

namespace varnowel {

namespace {

// Every byte of `count`, through interruptions and partial writes; false on an error.
bool WriteAll(int fd, const std::uint8_t* bytes, std::size_t count) {
  while (count > 0) {
    const ssize_t written = write(fd, bytes, count);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes += written;
    count -= std::size_t(written);
  }
  return true;
}

class PosixReadableFile final : public ReadableFile {
 public:
  explicit PosixReadableFile(int fd) : fd_(fd) {}
  ~PosixReadableFile() override { close(fd_); }

  std::size_t Read(std::uint8_t* bytes, std::size_t count) override {
    std::size_t done = 0;
    while (done < count) {
      const ssize_t got = read(fd_, bytes + done, count - done);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      done += std::size_t(got);
    }
    return done;
  }

  bool Seek(std::uint64_t offset) override {
    return offset <= std::uint64_t(INT64_MAX) && lseek(fd_, off_t(offset), SEEK_SET) >= 0;
  }

  std::uint64_t Length() override {
    struct stat info;
    return fstat(fd_, &info) == 0 && info.st_size > 0 ? std::uint64_t(info.st_size) : 0;
  }

 private:
  int fd_;
};

// A new file beside the target, made and written through one descriptor, renamed over the
// target when complete; or the target itself where it is a device or pipe.
class PosixWritableFile final : public WritableFile {
 public:
  PosixWritableFile(int fd, std::string written, std::string target)
      : fd_(fd), written_(std::move(written)), target_(std::move(target)) {}

  ~PosixWritableFile() override {
    if (fd_ >= 0) close(fd_);
    if (!placed_ && !InPlace()) unlink(written_.c_str());
  }

  bool Write(const std::uint8_t* bytes, std::size_t count) override {
    return WriteAll(fd_, bytes, count);
  }

  void StartWritingOut() override {
    // Linux's sync_file_range: the pages start on their way to the disk and the run goes on.
    // ext4 would write them all out in the rename that replaces the old result otherwise.
    if (!InPlace()) sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
  }

  Fault PutInPlace() override {
    const int closed = close(fd_);
    fd_ = -1;
    if (closed != 0) return Fault::OutputWriteFailed;
    if (InPlace()) return Fault::None;
    // The old file is replaced by the finished one in one step.
    if (std::rename(written_.c_str(), target_.c_str()) != 0) return Fault::OutputOpenFailed;
    placed_ = true;
    return Fault::None;
  }

  bool InPlace() const override { return written_ == target_; }

 private:

  int fd_;
  std::string written_;  // the new file, or the target when written in place
  std::string target_;
  bool placed_ = false;
};

// A new file ".varnowel-XXXXXX" in the folder of `target`, made with the mode a new file gets
// (0666 less the process's umask, which the system applies), or -1.
int CreateBeside(const std::string& target, std::string& path) {
  const auto slash = target.rfind('/');
  const std::string folder =
      slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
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

std::optional<std::string> NativePlatform::CurrentDirectory() {
  std::vector<char> buffer(256);
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return std::nullopt;
    buffer.resize(buffer.size() * 2);
  }
  return std::string(buffer.data());
}

std::string NativePlatform::PathIn(const std::string& folder, const std::string& name) {
  return folder + '/' + name;
}

std::unique_ptr<ReadableFile> NativePlatform::OpenForReading(const std::string& path) {
  // Not blocking: a pipe opens at once, without a writer, and is then refused as no regular
  // file. Reads of a regular file are not affected.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return nullptr;
  }
  return std::make_unique<PosixReadableFile>(fd);
}

std::unique_ptr<WritableFile> NativePlatform::CreateOutput(const std::string& target) {
  struct stat info;
  if (stat(target.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    // A device or pipe is written in place; a folder does not open for writing.
    const int fd = open(target.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    return std::make_unique<PosixWritableFile>(fd, target, target);
  }
  std::string path;
  const int fd = CreateBeside(target, path);
  if (fd < 0) return nullptr;
  return std::make_unique<PosixWritableFile>(fd, path, target);
}

std::unique_ptr<PhotoDecoder> NativePlatform::OpenPhoto(PhotoFormat format, ReadableFile& file) {
  switch (format) {
    case PhotoFormat::Png: return OpenPngDecoder(file);
    case PhotoFormat::Jpeg: return OpenJpegDecoder(file);
    case PhotoFormat::Gif: return OpenGifDecoder(file);
  }
  return nullptr;
}

std::unique_ptr<ScratchFile> NativePlatform::CreateScratchFile() {
  return CreatePosixScratchFile();
}

unsigned NativePlatform::UsableProcessors() {
#if defined(__linux__)
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) return unsigned(CPU_COUNT(&allowed));
#endif
  const unsigned count = std::thread::hardware_concurrency();
  return count > 0 ? count : 1;
}

}  // namespace varnowel
