// Reading a photo's header fields from its file, every read checked against the file's end.
#pragma once

#include <cstddef>
#include <cstdint>

#include "varnowel/platform.h"

namespace varnowel {

class HeaderBytes {
 public:
  explicit HeaderBytes(ReadableFile& file) : file_(file), length_(file.Length()) {
    file_.Seek(0);
  }

  std::uint64_t position() const { return position_; }
  std::uint64_t length() const { return length_; }

  // The next `count` bytes; false when the file ends first.
  bool Read(std::uint8_t* bytes, std::size_t count) {
    if (file_.Read(bytes, count) != count) return false;
    position_ += count;
    return true;
  }
  bool Byte(std::uint8_t& byte) { return Read(&byte, 1); }
  // Moves on `count` bytes; false when that is past the file's end.
  bool Skip(std::uint64_t count) {
    if (count > length_ - position_ || !file_.Seek(position_ + count)) return false;
    position_ += count;
    return true;
  }

 private:
  ReadableFile& file_;
  std::uint64_t length_;
  std::uint64_t position_ = 0;
};

inline std::uint32_t Big16(const std::uint8_t* at) { return std::uint32_t(at[0] << 8 | at[1]); }
inline std::uint32_t Big32(const std::uint8_t* at) {
  return std::uint32_t(at[0]) << 24 | std::uint32_t(at[1]) << 16 | Big16(at + 2);
}
inline std::uint32_t Little16(const std::uint8_t* at) {
  return std::uint32_t(at[0] | at[1] << 8);
}

}  // namespace varnowel
