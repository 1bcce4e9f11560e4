// What a layer file's headers say: whether it can be read, its size, and how its pixels decode.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "varnowel/layers/bmp_layout.h"
#include "varnowel/status.h"

namespace varnowel {

// How the pixel data is stored.
enum class PixelEncoding {
  Rgb24,    // three bytes a pixel, blue, green, red
  Palette,  // 1, 2, 4 or 8 bits a pixel, an index into the palette
  Masks,    // 16 or 32 bits a pixel, each channel a run of bits
  Rle8,     // run lengths of 8-bit palette indices
  Rle4,     // run lengths of 4-bit palette indices
  Photo,    // a PNG, JPEG or GIF, decoded by the platform's codec
};

// How a photo's stored rows turn into the picture shown: its EXIF orientation, 1 (as stored)
// to 8. Orientations 5 to 8 swap width and height.
using Orientation = int;
inline constexpr Orientation kAsStored = 1;
inline bool SwapsSides(Orientation orientation) { return orientation >= 5; }
// Of the orientations that keep the sides: 2 and 3 mirror each row, 3 and 4 put the bottom row
// on top.
inline bool Mirrors(Orientation orientation) { return orientation == 2 || orientation == 3; }
inline bool TurnsUpsideDown(Orientation orientation) {
  return orientation == 3 || orientation == 4;
}

struct Colour {
  std::uint8_t blue = 0, green = 0, red = 0;
};

inline constexpr int kPaletteSize = 256;

// Which channel each entry of LayerLayout::masks selects.
enum MaskChannel { kBlueMask, kGreenMask, kRedMask, kAlphaMask, kMaskCount };

// Everything the decoders need to know of a layer that can be read.
struct LayerLayout {
  std::int32_t width = 0;
  std::int32_t height = 0;  // rows, never negative
  bool topDown = false;     // the file stores the top row first
  int bitCount = 0;
  PixelEncoding encoding = PixelEncoding::Rgb24;
  std::uint64_t pixelOffset = 0;  // where the pixel data starts in the file
  // Palette and RLE encodings: the colours as stored; indices past them are black.
  std::array<Colour, kPaletteSize> palette{};
  // Masks encoding: the bits of each channel; the alpha mask is 0 when pixels carry no alpha.
  std::array<std::uint32_t, kMaskCount> masks{};
  // Photo encoding: whether pixels may be less than opaque, and how the stored picture turns
  // into this one (width and height are the turned picture's).
  bool photoAlpha = false;
  Orientation orientation = kAsStored;

  bool HasAlpha() const {
    return encoding == PixelEncoding::Masks ? masks[kAlphaMask] != 0
                                            : encoding == PixelEncoding::Photo && photoAlpha;
  }
  // Bytes of one stored row of an uncompressed encoding.
  std::uint64_t StoredStride() const { return bmp::StoredRowStride(width, bitCount); }
};

// What the headers say. `layout` is complete when `fault` is None.
struct LayerHeader {
  Fault fault = Fault::None;  // None, LayerUnsupported or LayerDamaged
  Refusal refusal = Refusal::None;
  int bitCount = 0;      // as stored; 0 when the file is too short to hold one
  bool hasSize = false;  // the headers hold a width and height: layout.width and height
  LayerLayout layout;
};

// The most bytes from the start of a file that ReadBmpHeader looks at: the largest headers,
// four masks and a palette of 256 entries.
inline constexpr std::size_t kHeadBytes =
    bmp::kFileHeaderSize + bmp::kV5HeaderSize + 16 + kPaletteSize * bmp::kPaletteEntrySize;

// Reads a BMP's headers from `head`, the first bytes of a file of `fileLength` bytes (the first
// kHeadBytes, or the whole file when it is shorter). Checks that they describe a picture this
// program reads, consistently, and that the file holds its masks, palette and, uncompressed,
// every pixel row; run lengths are checked as they are decoded.
LayerHeader ReadBmpHeader(std::span<const std::uint8_t> head, std::uint64_t fileLength);

}  // namespace varnowel
