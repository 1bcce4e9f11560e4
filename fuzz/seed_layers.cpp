// The layer files the seed corpora are made of: one of every kind the engine reads, refuses or
// calls damaged, and run-length streams with every escape.
#include "seed_layers.h"

#include <algorithm>

namespace varnowel::fuzz {

namespace {

// `entries` distinct colours of `size` bytes; entry 1 is white, which is see-through, and the
// fourth byte is never zero, as it is no alpha.
Bytes Palette(int entries, int size) {
  Bytes out;
  for (int i = 0; i < entries; ++i) {
    const bool white = i == 1;
    out.push_back(white ? 255 : std::uint8_t(i * 37 + 11));
    out.push_back(white ? 255 : std::uint8_t(i * 91 + 40));
    out.push_back(white ? 255 : std::uint8_t(200 - i * 53));
    if (size == 4) out.push_back(std::uint8_t(0x40 + i));
  }
  return out;
}

// Indices that reach every value of `bits` bits, past a short palette too.
std::uint32_t IndexAt(int x, int row, int bits) {
  return std::uint32_t(x * 3 + row * 5 + row * x) % (1u << bits);
}

// A pixel value of `all` bits; every fourth one has every bit set: white whatever its alpha.
std::uint32_t MaskedAt(int x, int row, std::uint32_t all) {
  if ((x + row) % 4 == 1) return all;
  return (std::uint32_t(x) * 0x9E3779B1u + std::uint32_t(row) * 0x7F4A7C15u + 0x1234567u) & all;
}

// An uncompressed palette file: `entries` colours stored, `used` in the header.
RawBmp IndexedFile(std::uint32_t infoSize, std::uint16_t bits, int entries, std::uint32_t used,
                   bool topDown = false) {
  RawBmp raw;
  raw.infoSize = infoSize;
  raw.width = kSeedWidth;
  raw.height = topDown ? -kSeedHeight : kSeedHeight;
  raw.bitCount = bits;
  raw.coloursUsed = used;
  raw.palette = Palette(entries, infoSize == 12 ? 3 : 4);
  raw.pixels = PackRows(kSeedWidth, kSeedHeight, bits,
                        [bits](int x, int row) { return IndexAt(x, row, bits); });
  return raw;
}

// 16 or 32 bits a pixel; `masks` are stored (red, green, blue, alpha) whatever the compression.
RawBmp MaskedFile(std::uint32_t infoSize, std::uint16_t bits, std::uint32_t compression,
                  std::vector<std::uint32_t> masks, bool topDown = false) {
  RawBmp raw;
  raw.infoSize = infoSize;
  raw.width = kSeedWidth;
  raw.height = topDown ? -kSeedHeight : kSeedHeight;
  raw.bitCount = bits;
  raw.compression = compression;
  raw.masks = std::move(masks);
  const std::uint32_t all = bits == 16 ? 0xFFFF : 0xFFFFFFFF;
  raw.pixels = PackRows(kSeedWidth, kSeedHeight, bits,
                        [all](int x, int row) { return MaskedAt(x, row, all); });
  return raw;
}

RawBmp Rgb24File(std::uint32_t infoSize, int width, int height, std::uint8_t tone = 0) {
  RawBmp raw;
  raw.infoSize = infoSize;
  raw.width = width;
  raw.height = height;
  const int rows = height < 0 ? -height : height;
  raw.pixels = PackRows(width, rows, 24, [tone](int x, int row) {
    if ((x + row) % 3 == 2) return 0xFFFFFFu;
    const std::uint32_t base = std::uint32_t(x * 13 + row * 40 + tone);
    return (base & 0xFF) | ((base * 3 + 71) & 0xFF) << 8 | ((base * 7 + 142) & 0xFF) << 16;
  });
  return raw;
}

RawBmp RunLengthFile(std::uint32_t infoSize, bool four, int width, int height, Bytes stream) {
  RawBmp raw;
  raw.infoSize = infoSize;
  raw.width = width;
  raw.height = height;
  raw.bitCount = four ? 4 : 8;
  raw.compression = four ? 2 : 1;
  raw.coloursUsed = four ? 10 : 8;  // indices from there on are black
  raw.palette = Palette(int(raw.coloursUsed), 4);
  raw.pixels = std::move(stream);
  return raw;
}

// 6 x 4: runs, literals odd (padded) and even, a delta, a run past the row's end, pixels
// past the palette, an early end of line and of picture, bytes after the end.
const Bytes kRle8Escapes = {
    0x03, 0x02, 0x00, 0x03, 0x04, 0x05, 0x09, 0x00, 0x00, 0x00,  // row 0: run, literal, end
    0x02, 0x03, 0x00, 0x02, 0x02, 0x01,                          // row 1: run, delta to row 2
    0x04, 0x06, 0x00, 0x00,                                      // row 2: run past the end
    0x00, 0x04, 0x07, 0x00, 0x01, 0x02, 0x00, 0x01,              // row 3: literal, picture end
    0x05, 0x05};                                                 // ignored

// 7 x 4: alternating runs, packed literals with and without padding, a literal past the
// row's end, a delta over a row, an end of line past the top row, bytes after it.
const Bytes kRle4Escapes = {
    0x05, 0x2A, 0x00, 0x03, 0x3C, 0x50, 0x00, 0x00,  // row 0: run, literal past the end
    0x00, 0x05, 0x12, 0x34, 0x50, 0x00,              // row 1: literal of 5, padded
    0x00, 0x02, 0x01, 0x02,                          // delta: one right, two up, to row 3
    0x03, 0xE7, 0x00, 0x00,                          // row 3: run, end of line past the top
    0xFF, 0xFF};                                     // ignored

std::uint32_t U32At(const Bytes& file, std::size_t at) {
  return file[at] | file[at + 1] << 8 | file[at + 2] << 16 | std::uint32_t(file[at + 3]) << 24;
}

Bytes CutTo(Bytes file, std::size_t length) {
  file.resize(std::min(file.size(), length));
  return file;
}

}  // namespace

std::vector<NamedLayer> ReadableLayers() {
  const std::vector<std::uint32_t> rgb888 = {0xFF0000, 0xFF00, 0xFF};
  const std::vector<std::uint32_t> argb8888 = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};
  const std::vector<std::uint32_t> argb1555 = {0x7C00, 0x3E0, 0x1F, 0x8000};
  RawBmp gap = IndexedFile(40, 8, 7, 7);
  gap.pixelOffset = 54 + 7 * 4 + 6;
  RawBmp paletteInOffset = IndexedFile(40, 4, 16, 0);
  paletteInOffset.pixelOffset = 54 + 5 * 4;  // room for 5 entries: the rest read as pixels
  const std::pair<const char*, RawBmp> layers[] = {
      {"os2-core-1", IndexedFile(12, 1, 2, 0)},
      {"os2-core-4", IndexedFile(12, 4, 16, 0)},
      {"os2-core-8", IndexedFile(12, 8, 256, 0)},
      {"os2-core-8-five-colours", IndexedFile(12, 8, 5, 0)},
      {"os2-core-24", Rgb24File(12, kSeedWidth, kSeedHeight)},
      {"os2-16-bytes-4", IndexedFile(16, 4, 16, 0)},
      {"os2-20-bytes-24", Rgb24File(20, kSeedWidth, kSeedHeight)},
      {"os2-36-bytes-8-six-colours", IndexedFile(36, 8, 6, 6)},
      {"os2-64-bytes-1", IndexedFile(64, 1, 2, 0)},
      {"os2-64-bytes-8-top-down", IndexedFile(64, 8, 12, 12, true)},
      {"info-1", IndexedFile(40, 1, 2, 0)},
      {"info-1-one-colour", IndexedFile(40, 1, 1, 1)},
      {"info-1-top-down", IndexedFile(40, 1, 2, 0, true)},
      {"info-2", IndexedFile(40, 2, 4, 0)},
      {"info-2-three-colours", IndexedFile(40, 2, 3, 3)},
      {"info-4", IndexedFile(40, 4, 16, 0)},
      {"info-4-top-down", IndexedFile(40, 4, 16, 0, true)},
      {"info-4-used-past-most", IndexedFile(40, 4, 16, 300)},
      {"info-4-palette-in-offset", paletteInOffset},
      {"info-8", IndexedFile(40, 8, 256, 0)},
      {"info-8-seven-colours-gap", gap},
      {"info-8-top-down", IndexedFile(40, 8, 30, 30, true)},
      {"info-24", Rgb24File(40, kSeedWidth, kSeedHeight)},
      {"info-24-top-down", Rgb24File(40, kSeedWidth, -kSeedHeight)},
      {"info-16-rgb", MaskedFile(40, 16, 0, {})},
      {"info-16-rgb-top-down", MaskedFile(40, 16, 0, {}, true)},
      {"info-32-rgb", MaskedFile(40, 32, 0, {})},
      {"info-16-565", MaskedFile(40, 16, 3, {0xF800, 0x07E0, 0x001F})},
      {"info-32-bitfields-bgr", MaskedFile(40, 32, 3, {0xFF, 0xFF00, 0xFF0000})},
      {"info-16-alpha-4444", MaskedFile(40, 16, 6, {0x0F00, 0x00F0, 0x000F, 0xF000})},
      {"info-32-alpha-8888", MaskedFile(40, 32, 6, argb8888)},
      {"info-32-alpha-mask-0", MaskedFile(40, 32, 6, {0xFF0000, 0xFF00, 0xFF, 0})},
      {"info-32-alpha-top-down", MaskedFile(40, 32, 6, argb8888, true)},
      {"v2-16-555", MaskedFile(52, 16, 3, {0x7C00, 0x3E0, 0x1F})},
      {"v2-32-alpha-after-header", MaskedFile(52, 32, 6, argb8888)},
      {"v2-32-bitfields-no-alpha", MaskedFile(52, 32, 3, argb8888)},
      {"v3-32-alpha", MaskedFile(56, 32, 3, argb8888)},
      {"v3-16-alpha-1555", MaskedFile(56, 16, 3, argb1555)},
      {"v3-32-rgb-masks-ignored", MaskedFile(56, 32, 0, {0xFF, 0xFF00, 0xFF0000, 0xFF000000})},
      {"v4-16-alpha-1555", MaskedFile(108, 16, 3, argb1555)},
      {"v4-24", Rgb24File(108, kSeedWidth, kSeedHeight)},
      {"v4-8-twenty-colours", IndexedFile(108, 8, 20, 20)},
      {"v4-32-10-10-10-2", MaskedFile(108, 32, 3, {0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000})},
      {"v4-32-rgb", MaskedFile(108, 32, 0, rgb888)},
      {"v5-32-alpha-top-down", MaskedFile(124, 32, 3, argb8888, true)},
      {"v5-16-6-5-5", MaskedFile(124, 16, 3, {0xFC00, 0x3E0, 0x1F, 0})},
      {"v5-32-one-bit-channels", MaskedFile(124, 32, 3, {0x4, 0x2, 0x1, 0x8})},
      {"v5-32-twelve-bit-red", MaskedFile(124, 32, 6, {0xFFF00000, 0xFFC00, 0x3FF, 0})},
      {"v5-4", IndexedFile(124, 4, 16, 0)},
      {"v5-2-top-down", IndexedFile(124, 2, 4, 0, true)},
      {"v5-24-top-down", Rgb24File(124, kSeedWidth, -kSeedHeight)},
  };
  std::vector<NamedLayer> out;
  for (const auto& [name, raw] : layers) out.push_back({name, AssembleBmp(raw)});
  return out;
}

