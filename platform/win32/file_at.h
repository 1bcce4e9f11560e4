// Writing and reading a file whole, after what was written before or at an offset, on a handle
// opened for synchronous use: there an OVERLAPPED names the offset of one read or write, which
// finishes before the call returns.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace varnowel {

namespace file_at {

inline OVERLAPPED At(std::uint64_t offset) {
  OVERLAPPED at{};
  at.Offset = DWORD(offset);
  at.OffsetHigh = DWORD(offset >> 32);
  return at;
}

// Calls `step(done, piece, moved)`, which moves `piece` bytes from `done` on as WriteFile and
// ReadFile do and tells in `moved` how many it moved, until all `count` are moved; false on an
// error or where a call moves nothing (the file ends).
template <typename Step>
bool Whole(std::size_t count, Step step) {
  for (std::size_t done = 0; done < count;) {
    const DWORD piece = DWORD(std::min<std::size_t>(count - done, 1u << 30));
    DWORD moved = 0;
    if (!step(done, piece, moved) || moved == 0) return false;
    done += moved;
  }
  return true;
}

}  // namespace file_at

// Writes every byte of `count` after those written before; false on an error.
inline bool WriteAll(HANDLE file, const std::uint8_t* bytes, std::size_t count) {
  return file_at::Whole(count, [&](std::size_t done, DWORD piece, DWORD& moved) {
    return WriteFile(file, bytes + done, piece, &moved, nullptr);
  });
}

// Writes every byte of `count` at `offset`; false on an error.
inline bool WriteAllAt(HANDLE file, std::uint64_t offset, const std::uint8_t* bytes,
                       std::size_t count) {
  return file_at::Whole(count, [&](std::size_t done, DWORD piece, DWORD& moved) {
    OVERLAPPED at = file_at::At(offset + done);
    return WriteFile(file, bytes + done, piece, &moved, &at);
  });
}

// Reads `count` bytes at `offset`; false on an error or where the file ends first.
inline bool ReadAllAt(HANDLE file, std::uint64_t offset, std::uint8_t* bytes,
                      std::size_t count) {
  return file_at::Whole(count, [&](std::size_t done, DWORD piece, DWORD& moved) {
    OVERLAPPED at = file_at::At(offset + done);
    return ReadFile(file, bytes + done, piece, &moved, &at);
  });
}

}  // namespace varnowel
