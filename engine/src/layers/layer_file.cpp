// File operations on an open layer: 64-bit positions, whole reads.
#include "layer_file.h"

namespace varnowel {

bool SeekTo(std::FILE* file, std::uint64_t offset) {
#ifdef _WIN32
  return _fseeki64(file, static_cast<long long>(offset), SEEK_SET) == 0;
#else
  return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
#endif
}

bool ReadExactly(std::FILE* file, std::uint8_t* bytes, std::size_t count) {
  return std::fread(bytes, 1, count, file) == count;
}

}  // namespace varnowel