std::vector<NamedLayer> RunLengthLayers() {
  const std::pair<const char*, RawBmp> layers[] = {
      {"rle8-escapes", RunLengthFile(40, false, 6, 4, kRle8Escapes)},
      {"rle8-escapes-v5", RunLengthFile(124, false, 6, 4, kRle8Escapes)},
      {"rle8-escapes-os2", RunLengthFile(64, false, 6, 4, kRle8Escapes)},
      {"rle4-escapes", RunLengthFile(40, true, 7, 4, kRle4Escapes)},
      {"rle4-escapes-os2", RunLengthFile(20, true, 7, 4, kRle4Escapes)},
      {"rle8-delta-past-top", RunLengthFile(40, false, 6, 4, {0x02, 0x03, 0x00, 0x02, 0x00, 9})},
      {"rle8-lines-only", RunLengthFile(40, false, 6, 4, {0, 0, 0x06, 0x04, 0, 0, 0, 0, 0, 0})},
      {"rle8-end-at-once", RunLengthFile(40, false, 6, 4, {0x00, 0x01})},
      {"rle8-literal-past-end",
       RunLengthFile(40, false, 6, 4, {0, 9, 1, 2, 3, 4, 5, 6, 7, 0, 3, 0, 0, 1})},
      {"rle8-no-end-code", RunLengthFile(40, false, 6, 4, {0x06, 0x04, 0x00, 0x00, 0x06, 0x04})},
      {"rle8-no-stream", RunLengthFile(40, false, 6, 4, {})},
      {"rle4-cut-in-delta", RunLengthFile(40, true, 7, 4, {0x07, 0x12, 0x00, 0x02, 0x03})},
  };
  std::vector<NamedLayer> out;
  for (const auto& [name, raw] : layers) out.push_back({name, AssembleBmp(raw)});
  return out;
}

