// The pixel formats in which Windows' PNG, JPEG and GIF decoders give their rows, each turned
// into blue, green, red and a straight alpha of 8 bits by our own rules rather than by WIC's
// format converter, whose rounding of deeper samples differs.
#pragma once

#include <wincodec.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace varnowel {

// Turns a row of `width` pixels as the frame stores them into `bgra`; `palette` holds the
// colours of an indexed format (an index past them is black).
using RowToBgra = void (*)(const std::uint8_t* row, std::size_t width,
                           const std::vector<WICColor>& palette, std::uint8_t* bgra);

struct NativeFormat {
  const WICPixelFormatGUID* format;
  unsigned bitsPerPixel;
  bool indexed;
  RowToBgra toBgra;
};

// The entry for `format`, or nullptr for one that none of the decoders gives.
const NativeFormat* NativeFormatOf(const WICPixelFormatGUID& format);

}  // namespace varnowel
