// Reading and writing a file at an offset, whole: through interruptions and partial calls.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>

namespace varnowel {

// Writes every byte of `count` at `offset`; false on an error.
inline bool WriteAllAt(int fd, std::uint64_t offset, const std::uint8_t* bytes,
                       std::size_t count) {
  while (count > 0) {
    const ssize_t done = pwrite(fd, bytes, count, off_t(offset));
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return false;
    bytes += done;
    offset += std::uint64_t(done);
    count -= std::size_t(done);
  }
  return true;
}

// Reads `count` bytes at `offset`; false on an error or where the file ends first.
inline bool ReadAllAt(int fd, std::uint64_t offset, std::uint8_t* bytes, std::size_t count) {
  while (count > 0) {
    const ssize_t done = pread(fd, bytes, count, off_t(offset));
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return false;
    bytes += done;
    offset += std::uint64_t(done);
    count -= std::size_t(done);
  }
  return true;
}

}  // namespace varnowel