Bytes WideRunLengthLayer(int height, int rowsStored) {
  Bytes stream;
  for (int row = 0; row < rowsStored; ++row) {
    const std::uint8_t codes[] = {0xFF, std::uint8_t(row % 8), 0xFF, 0x01, 0x5A, 0x03, 0, 0};
    stream.insert(stream.end(), std::begin(codes), std::end(codes));
  }
  return AssembleBmp(RunLengthFile(40, false, 600, height, stream));
}

std::vector<NamedLayer> RefusedLayers() {
  const auto plain = [](std::uint32_t infoSize) {
    return Rgb24File(infoSize, kSeedWidth, kSeedHeight);
  };
  const auto with = [](RawBmp raw, auto change) {
    change(raw);
    return raw;
  };
  const std::vector<std::uint32_t> rgb565 = {0xF800, 0x07E0, 0x001F};
  const std::pair<const char*, RawBmp> layers[] = {
      {"not-bmp-signature", with(plain(40), [](RawBmp& r) { r.signature[1] = 'A'; })},
      {"unknown-header-0", plain(0)},
      {"unknown-header-8", plain(8)},
      {"unknown-header-65", plain(65)},
      {"unknown-header-100", plain(100)},
      {"unknown-header-125", plain(125)},
      {"planes-0", with(plain(40), [](RawBmp& r) { r.planes = 0; })},
      {"planes-2-core", with(plain(12), [](RawBmp& r) { r.planes = 2; })},
      {"bits-0", with(plain(40), [](RawBmp& r) { r.bitCount = 0; })},
      {"bits-3", with(plain(40), [](RawBmp& r) { r.bitCount = 3; })},
      {"bits-64", with(plain(40), [](RawBmp& r) { r.bitCount = 64; })},
      {"bits-2-core", IndexedFile(12, 2, 4, 0)},
      {"bits-16-core", with(plain(12), [](RawBmp& r) { r.bitCount = 16; })},
      {"bits-32-os2", with(plain(64), [](RawBmp& r) { r.bitCount = 32; })},
      {"jpeg", with(plain(40), [](RawBmp& r) { r.compression = 4; })},
      {"jpeg-no-bit-count", with(plain(40), [](RawBmp& r) {
         r.bitCount = 0;
         r.compression = 4;
       })},
      {"png-no-bit-count", with(plain(124), [](RawBmp& r) {
         r.bitCount = 0;
         r.compression = 5;
       })},
      {"huffman-os2", with(IndexedFile(64, 1, 2, 0), [](RawBmp& r) { r.compression = 3; })},
      {"huffman-one-bit-bitfields",
       with(IndexedFile(40, 1, 2, 0), [](RawBmp& r) { r.compression = 3; })},
      {"rle24-os2", with(plain(64), [](RawBmp& r) { r.compression = 4; })},
      {"top-down-rle8", RunLengthFile(40, false, 6, -4, kRle8Escapes)},
      {"top-down-rle4", RunLengthFile(124, true, 7, -4, kRle4Escapes)},
      {"rle8-on-4-bits", with(RunLengthFile(40, false, 6, 4, kRle8Escapes),
                              [](RawBmp& r) { r.bitCount = 4; })},
      {"rle4-on-24-bits", with(plain(40), [](RawBmp& r) { r.compression = 2; })},
      {"bitfields-on-24-bits", with(plain(40), [](RawBmp& r) { r.compression = 3; })},
      {"alphabitfields-on-8-bits",
       with(IndexedFile(40, 8, 4, 4), [](RawBmp& r) { r.compression = 6; })},
      {"compression-7", with(plain(40), [](RawBmp& r) { r.compression = 7; })},
      {"compression-os2-5", with(plain(64), [](RawBmp& r) { r.compression = 5; })},
      {"compression-os2-6", with(plain(40 + 1), [](RawBmp& r) { r.compression = 6; })},
      {"masks-red-zero", MaskedFile(40, 16, 3, {0, 0x07E0, 0x001F})},
      {"masks-overlap", MaskedFile(40, 16, 3, {0xF800, 0x0FE0, 0x001F})},
      {"masks-not-one-run", MaskedFile(56, 32, 3, {0xF0F000, 0xFF, 0xF00, 0})},
      {"masks-past-16-bits", MaskedFile(52, 16, 3, {0x1F0000, 0x07E0, 0x001F})},
      {"masks-alpha-overlap", MaskedFile(40, 32, 6, {0xFF0000, 0xFF00, 0xFF, 0xFF800000})},
      {"masks-alpha-not-one-run", MaskedFile(108, 32, 3, {0xFF0000, 0xFF00, 0xFF, 0x5000000})},
      {"masks-alpha-past-16-bits", MaskedFile(40, 16, 6, {0x0F00, 0x00F0, 0x000F, 0xF0000})},
      {"negative-width", with(plain(40), [](RawBmp& r) { r.width = -kSeedWidth; })},
      {"height-int32-min", with(plain(40), [](RawBmp& r) { r.height = INT32_MIN; })},
      {"offset-inside-header", with(plain(40), [](RawBmp& r) { r.pixelOffset = 40; })},
      {"offset-inside-masks", with(MaskedFile(40, 16, 3, rgb565), [](RawBmp& r) {
         r.pixelOffset = 60;
       })},
      {"offset-inside-alpha-mask", with(MaskedFile(52, 32, 6, {0xFF0000, 0xFF00, 0xFF, 0}),
                                        [](RawBmp& r) { r.pixelOffset = 68; })},
  };
  std::vector<NamedLayer> out;
  for (const auto& [name, raw] : layers) out.push_back({name, AssembleBmp(raw)});
  // Too short to say which header it has.
  out.push_back({"not-bmp-17-bytes", CutTo(AssembleBmp(plain(40)), 17)});
  out.push_back({"not-bmp-cut-in-v5-header", CutTo(AssembleBmp(plain(124)), 100)});
  return out;
}

