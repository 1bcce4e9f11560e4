// A PNG's header: IHDR, then the chunks up to the first IDAT, each only by its length and type.
#include <cstring>

#include "header_bytes.h"
#include "photo_headers.h"

namespace varnowel {

namespace {

constexpr std::uint32_t kLongestChunk = 0x7FFFFFFF;
constexpr std::size_t kSignatureBytes = 8;
constexpr std::size_t kIhdrBytes = 13;

enum PngColour : std::uint8_t { kGray = 0, kRgb = 2, kIndexed = 3, kGrayAlpha = 4, kRgba = 6 };

// The samples a pixel has in `colour`, or 0 when the colour type and bit depth do not go
// together.
int ChannelsOf(std::uint8_t colour, std::uint8_t depth) {
  const bool wide = depth == 8 || depth == 16;
  switch (colour) {
    case kGray: return depth == 1 || depth == 2 || depth == 4 || wide ? 1 : 0;
    case kRgb: return wide ? 3 : 0;
    case kIndexed: return depth == 1 || depth == 2 || depth == 4 || depth == 8 ? 1 : 0;
    case kGrayAlpha: return wide ? 2 : 0;
    case kRgba: return wide ? 4 : 0;
    default: return 0;
  }
}

struct Chunk {
  std::uint32_t length = 0;
  char type[5] = {};
};

// The next chunk's length and type, its data and CRC within the file; false otherwise.
bool NextChunk(HeaderBytes& in, Chunk& chunk) {
  std::uint8_t head[8];
  if (!in.Read(head, sizeof head)) return false;
  chunk.length = Big32(head);
  std::memcpy(chunk.type, head + 4, 4);
  return chunk.length <= kLongestChunk && chunk.length + std::uint64_t(4) <=
                                              in.length() - in.position();
}

}  // namespace

PhotoHeader ReadPngHeader(ReadableFile& file) {
  PhotoHeader header;
  header.fault = Fault::LayerDamaged;
  HeaderBytes in(file);
  Chunk chunk;
  std::uint8_t ihdr[kIhdrBytes];
  if (!in.Skip(kSignatureBytes) || !NextChunk(in, chunk) ||
      std::strcmp(chunk.type, "IHDR") != 0 || chunk.length != kIhdrBytes ||
      !in.Read(ihdr, sizeof ihdr) || !in.Skip(4))
    return header;
  const std::uint32_t width = Big32(ihdr), height = Big32(ihdr + 4);
  const std::uint8_t depth = ihdr[8], colour = ihdr[9], interlace = ihdr[12];
  const int channels = ChannelsOf(colour, depth);
  if (width == 0 || height == 0 || width > kLongestChunk || height > kLongestChunk ||
      channels == 0 || ihdr[10] != 0 || ihdr[11] != 0 || interlace > 1)
    return header;
  header.size = {std::int32_t(width), std::int32_t(height)};
  header.bitCount = channels * depth;

  bool transparency = false;
  for (;;) {
    if (!NextChunk(in, chunk) || std::strcmp(chunk.type, "IEND") == 0) return header;
    if (std::strcmp(chunk.type, "IDAT") == 0) break;
    if (std::strcmp(chunk.type, "tRNS") == 0) transparency = true;
    if (!in.Skip(chunk.length + std::uint64_t(4))) return header;
  }
  header.fault = Fault::None;
  header.hasAlpha = transparency || colour == kGrayAlpha || colour == kRgba;
  return header;
}

}  // namespace varnowel
