// Layer files put together field by field for the fuzzers' seeds: any header, palette, masks
// and pixel bytes, exactly as the file stores them.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace varnowel::fuzz {

using Bytes = std::vector<std::uint8_t>;

struct RawBmp {
  std::uint32_t infoSize = 40;  // 12: OS/2 1.x, 16-bit sizes; otherwise fields cut to fit
  std::int32_t width = 0;
  std::int32_t height = 0;      // negative: the top row stored first
  std::uint16_t planes = 1;
  std::uint16_t bitCount = 24;
  std::uint32_t compression = 0;
  std::uint32_t coloursUsed = 0;
  std::vector<std::uint32_t> masks;  // red, green, blue (, alpha) from file offset 54 on
  Bytes palette;                     // entries as stored, 3 or 4 bytes each
  Bytes pixels;                      // rows or run lengths as stored
  std::optional<std::uint32_t> pixelOffset;  // bfOffBits; by default right after the palette
  char signature[2] = {'B', 'M'};
};

Bytes AssembleBmp(const RawBmp& raw);

// Rows of `width` x `height` values of `bits` bits, as an uncompressed file stores them:
// packed from a byte's high bits below 8 bits, little-endian from 8 bits, each row filled to
// whole 32-bit words. value(x, row) gives each, row 0 stored first.
Bytes PackRows(int width, int height, int bits,
               const std::function<std::uint32_t(int x, int row)>& value);

}  // namespace varnowel::fuzz