std::vector<NamedLayer> DamagedLayers() {
  const Bytes masks16 = AssembleBmp(MaskedFile(40, 16, 3, {0xF800, 0x07E0, 0x001F}));
  const Bytes alpha32 = AssembleBmp(MaskedFile(40, 32, 6, {0xFF0000, 0xFF00, 0xFF, 0}));
  const Bytes palette8 = AssembleBmp(IndexedFile(40, 8, 256, 0));
  const Bytes core4 = AssembleBmp(IndexedFile(12, 4, 16, 0));
  const Bytes plain = AssembleBmp(Rgb24File(40, kSeedWidth, kSeedHeight));
  RawBmp pastEnd = Rgb24File(40, kSeedWidth, kSeedHeight);
  pastEnd.pixelOffset = 4096;
  pastEnd.pixels.clear();
  Bytes offsetPastEnd = AssembleBmp(pastEnd);
  offsetPastEnd.resize(200);
  return {
      {"cut-in-masks", CutTo(masks16, 60)},
      {"cut-in-alpha-mask", CutTo(alpha32, 68)},
      {"cut-in-palette", CutTo(palette8, 54 + 100 * 4 + 2)},
      {"cut-in-core-palette", CutTo(core4, 26 + 7 * 3)},
      {"offset-past-end", offsetPastEnd},
      {"rows-one-byte-short", CutTo(plain, plain.size() - 1)},
      {"rows-missing", CutTo(plain, 54 + 28)},
  };
}

Bytes PlainLayer(int width, int height, std::uint8_t tone) {
  return AssembleBmp(Rgb24File(40, width, height, tone));
}

std::vector<std::size_t> CutsOf(const Bytes& file) {
  std::vector<std::size_t> cuts = {0, 1, 2, 6, 10, 14, 17, 18, 20, 22, 24, 26,
                                   28, 30, 34, 38, 46, 50, 54, 58, 62, 66, 70};
  if (file.size() >= 18) {
    const std::size_t infoEnd = 14 + std::size_t(U32At(file, 14));
    const std::size_t pixels = U32At(file, 10);
    for (const std::size_t at : {infoEnd - 1, infoEnd, infoEnd + 2, infoEnd + 5, pixels - 1,
                                 pixels, pixels + 1, file.size() - 1})
      cuts.push_back(at);
  }
  std::sort(cuts.begin(), cuts.end());
  cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
  cuts.erase(std::remove_if(cuts.begin(), cuts.end(), [&](std::size_t at) {
               return at >= file.size();
             }), cuts.end());
  return cuts;
}

}  // namespace varnowel::fuzz
