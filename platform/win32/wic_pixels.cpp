// Rows of WIC's pixel formats as blue, green, red and alpha: samples of n < 8 bits scale as
// v x 255 / (2^n - 1), 16-bit ones (stored little-endian) as round(v x 255 / 65535); palettes
// give their entries' alpha; packed samples fill each byte from its high bits.
#include "wic_pixels.h"

#include <cstring>

#include "sample_scaling.h"

namespace varnowel {

namespace {

// Sample `i` of a row of `bits`-bit samples (1, 2, 4 or 8), the first in a byte's high bits.
template <unsigned bits>
unsigned PackedSample(const std::uint8_t* row, std::size_t i) {
  if constexpr (bits == 8) {
    return row[i];
  } else {
    constexpr unsigned perByte = 8 / bits;
    const unsigned shift = 8 - bits * unsigned(i % perByte + 1);
    return row[i / perByte] >> shift & ((1u << bits) - 1);
  }
}

std::uint16_t Little16(const std::uint8_t* at) { return std::uint16_t(at[0] | at[1] << 8); }

void Put(std::uint8_t* bgra, std::uint8_t blue, std::uint8_t green, std::uint8_t red,
         std::uint8_t alpha) {
  bgra[0] = blue;
  bgra[1] = green;
  bgra[2] = red;
  bgra[3] = alpha;
}

template <unsigned bits>
void GrayToBgra(const std::uint8_t* row, std::size_t width, const std::vector<WICColor>&,
                std::uint8_t* bgra) {
  for (std::size_t x = 0; x < width; ++x) {
    const unsigned v = PackedSample<bits>(row, x);
    const std::uint8_t gray = bits == 8 ? std::uint8_t(v) : SampleFromBits(v, bits);
    Put(bgra + 4 * x, gray, gray, gray, 255);
  }
}

void Gray16ToBgra(const std::uint8_t* row, std::size_t width, const std::vector<WICColor>&,
                  std::uint8_t* bgra) {
  for (std::size_t x = 0; x < width; ++x) {
    const std::uint8_t gray = SampleFrom16(Little16(row + 2 * x));
    Put(bgra + 4 * x, gray, gray, gray, 255);
  }
}

// Each entry is 0xAARRGGBB.
template <unsigned bits>
void IndexedToBgra(const std::uint8_t* row, std::size_t width,
                   const std::vector<WICColor>& palette, std::uint8_t* bgra) {
  for (std::size_t x = 0; x < width; ++x) {
    const unsigned index = PackedSample<bits>(row, x);
    const WICColor colour = index < palette.size() ? palette[index] : 0xFF000000;
    Put(bgra + 4 * x, std::uint8_t(colour), std::uint8_t(colour >> 8),
        std::uint8_t(colour >> 16), std::uint8_t(colour >> 24));
  }
}

void Bgr24ToBgra(const std::uint8_t* row, std::size_t width, const std::vector<WICColor>&,
                 std::uint8_t* bgra) {
  for (std::size_t x = 0; x < width; ++x) {
    const std::uint8_t* in = row + 3 * x;
    Put(bgra + 4 * x, in[0], in[1], in[2], 255);
  }
}

void Bgra32ToBgra(const std::uint8_t* row, std::size_t width, const std::vector<WICColor>&,
                  std::uint8_t* bgra) {
  std::memcpy(bgra, row, 4 * width);
}

void Rgb48ToBgra(const std::uint8_t* row, std::size_t width, const std::vector<WICColor>&,
                 std::uint8_t* bgra) {
  for (std::size_t x = 0; x < width; ++x) {
    const std::uint8_t* in = row + 6 * x;
    Put(bgra + 4 * x, SampleFrom16(Little16(in + 4)), SampleFrom16(Little16(in + 2)),
        SampleFrom16(Little16(in)), 255);
  }
}

void Rgba64ToBgra(const std::uint8_t* row, std::size_t width, const std::vector<WICColor>&,
                  std::uint8_t* bgra) {
  for (std::size_t x = 0; x < width; ++x) {
    const std::uint8_t* in = row + 8 * x;
    Put(bgra + 4 * x, SampleFrom16(Little16(in + 4)), SampleFrom16(Little16(in + 2)),
        SampleFrom16(Little16(in)), SampleFrom16(Little16(in + 6)));
  }
}

// What Windows' and Wine's PNG decoders give for each colour type and depth (gray with alpha
// as RGBA, a gray or RGB key of tRNS as an alpha channel or a palette), their JPEG decoders for
// gray and colour pictures, and their GIF decoder.
const NativeFormat kNativeFormats[] = {
    {&GUID_WICPixelFormatBlackWhite, 1, false, GrayToBgra<1>},
    {&GUID_WICPixelFormat2bppGray, 2, false, GrayToBgra<2>},
    {&GUID_WICPixelFormat4bppGray, 4, false, GrayToBgra<4>},
    {&GUID_WICPixelFormat8bppGray, 8, false, GrayToBgra<8>},
    {&GUID_WICPixelFormat16bppGray, 16, false, Gray16ToBgra},
    {&GUID_WICPixelFormat1bppIndexed, 1, true, IndexedToBgra<1>},
    {&GUID_WICPixelFormat2bppIndexed, 2, true, IndexedToBgra<2>},
    {&GUID_WICPixelFormat4bppIndexed, 4, true, IndexedToBgra<4>},
    {&GUID_WICPixelFormat8bppIndexed, 8, true, IndexedToBgra<8>},
    {&GUID_WICPixelFormat24bppBGR, 24, false, Bgr24ToBgra},
    {&GUID_WICPixelFormat32bppBGRA, 32, false, Bgra32ToBgra},
    {&GUID_WICPixelFormat48bppRGB, 48, false, Rgb48ToBgra},
    {&GUID_WICPixelFormat64bppRGBA, 64, false, Rgba64ToBgra},
};

}  // namespace

const NativeFormat* NativeFormatOf(const WICPixelFormatGUID& format) {
  for (const NativeFormat& native : kNativeFormats) {
    if (IsEqualGUID(*native.format, format)) return &native;
  }
  return nullptr;
}

}  // namespace varnowel
