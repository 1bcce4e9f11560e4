// Layer files for the benchmarks, written row by row so that making them takes little memory.
#include "bench_layers.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "varnowel/layers/bmp_layout.h"

namespace varnowel::bench {

namespace {

// Blue, green, red of each layer's stripes: sky blue, orange, green.
constexpr std::uint8_t kColours[3][3] = {{235, 206, 135}, {0, 165, 255}, {80, 175, 76}};

constexpr std::uint32_t kV5ColourSpace = 40 + 16;  // after the four masks
constexpr std::uint32_t kV5Intent = 108;
constexpr std::uint32_t kSrgb = 0x73524742;  // 'sRGB'
constexpr std::uint32_t kGraphicsIntent = 4;  // LCS_GM_IMAGES
constexpr std::uint32_t kPaletteEntries = 256;
constexpr std::uint8_t kWhiteIndex = 255;

int BitCount(LayerFormat format) {
  switch (format) {
    case LayerFormat::Alpha32: return 32;
    case LayerFormat::Palette8: return 8;
    default: return 24;
  }
}

void PutU32(std::vector<std::uint8_t>& out, std::size_t offset, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out[offset + i] = std::uint8_t(value >> (8 * i));
}

// The byte value of `level` out of `levels` evenly spaced from 0 to 255, rounded.
std::uint8_t LevelValue(int level, int levels) {
  return std::uint8_t((level * 255 + (levels - 1) / 2) / (levels - 1));
}

// The palette index nearest to a blue, green, red pixel: red in bits 5-7, green 2-4, blue 0-1.
std::uint8_t PaletteIndex(const std::uint8_t* bgr) {
  const int blue = (bgr[0] * 3 + 127) / 255;
  const int green = (bgr[1] * 7 + 127) / 255;
  const int red = (bgr[2] * 7 + 127) / 255;
  return std::uint8_t(red << 5 | green << 2 | blue);
}

// File header, information header, masks and palette of a width x height layer.
std::vector<std::uint8_t> Headers(LayerFormat format, std::int32_t width, std::int32_t height) {
  const int bitCount = BitCount(format);
  const std::uint32_t infoSize =
      format == LayerFormat::Alpha32 ? bmp::kV5HeaderSize : bmp::kInfoHeaderSize;
  const std::uint32_t paletteBytes =
      format == LayerFormat::Palette8 ? kPaletteEntries * bmp::kPaletteEntrySize : 0;
  const std::uint32_t pixelOffset = bmp::kFileHeaderSize + infoSize + paletteBytes;
  const auto imageBytes = std::uint32_t(bmp::StoredRowStride(width, bitCount) * height);
  std::vector<std::uint8_t> out(pixelOffset, 0);
  out[0] = 'B';
  out[1] = 'M';
  PutU32(out, bmp::kOffsetFileSize, pixelOffset + imageBytes);
  PutU32(out, bmp::kOffsetPixelData, pixelOffset);
  const std::size_t info = bmp::kFileHeaderSize;
  PutU32(out, info + bmp::kInfoSizeField, infoSize);
  PutU32(out, info + bmp::kInfoWidth, std::uint32_t(width));
  PutU32(out, info + bmp::kInfoHeight,
         std::uint32_t(format == LayerFormat::TopDown24 ? -height : height));
  out[info + bmp::kInfoPlanes] = 1;
  out[info + bmp::kInfoBitCount] = std::uint8_t(bitCount);
  PutU32(out, info + 20, imageBytes);  // biSizeImage
  if (format == LayerFormat::Alpha32) {
    PutU32(out, info + bmp::kInfoCompression, bmp::kBitFields);
    const std::uint32_t masks[4] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
    for (int i = 0; i < 4; ++i) PutU32(out, info + bmp::kInfoRedMask + 4 * i, masks[i]);
    PutU32(out, info + kV5ColourSpace, kSrgb);
    PutU32(out, info + kV5Intent, kGraphicsIntent);
  }
  if (format == LayerFormat::Palette8) {
    PutU32(out, info + bmp::kInfoColoursUsed, kPaletteEntries);
    for (std::uint32_t i = 0; i < kPaletteEntries; ++i) {
      std::uint8_t* entry = &out[info + infoSize + bmp::kPaletteEntrySize * i];
      entry[0] = LevelValue(int(i & 3), 4);
      entry[1] = LevelValue(int(i >> 2 & 7), 8);
      entry[2] = LevelValue(int(i >> 5), 8);
    }
  }
  return out;
}

// Row `y` of the picture, counted from the bottom, as blue, green, red; returns through
// `painted` which pixels belong to a stripe.
void PictureRow(std::int32_t y, int index, std::vector<std::uint8_t>& bgr,
                std::vector<bool>& painted) {
  const std::uint8_t* colour = kColours[index % 3];
  for (std::size_t x = 0; x < painted.size(); ++x) {
    painted[x] = ((x + y + 40 * index) / 50) % 3 != 0;
    // Shades that drift across the picture, so that every byte value occurs.
    const std::size_t shade[3] = {x / 8, std::size_t(y) / 8, (x + y) / 16};
    for (int c = 0; c < 3; ++c)
      bgr[3 * x + c] = painted[x] ? std::uint8_t(colour[c] + shade[c]) : 0xFF;
  }
}

// Alpha of pixel (x, y): bands across the other diagonal, 100 pixels clear, a ramp of 255,
// then 645 opaque.
std::uint8_t Alpha(std::int32_t x, std::int32_t y, int index) {
  const int band = ((x - y + 300 * index) % 1000 + 1000) % 1000;
  return band < 100 ? 0 : band < 355 ? std::uint8_t(band - 100) : 255;
}

// Stores picture row `y` in the layout of `format`.
void StoreRow(LayerFormat format, std::int32_t y, int index, const std::vector<std::uint8_t>& bgr,
              const std::vector<bool>& painted, std::vector<std::uint8_t>& row) {
  const auto width = std::int32_t(painted.size());
  for (std::int32_t x = 0; x < width; ++x) {
    const std::uint8_t* pixel = &bgr[3 * std::size_t(x)];
    switch (format) {
      case LayerFormat::Alpha32:
        for (int c = 0; c < 3; ++c) row[4 * std::size_t(x) + c] = pixel[c];
        row[4 * std::size_t(x) + 3] = Alpha(x, y, index);
        break;
      case LayerFormat::Palette8: {
        const std::uint8_t nearest = PaletteIndex(pixel);
        // A stripe's near-white shade would turn see-through: it takes the next colour.
        row[std::size_t(x)] = painted[std::size_t(x)] && nearest == kWhiteIndex ? kWhiteIndex - 1
                                                                                  : nearest;
        break;
      }
      default:
        for (int c = 0; c < 3; ++c) row[3 * std::size_t(x) + c] = pixel[c];
    }
  }
}

}  // namespace

bool WriteBenchLayer(const std::string& path, std::int32_t width, std::int32_t height, int index,
                     LayerFormat format) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const std::vector<std::uint8_t> headers = Headers(format, width, height);
  bool ok = std::fwrite(headers.data(), 1, headers.size(), file) == headers.size();
  std::vector<std::uint8_t> row(bmp::StoredRowStride(width, BitCount(format)), 0);
  std::vector<std::uint8_t> bgr(3 * std::size_t(width));
  std::vector<bool> painted(static_cast<std::size_t>(width));
  for (std::int32_t stored = 0; ok && stored < height; ++stored) {
    // Every format holds the same picture: a top-down file starts with its top row.
    const std::int32_t y = format == LayerFormat::TopDown24 ? height - 1 - stored : stored;
    PictureRow(y, index, bgr, painted);
    StoreRow(format, y, index, bgr, painted, row);
    ok = std::fwrite(row.data(), 1, row.size(), file) == row.size();
  }
  return std::fclose(file) == 0 && ok;
}

ScratchFolder::ScratchFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "varnowel-bench-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create " + pattern);
  path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace varnowel::bench
