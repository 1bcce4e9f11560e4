// A GIF's header: the logical screen, the global palette, and the blocks up to the first
// frame's descriptor and local palette; extensions are skipped sub-block by sub-block.
#include "header_bytes.h"
#include "photo_headers.h"

namespace varnowel {

namespace {

constexpr std::uint8_t kExtension = 0x21;
constexpr std::uint8_t kImage = 0x2C;
constexpr std::uint8_t kGraphicControl = 0xF9;
constexpr std::uint8_t kHasPalette = 0x80;
constexpr std::uint8_t kTransparencyFlag = 0x01;

// The palette a packed field announces, if it has one: 2^(n + 1) entries of three bytes.
bool ReadPalette(HeaderBytes& in, std::uint8_t packed, std::vector<std::uint8_t>& palette) {
  if ((packed & kHasPalette) == 0) return true;
  palette.resize(3 * (std::size_t(2) << (packed & 0x07)));
  return in.Read(palette.data(), palette.size());
}

// The data sub-blocks of an extension, up to the empty one that ends them.
bool SkipSubBlocks(HeaderBytes& in) {
  for (;;) {
    std::uint8_t size = 0;
    if (!in.Byte(size)) return false;
    if (size == 0) return true;
    if (!in.Skip(size)) return false;
  }
}

// An extension after its introducer: a graphic control extension sets or clears the
// transparency index.
bool ReadExtension(HeaderBytes& in, int& transparent) {
  std::uint8_t label = 0;
  if (!in.Byte(label)) return false;
  if (label == kGraphicControl) {
    // Its block: flags, delay (two bytes), transparency index.
    std::uint8_t size = 0, block[255];
    if (!in.Byte(size) || !in.Read(block, size)) return false;
    if (size >= 4) transparent = (block[0] & kTransparencyFlag) != 0 ? block[3] : -1;
    if (size == 0) return true;
  }
  return SkipSubBlocks(in);
}

}  // namespace

PhotoHeader ReadGifHeader(ReadableFile& file, GifFrame& frame) {
  PhotoHeader header;
  header.fault = Fault::LayerDamaged;
  header.bitCount = 8;
  HeaderBytes in(file);
  // The signature, then the logical screen: width, height, flags, background, aspect.
  std::uint8_t screen[13];
  if (!in.Read(screen, sizeof screen)) return header;
  const std::uint32_t width = Little16(screen + 6), height = Little16(screen + 8);
  header.size = {std::int32_t(width), std::int32_t(height)};
  std::vector<std::uint8_t> global;
  if (!ReadPalette(in, screen[10], global)) return header;
  for (;;) {
    std::uint8_t introducer = 0;
    if (!in.Byte(introducer)) return header;
    if (introducer == kImage) break;
    // The trailer, or anything else, before a frame.
    if (introducer != kExtension || !ReadExtension(in, frame.transparent)) return header;
  }
  // Left, top, width, height, flags.
  std::uint8_t descriptor[9];
  if (!in.Read(descriptor, sizeof descriptor) ||
      !ReadPalette(in, descriptor[8], frame.palette))
    return header;
  frame.left = Little16(descriptor);
  frame.top = Little16(descriptor + 2);
  frame.width = Little16(descriptor + 4);
  frame.height = Little16(descriptor + 6);
  if (frame.palette.empty()) frame.palette = std::move(global);
  if (frame.palette.empty()) return header;
  header.fault = Fault::None;
  const bool coversCanvas =
      frame.left == 0 && frame.top == 0 && frame.width >= width && frame.height >= height;
  header.hasAlpha = frame.transparent >= 0 || !coversCanvas;
  return header;
}

}  // namespace varnowel
