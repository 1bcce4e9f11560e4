// The BMP layout: the fields of the file and information headers that layers are read by, and
// the one 24-bit file the program writes, with its row sizes.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace varnowel::bmp {

// The file header, at the start of every BMP file.
inline constexpr int kFileHeaderSize = 14;
inline constexpr int kOffsetSignature = 0;  // the two bytes "BM"
inline constexpr int kOffsetFileSize = 2;
inline constexpr int kOffsetPixelData = 10;  // where the pixel data starts (bfOffBits)

// The information header follows at byte 14; offsets below are from its start. Its first field
// is its own size, which tells its kind.
inline constexpr int kInfoSizeField = 0;

// OS/2 1.x (BITMAPCOREHEADER): 16-bit unsigned sizes, palette entries of 3 bytes.
inline constexpr std::uint32_t kCoreHeaderSize = 12;
inline constexpr int kCoreWidth = 4;
inline constexpr int kCoreHeight = 6;
inline constexpr int kCorePlanes = 8;
inline constexpr int kCoreBitCount = 10;

// Windows (BITMAPINFOHEADER and its V2 to V5 successors) and OS/2 2.x, which shares the first
// fields and may stop after any of them from the bit count on.
inline constexpr std::uint32_t kInfoHeaderSize = 40;
inline constexpr std::uint32_t kV2HeaderSize = 52;   // with red, green and blue masks
inline constexpr std::uint32_t kV3HeaderSize = 56;   // and an alpha mask
inline constexpr std::uint32_t kV4HeaderSize = 108;  // and colour space fields
inline constexpr std::uint32_t kV5HeaderSize = 124;
inline constexpr std::uint32_t kOs2HeaderSizeLeast = 16;
inline constexpr std::uint32_t kOs2HeaderSizeMost = 64;
inline constexpr int kInfoWidth = 4;
inline constexpr int kInfoHeight = 8;  // negative for a picture stored top row first
inline constexpr int kInfoPlanes = 12;
inline constexpr int kInfoBitCount = 14;
inline constexpr int kInfoCompression = 16;
inline constexpr int kInfoColoursUsed = 32;
inline constexpr int kInfoRedMask = 40;  // V2 and later; green, blue, alpha follow
inline constexpr int kPaletteEntrySize = 4;      // blue, green, red, unused
inline constexpr int kCorePaletteEntrySize = 3;  // blue, green, red

// Compression codes of Windows headers. OS/2 2.x gives 3 and 4 other meanings.
inline constexpr std::uint32_t kRgb = 0;
inline constexpr std::uint32_t kRle8 = 1;
inline constexpr std::uint32_t kRle4 = 2;
inline constexpr std::uint32_t kBitFields = 3;
inline constexpr std::uint32_t kJpeg = 4;
inline constexpr std::uint32_t kPng = 5;
inline constexpr std::uint32_t kAlphaBitFields = 6;
inline constexpr std::uint32_t kOs2Huffman = 3;
inline constexpr std::uint32_t kOs2Rle24 = 4;

// The file the program writes: a 40-byte information header, 24 bits per pixel, bottom up.
inline constexpr int kHeaderSize = kFileHeaderSize + int(kInfoHeaderSize);  // 54
inline constexpr int kOffsetInfoSize = kFileHeaderSize + kInfoSizeField;
inline constexpr int kOffsetWidth = kFileHeaderSize + kInfoWidth;
inline constexpr int kOffsetHeight = kFileHeaderSize + kInfoHeight;
inline constexpr int kOffsetPlanes = kFileHeaderSize + kInfoPlanes;
inline constexpr int kOffsetBitCount = kFileHeaderSize + kInfoBitCount;
inline constexpr int kOffsetCompression = kFileHeaderSize + kInfoCompression;

inline constexpr int kBytesPerPixel = 3;

// Largest file the 32-bit bfSize field can describe.
inline constexpr std::uint64_t kMaxFileSize = 0xFFFFFFFFull;

// Pixel bytes of one row, without fill bytes.
constexpr std::uint64_t RowBytes(std::int32_t width) {
  return std::uint64_t(kBytesPerPixel) * std::uint64_t(width);
}

// Zero bytes after each stored row so that it is a multiple of 4 bytes: width mod 4.
constexpr std::uint64_t FillCount(std::int32_t width) {
  return (4 - RowBytes(width) % 4) % 4;
}

// Bytes of one stored row, fill bytes included.
constexpr std::uint64_t RowStride(std::int32_t width) { return RowBytes(width) + FillCount(width); }

// Bytes of one stored row of `bitCount` bits per pixel in any uncompressed BMP: whole 32-bit
// words.
constexpr std::uint64_t StoredRowStride(std::int32_t width, int bitCount) {
  return (std::uint64_t(width) * std::uint64_t(bitCount) + 31) / 32 * 4;
}

// Length of the whole file written for a width x height picture (both >= 0).
constexpr std::uint64_t FileSize(std::int32_t width, std::int32_t height) {
  return kHeaderSize + RowStride(width) * std::uint64_t(height);
}

// The 54 header bytes of the file written for a width x height picture; the size must fit
// kMaxFileSize.
std::array<std::uint8_t, kHeaderSize> MakeHeader(std::int32_t width, std::int32_t height);

// Little-endian field readers over bytes held in memory.
std::uint16_t ReadU16(std::span<const std::uint8_t> bytes, int offset);
std::uint32_t ReadU32(std::span<const std::uint8_t> bytes, int offset);
std::int32_t ReadI32(std::span<const std::uint8_t> bytes, int offset);

}  // namespace varnowel::bmp
