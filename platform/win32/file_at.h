// Reading and writing a file at an offset, whole, on a handle opened for synchronous use: there
// an OVERLAPPED names the offset of one read or write, which finishes before the call returns.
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

inline DWORD Piece(std::size_t count) { return DWORD(std::min<std::size_t>(count, 1u << 30)); }

}  // namespace file_at

// Writes every byte of `count` at `offset`; false on an error.
inline bool WriteAllAt(HANDLE file, std::uint64_t offset, const std::uint8_t* bytes,
                       std::size_t count) {
  while (count > 0) {
    OVERLAPPED at = file_at::At(offset);
    DWORD done = 0;
    if (!WriteFile(file, bytes, file_at::Piece(count), &done, &at) || done == 0) return false;
    bytes += done;
    offset += done;
    count -= done;
  }
  return true;
}

// Reads `count` bytes at `offset`; false on an error or where the file ends first.
inline bool ReadAllAt(HANDLE file, std::uint64_t offset, std::uint8_t* bytes,
                      std::size_t count) {
  while (count > 0) {
    OVERLAPPED at = file_at::At(offset);
    DWORD done = 0;
    if (!ReadFile(file, bytes, file_at::Piece(count), &done, &at) || done == 0) return false;
    bytes += done;
    offset += done;
    count -= done;
  }
  return true;
}

}  // namespace varnowel
