// Layer files put together field by field for the fuzzers' seeds.
#include "raw_bmp.h"

namespace varnowel::fuzz {

namespace {

// Writes the low `size` bytes of `value` at `at`, growing `out` as needed.
void Put(Bytes& out, std::size_t at, std::uint32_t value, int size) {
  if (out.size() < at + std::size_t(size)) out.resize(at + std::size_t(size), 0);
  for (int i = 0; i < size; ++i) out[at + std::size_t(i)] = std::uint8_t(value >> (8 * i));
}

}  // namespace

Bytes AssembleBmp(const RawBmp& raw) {
  const std::size_t infoEnd = 14 + std::size_t(raw.infoSize);
  Bytes out(infoEnd, 0);
  out[0] = std::uint8_t(raw.signature[0]);
  out[1] = std::uint8_t(raw.signature[1]);
  Put(out, 14, raw.infoSize, 4);
  if (raw.infoSize == 12) {
    Put(out, 18, std::uint32_t(raw.width), 2);
    Put(out, 20, std::uint32_t(raw.height), 2);
    Put(out, 22, raw.planes, 2);
    Put(out, 24, raw.bitCount, 2);
  } else {
    // Fields that do not fit a short header are left out.
    const auto field = [&](std::size_t offset, std::uint32_t value, int size) {
      if (offset + std::size_t(size) <= raw.infoSize) Put(out, 14 + offset, value, size);
    };
    field(4, std::uint32_t(raw.width), 4);
    field(8, std::uint32_t(raw.height), 4);
    field(12, raw.planes, 2);
    field(14, raw.bitCount, 2);
    field(16, raw.compression, 4);
    field(24, 2835, 4);  // 72 dots an inch, as many writers put it
    field(28, 2835, 4);
    field(32, raw.coloursUsed, 4);
  }
  for (std::size_t i = 0; i < raw.masks.size(); ++i) Put(out, 54 + 4 * i, raw.masks[i], 4);
  out.insert(out.end(), raw.palette.begin(), raw.palette.end());
  // The pixels follow what is there; an offset before its end only says so.
  const std::uint32_t offset = raw.pixelOffset.value_or(std::uint32_t(out.size()));
  // Bytes between the palette and the pixels: a pattern, never mistaken for zeros.
  for (std::size_t i = out.size(); i < offset; ++i) out.push_back(std::uint8_t(0xA5 ^ i));
  Put(out, 10, offset, 4);
  out.insert(out.end(), raw.pixels.begin(), raw.pixels.end());
  Put(out, 2, std::uint32_t(out.size()), 4);
  return out;
}

Bytes PackRows(int width, int height, int bits,
               const std::function<std::uint32_t(int x, int row)>& value) {
  const std::size_t stride = (std::size_t(width) * std::size_t(bits) + 31) / 32 * 4;
  Bytes out(stride * std::size_t(height), 0);
  for (int row = 0; row < height; ++row) {
    std::uint8_t* at = out.data() + stride * std::size_t(row);
    for (int x = 0; x < width; ++x) {
      const std::uint32_t v = value(x, row);
      if (bits < 8) {
        const int bit = x * bits;
        at[bit / 8] |= std::uint8_t((v & ((1u << bits) - 1)) << (8 - bits - bit % 8));
      } else {
        for (int i = 0; i < bits / 8; ++i) at[x * (bits / 8) + i] = std::uint8_t(v >> (8 * i));
      }
    }
  }
  return out;
}

}  // namespace varnowel::fuzz
