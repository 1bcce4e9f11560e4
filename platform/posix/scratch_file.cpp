// The POSIX scratch file: made without a name (O_TMPFILE) where the file system allows, else
// made with a name that is removed at once; either way it is gone when closed or when the
// process ends, however it ends.
#include "scratch_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "file_at.h"

namespace varnowel {

namespace {

class PosixScratchFile final : public ScratchFile {
 public:
  explicit PosixScratchFile(int fd) : fd_(fd) {}
  ~PosixScratchFile() override { close(fd_); }
  PosixScratchFile(const PosixScratchFile&) = delete;
  PosixScratchFile& operator=(const PosixScratchFile&) = delete;

  bool WriteAt(std::uint64_t offset, const std::uint8_t* bytes, std::size_t count) override {
    return WriteAllAt(fd_, offset, bytes, count);
  }

  bool ReadAt(std::uint64_t offset, std::uint8_t* bytes, std::size_t count) override {
    return ReadAllAt(fd_, offset, bytes, count);
  }

 private:
  int fd_;
};

std::string ScratchFolder() {
  const char* folder = std::getenv("TMPDIR");
  return folder && *folder ? folder : "/tmp";
}

}  // namespace

std::unique_ptr<ScratchFile> CreatePosixScratchFile() {
  const std::string folder = ScratchFolder();
  int fd = -1;
#ifdef O_TMPFILE
  fd = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
#endif
  if (fd < 0) {
    // A file system without O_TMPFILE: a named file, its name removed before it is used.
    std::string pattern = folder + "/.varnowel-rows-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return nullptr;
    unlink(name.data());
  }
  return std::make_unique<PosixScratchFile>(fd);
}

}  // namespace varnowel
