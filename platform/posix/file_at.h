// Writing and reading a file whole, after what was written before or at an offset: through
// interruptions and partial calls.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>

namespace varnowel {

namespace file_at {

// Calls `step(done)`, which moves the bytes from `done` on as write, pwrite and pread do and
// returns how many it moved, until all `count` are moved; false on an error or where a call
// moves nothing (the file ends).
template <typename Step>
bool Whole(std::size_t count, Step step) {
  for (std::size_t done = 0; done < count;) {
    const ssize_t moved = step(done);
    if (moved < 0 && errno == EINTR) continue;
    if (moved <= 0) return false;
    done += std::size_t(moved);
  }
  return true;
}

}  // namespace file_at

// Writes every byte of `count` after those written before; false on an error.
inline bool WriteAll(int fd, const std::uint8_t* bytes, std::size_t count) {
  return file_at::Whole(count,
                        [&](std::size_t done) { return write(fd, bytes + done, count - done); });
}

// Writes every byte of `count` at `offset`; false on an error.
inline bool WriteAllAt(int fd, std::uint64_t offset, const std::uint8_t* bytes,
                       std::size_t count) {
  return file_at::Whole(count, [&](std::size_t done) {
    return pwrite(fd, bytes + done, count - done, off_t(offset + done));
  });
}

// Reads `count` bytes at `offset`; false on an error or where the file ends first.
inline bool ReadAllAt(int fd, std::uint64_t offset, std::uint8_t* bytes, std::size_t count) {
  return file_at::Whole(count, [&](std::size_t done) {
    return pread(fd, bytes + done, count - done, off_t(offset + done));
  });
}

}  // namespace varnowel
