// Small PNG and GIF files made in the tests and the fuzzers' seeds, written out by plain rules
// (stored deflate blocks, and LZW codes each of one pixel), and the headers of JPEG files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>


namespace varnowel::test {

using Bytes = std::vector<std::uint8_t>;

// ---- PNG ----

struct PngChunk {
  std::string type;  // four letters
  Bytes data;
};

// PNG colour types.
enum PngColour : std::uint8_t { kGray = 0, kRgb = 2, kIndexed = 3, kGrayAlpha = 4, kRgba = 6 };

struct PngPicture {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint8_t bitDepth = 8;
  std::uint8_t colourType = kRgb;
  bool interlaced = false;  // Adam7
  std::vector<std::uint16_t> samples{};  // each pixel's samples as stored, rows top first
  Bytes palette{};       // PLTE: red, green, blue of each entry
  Bytes transparency{};  // tRNS as stored; none when empty
};

int PngChannels(std::uint8_t colourType);

// IHDR, PLTE and tRNS where given, one IDAT (a zlib stream of stored blocks), IEND.
std::vector<PngChunk> PngChunks(const PngPicture& picture);
// The signature and `chunks`, each with its length and CRC.
Bytes AssemblePng(const std::vector<PngChunk>& chunks);
Bytes EncodePng(const PngPicture& picture);

// A PNG whose header declares `width` x `height` RGB pixels of 8 bits, with one IDAT of a few
// bytes.
Bytes PngDeclaring(std::uint32_t width, std::uint32_t height);

// A zlib stream holding `raw` in stored (uncompressed) deflate blocks.
Bytes ZlibStored(const Bytes& raw);
std::uint32_t Crc32(const std::uint8_t* bytes, std::size_t count);

// ---- GIF ----

struct GifPicture {
  std::string version = "89a";
  std::uint16_t width = 0;  // the canvas
  std::uint16_t height = 0;
  Bytes globalPalette{};  // red, green, blue of 2, 4, ... 256 entries; none when empty
  std::uint16_t left = 0;  // the first frame, on the canvas
  std::uint16_t top = 0;
  std::uint16_t frameWidth = 0;
  std::uint16_t frameHeight = 0;
  Bytes localPalette{};
  bool interlaced = false;
  int transparent = -1;  // the transparency index of a graphic control extension
  Bytes indices{};       // frameWidth x frameHeight, rows top first
};

Bytes EncodeGif(const GifPicture& picture);

// ---- JPEG ----

// A JPEG's markers up to its scan: SOI, a frame header of `marker` (SOF0 baseline, SOF1
// extended, SOF3 lossless) with `precision` bits and `components` components, SOS.
Bytes JpegHeaders(std::uint8_t marker, std::uint8_t precision, std::uint8_t components);

}  // namespace varnowel::test
