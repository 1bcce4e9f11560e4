// How the photo codecs of every platform turn stored samples of other depths into 8 bits:
// n < 8 bits as v x 255 / (2^n - 1), 16 bits as round(v x 255 / 65535), as the bit masks of
// BMPs do.
#pragma once

#include <cstdint>

namespace varnowel {

// A sample of `bits` < 8 bits as 8: 255 divides by 2^n - 1 for 1, 2 and 4 bits, so this is exact.
constexpr std::uint8_t SampleFromBits(unsigned value, unsigned bits) {
  return std::uint8_t(value * 255 / ((1u << bits) - 1));
}

// A 16-bit sample as 8, rounded to nearest (v x 255 / 65535 never lies half way).
constexpr std::uint8_t SampleFrom16(std::uint16_t value) {
  return std::uint8_t((std::uint32_t(value) * 255 + 32767) / 65535);
}

}  // namespace varnowel
