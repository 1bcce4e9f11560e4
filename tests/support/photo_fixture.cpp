// Small PNG and GIF files written out by plain rules, and the headers of JPEG files.
#include "photo_fixture.h"

#include <algorithm>

namespace varnowel::test {

namespace {

void PutBig32(Bytes& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(std::uint8_t(value >> shift));
}

void PutLittle16(Bytes& out, std::uint16_t value) {
  out.push_back(std::uint8_t(value));
  out.push_back(std::uint8_t(value >> 8));
}

// The Adam7 passes: first column and row, and the steps between them; one pass for a picture
// that is not interlaced.
struct Pass {
  std::uint32_t x, y, dx, dy;
};
constexpr Pass kAdam7[] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                           {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
constexpr Pass kWhole[] = {{0, 0, 1, 1}};

// The scanlines of one pass: each a filter byte 0 and the samples packed at the bit depth, the
// first sample in the high bits of a byte, 16-bit samples high byte first.
void PutPass(const PngPicture& picture, const Pass& pass, Bytes& raw) {
  const int channels = PngChannels(picture.colourType);
  for (std::uint32_t y = pass.y; y < picture.height; y += pass.dy) {
    if (pass.x >= picture.width) return;
    raw.push_back(0);
    unsigned bits = 0, filled = 0;
    for (std::uint32_t x = pass.x; x < picture.width; x += pass.dx) {
      for (int c = 0; c < channels; ++c) {
        const std::uint16_t sample =
            picture.samples[(std::size_t(y) * picture.width + x) * channels + std::size_t(c)];
        if (picture.bitDepth == 16) {
          raw.push_back(std::uint8_t(sample >> 8));
          raw.push_back(std::uint8_t(sample));
        } else if (picture.bitDepth == 8) {
          raw.push_back(std::uint8_t(sample));
        } else {
          bits = bits << picture.bitDepth | sample;
          filled += picture.bitDepth;
          if (filled == 8) {
            raw.push_back(std::uint8_t(bits));
            bits = filled = 0;
          }
        }
      }
    }
    if (filled > 0) raw.push_back(std::uint8_t(bits << (8 - filled)));
  }
}

std::uint32_t Adler32(const Bytes& bytes) {
  std::uint32_t a = 1, b = 0;
  for (const std::uint8_t byte : bytes) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  return b << 16 | a;
}

// GIF's LZW codes, each one pixel: a clear code before the table would need wider codes, so
// every code keeps the width it starts with.
Bytes LzwOnePixelEach(const Bytes& indices, int minimumCodeSize) {
  const unsigned clear = 1u << minimumCodeSize;
  const unsigned width = unsigned(minimumCodeSize) + 1;
  // After a clear, each code but the first adds a table entry; the entries stay below 2^width.
  const std::size_t perClear = std::max(1u, clear - 3);
  Bytes packed;
  unsigned bits = 0, filled = 0;
  auto put = [&](unsigned code) {
    bits |= code << filled;
    filled += width;
    while (filled >= 8) {
      packed.push_back(std::uint8_t(bits));
      bits >>= 8;
      filled -= 8;
    }
  };
  for (std::size_t i = 0; i < indices.size(); ++i) {
    if (i % perClear == 0) put(clear);
    put(indices[i]);
  }
  put(clear + 1);  // end of information
  if (filled > 0) packed.push_back(std::uint8_t(bits));
  // Sub-blocks of at most 255 bytes, then an empty one.
  Bytes blocks;
  for (std::size_t at = 0; at < packed.size(); at += 255) {
    const std::size_t count = std::min<std::size_t>(255, packed.size() - at);
    blocks.push_back(std::uint8_t(count));
    blocks.insert(blocks.end(), packed.begin() + std::ptrdiff_t(at),
                  packed.begin() + std::ptrdiff_t(at + count));
  }
  blocks.push_back(0);
  return blocks;
}

// The size field of a colour table of `bytes` (3 a colour): 2^(field + 1) colours.
std::uint8_t TableSizeField(const Bytes& table) {
  std::uint8_t field = 0;
  while ((2u << field) * 3 < table.size()) ++field;
  return field;
}

// The table padded to its 2^(field + 1) colours.
Bytes PaddedTable(const Bytes& table) {
  Bytes padded = table;
  padded.resize((2u << TableSizeField(table)) * 3, 0);
  return padded;
}

// The rows of a frame in the order a GIF stores them: four passes when interlaced.
std::vector<std::uint32_t> StoredRowOrder(std::uint32_t height, bool interlaced) {
  std::vector<std::uint32_t> order;
  if (!interlaced) {
    for (std::uint32_t y = 0; y < height; ++y) order.push_back(y);
    return order;
  }
  const std::uint32_t first[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass) {
    for (std::uint32_t y = first[pass]; y < height; y += step[pass]) order.push_back(y);
  }
  return order;
}

}  // namespace

int PngChannels(std::uint8_t colourType) {
  switch (colourType) {
    case kRgb: return 3;
    case kGrayAlpha: return 2;
    case kRgba: return 4;
    default: return 1;
  }
}

std::uint32_t Crc32(const std::uint8_t* bytes, std::size_t count) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < count; ++i) {
    crc ^= bytes[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return crc ^ 0xFFFFFFFFu;
}

Bytes ZlibStored(const Bytes& raw) {
  Bytes out = {0x78, 0x01};
  std::size_t at = 0;
  do {
    const std::size_t count = std::min<std::size_t>(65535, raw.size() - at);
    const bool last = at + count == raw.size();
    out.push_back(last ? 1 : 0);
    PutLittle16(out, std::uint16_t(count));
    PutLittle16(out, std::uint16_t(~count));
    out.insert(out.end(), raw.begin() + std::ptrdiff_t(at),
               raw.begin() + std::ptrdiff_t(at + count));
    at += count;
  } while (at < raw.size());
  PutBig32(out, Adler32(raw));
  return out;
}

std::vector<PngChunk> PngChunks(const PngPicture& picture) {
  Bytes header;
  PutBig32(header, picture.width);
  PutBig32(header, picture.height);
  header.insert(header.end(), {picture.bitDepth, picture.colourType, 0, 0,
                               std::uint8_t(picture.interlaced ? 1 : 0)});
  std::vector<PngChunk> chunks = {{"IHDR", header}};
  if (!picture.palette.empty()) chunks.push_back({"PLTE", picture.palette});
  if (!picture.transparency.empty()) chunks.push_back({"tRNS", picture.transparency});
  Bytes raw;
  if (picture.interlaced) {
    for (const Pass& pass : kAdam7) PutPass(picture, pass, raw);
  } else {
    PutPass(picture, kWhole[0], raw);
  }
  chunks.push_back({"IDAT", ZlibStored(raw)});
  chunks.push_back({"IEND", {}});
  return chunks;
}

Bytes AssemblePng(const std::vector<PngChunk>& chunks) {
  Bytes out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  for (const PngChunk& chunk : chunks) {
    PutBig32(out, std::uint32_t(chunk.data.size()));
    const std::size_t typeAt = out.size();
    out.insert(out.end(), chunk.type.begin(), chunk.type.end());
    out.insert(out.end(), chunk.data.begin(), chunk.data.end());
    PutBig32(out, Crc32(out.data() + typeAt, out.size() - typeAt));
  }
  return out;
}

Bytes EncodePng(const PngPicture& picture) { return AssemblePng(PngChunks(picture)); }

Bytes PngDeclaring(std::uint32_t width, std::uint32_t height) {
  Bytes header;
  PutBig32(header, width);
  PutBig32(header, height);
  header.insert(header.end(), {8, kRgb, 0, 0, 0});
  return AssemblePng({{"IHDR", header}, {"IDAT", ZlibStored({0, 1, 2, 3})}, {"IEND", {}}});
}

Bytes EncodeGif(const GifPicture& picture) {
  const std::string signature = "GIF" + picture.version;
  Bytes out(signature.begin(), signature.end());
  PutLittle16(out, picture.width);
  PutLittle16(out, picture.height);
  const bool global = !picture.globalPalette.empty();
  out.push_back(std::uint8_t(global ? 0x80 | 0x70 | TableSizeField(picture.globalPalette) : 0));
  out.insert(out.end(), {0, 0});  // background colour, aspect ratio
  if (global) {
    const Bytes table = PaddedTable(picture.globalPalette);
    out.insert(out.end(), table.begin(), table.end());
  }
  if (picture.transparent >= 0)
    out.insert(out.end(), {0x21, 0xF9, 4, 1, 0, 0, std::uint8_t(picture.transparent), 0});
  out.push_back(0x2C);
  PutLittle16(out, picture.left);
  PutLittle16(out, picture.top);
  PutLittle16(out, picture.frameWidth);
  PutLittle16(out, picture.frameHeight);
  const bool local = !picture.localPalette.empty();
  out.push_back(std::uint8_t((local ? 0x80 | TableSizeField(picture.localPalette) : 0) |
                             (picture.interlaced ? 0x40 : 0)));
  if (local) {
    const Bytes table = PaddedTable(picture.localPalette);
    out.insert(out.end(), table.begin(), table.end());
  }
  const Bytes& table = local ? picture.localPalette : picture.globalPalette;
  const int minimumCodeSize = std::max(2, TableSizeField(table) + 1);
  out.push_back(std::uint8_t(minimumCodeSize));
  Bytes stored;
  for (const std::uint32_t y : StoredRowOrder(picture.frameHeight, picture.interlaced)) {
    const auto row = picture.indices.begin() + std::ptrdiff_t(y) * picture.frameWidth;
    stored.insert(stored.end(), row, row + picture.frameWidth);
  }
  const Bytes codes = LzwOnePixelEach(stored, minimumCodeSize);
  out.insert(out.end(), codes.begin(), codes.end());
  out.push_back(0x3B);
  return out;
}

Bytes JpegHeaders(std::uint8_t marker, std::uint8_t precision, std::uint8_t components) {
  Bytes bytes = {0xFF, 0xD8, 0xFF, marker, 0, std::uint8_t(8 + 3 * components),
                 precision, 0, 2, 0, 3, components};
  for (std::uint8_t c = 1; c <= components; ++c) bytes.insert(bytes.end(), {c, 0x11, 0});
  bytes.insert(bytes.end(), {0xFF, 0xDA, 0, std::uint8_t(6 + 2 * components), components});
  for (std::uint8_t c = 1; c <= components; ++c) bytes.insert(bytes.end(), {c, 0});
  bytes.insert(bytes.end(), {0, 63, 0, 0x12, 0x34, 0xFF, 0xD9});
  return bytes;
}

}  // namespace varnowel::test
