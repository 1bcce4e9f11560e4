// The engine's platform on POSIX systems.
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <thread>
#include <vector>

#include "native_platform.h"
#include "posix/photo_codecs.h"
#include "posix/output_file.h"
#include "posix/scratch_file.h"

namespace varnowel {

namespace {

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
  static PosixFileCalls systemCalls;
  return CreatePosixOutput(target, systemCalls);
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
