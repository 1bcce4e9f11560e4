// Reading a layer file's headers: which kind of BMP it is, and whether it is one this program
// reads, described consistently and whole.
#include "layer_header.h"

#include <algorithm>
#include <bit>
#include <optional>

namespace varnowel {

namespace {

using namespace bmp;

// The three families of information header, told apart by its size.
enum class HeaderKind { Core, Os2, Windows };

std::optional<HeaderKind> KindOf(std::uint32_t infoSize) {
  switch (infoSize) {
    case kCoreHeaderSize: return HeaderKind::Core;
    case kInfoHeaderSize:
    case kV2HeaderSize:
    case kV3HeaderSize:
    case kV4HeaderSize:
    case kV5HeaderSize: return HeaderKind::Windows;
  }
  if (infoSize >= kOs2HeaderSizeLeast && infoSize <= kOs2HeaderSizeMost) return HeaderKind::Os2;
  return std::nullopt;
}

bool IsBitCountOf(HeaderKind kind, unsigned bitCount) {
  switch (bitCount) {
    case 1:
    case 4:
    case 8:
    case 24: return true;
    case 2:  // Windows CE
    case 16:
    case 32: return kind == HeaderKind::Windows;
    default: return false;
  }
}

LayerHeader Refused(LayerHeader header, Refusal why) {
  header.fault = Fault::LayerUnsupported;
  header.refusal = why;
  return header;
}

LayerHeader Damaged(LayerHeader header) {
  header.fault = Fault::LayerDamaged;
  return header;
}

// One run of set bits, as a channel of a pixel must be.
bool IsOneRun(std::uint32_t mask) {
  if (mask == 0) return false;
  const std::uint32_t low = mask >> std::countr_zero(mask);
  return (low & (low + 1)) == 0;
}

// Colour masks that are each one run within the pixel, none overlapping another; the alpha
// mask may be 0 (no alpha).
bool MasksUsable(const std::array<std::uint32_t, kMaskCount>& masks, int bitCount) {
  const std::uint32_t pixelBits = bitCount == 32 ? 0xFFFFFFFFu : (1u << bitCount) - 1;
  std::uint32_t taken = 0;
  for (int channel = 0; channel < kMaskCount; ++channel) {
    const std::uint32_t mask = masks[channel];
    if (mask == 0 && channel == kAlphaMask) continue;
    if (!IsOneRun(mask) || (mask & ~pixelBits) != 0 || (mask & taken) != 0) return false;
    taken |= mask;
  }
  return true;
}

// The encoding that a compression code and bit count describe, or why there is none.
struct Coding {
  PixelEncoding encoding = PixelEncoding::Rgb24;
  bool masksGiven = false;  // masks stored with the header
  bool alphaMaskGiven = false;
  Refusal refusal = Refusal::None;
};

Coding CodingOf(HeaderKind kind, std::uint32_t compression, int bitCount) {
  const auto uncompressed = [&]() -> Coding {
    if (bitCount <= 8) return {PixelEncoding::Palette};
    if (bitCount == 24) return {PixelEncoding::Rgb24};
    return {PixelEncoding::Masks};
  };
  const auto fits = [&](bool fit, Coding coding) {
    if (!fit) coding.refusal = Refusal::Compression;
    return coding;
  };
  if (kind == HeaderKind::Core) return uncompressed();
  switch (compression) {
    case kRgb: return uncompressed();
    case kRle8: return fits(bitCount == 8, {PixelEncoding::Rle8});
    case kRle4: return fits(bitCount == 4, {PixelEncoding::Rle4});
  }
  if (kind == HeaderKind::Os2) {
    if (compression == kOs2Huffman) return {.refusal = Refusal::Huffman};
    if (compression == kOs2Rle24) return {.refusal = Refusal::Rle24};
    return {.refusal = Refusal::Compression};
  }
  switch (compression) {
    case kBitFields:
      // The same code in an OS/2 file: a Huffman-coded 1-bit picture.
      if (bitCount == 1) return {.refusal = Refusal::Huffman};
      return fits(bitCount == 16 || bitCount == 32, {PixelEncoding::Masks, true, false});
    case kAlphaBitFields:
      return fits(bitCount == 16 || bitCount == 32, {PixelEncoding::Masks, true, true});
    case kJpeg: return {.refusal = Refusal::Jpeg};
    case kPng: return {.refusal = Refusal::Png};
    default: return {.refusal = Refusal::Compression};
  }
}

}  // namespace

LayerHeader ReadLayerHeader(std::span<const std::uint8_t> head, std::uint64_t fileLength) {
  LayerHeader header;
  LayerLayout& layout = header.layout;
  if (head.size() < std::size_t(kFileHeaderSize) + 4) return Refused(header, Refusal::NotBmp);
  const std::uint32_t infoSize = ReadU32(head, kFileHeaderSize + kInfoSizeField);
  const std::optional<HeaderKind> kind = KindOf(infoSize);
  const bool core = kind == HeaderKind::Core;
  // The information header, and the masks and palette after it, as far as the file holds them.
  const std::span<const std::uint8_t> info = head.subspan(kFileHeaderSize);
  // The bit count as stored, whatever else the file is: the record keeps it.
  const int bitCountAt = core ? kCoreBitCount : kInfoBitCount;
  if (info.size() >= std::size_t(bitCountAt) + 2) header.bitCount = ReadU16(info, bitCountAt);

  if (head[0] != 'B' || head[1] != 'M') return Refused(header, Refusal::NotBmp);
  if (!kind) return Refused(header, Refusal::UnknownHeader);
  if (info.size() < infoSize) return Refused(header, Refusal::NotBmp);

  // Sizes: unsigned 16-bit in OS/2 1.x, signed 32-bit elsewhere, a negative height meaning the
  // rows are stored top row first.
  const std::int64_t width = core ? ReadU16(info, kCoreWidth) : ReadI32(info, kInfoWidth);
  const std::int64_t height = core ? ReadU16(info, kCoreHeight) : ReadI32(info, kInfoHeight);
  if (width >= 0 && height != INT32_MIN) {
    header.hasSize = true;
    layout.width = std::int32_t(width);
    layout.height = std::int32_t(height < 0 ? -height : height);
    layout.topDown = height < 0;
  }

  const unsigned planes = ReadU16(info, core ? kCorePlanes : kInfoPlanes);
  const std::uint32_t compression =
      !core && infoSize >= kInfoCompression + 4 ? ReadU32(info, kInfoCompression) : kRgb;
  const std::uint32_t coloursUsed =
      !core && infoSize >= kInfoColoursUsed + 4 ? ReadU32(info, kInfoColoursUsed) : 0;
  if (planes != 1) return Refused(header, Refusal::Planes);
  // A picture of another format inside has no bit count of its own: its coding says more.
  Coding coding = CodingOf(*kind, compression, header.bitCount);
  if (coding.refusal != Refusal::None && coding.refusal != Refusal::Compression)
    return Refused(header, coding.refusal);
  if (!IsBitCountOf(*kind, unsigned(header.bitCount))) return Refused(header, Refusal::BitCount);
  if (coding.refusal != Refusal::None) return Refused(header, coding.refusal);
  if (!header.hasSize) return Refused(header, Refusal::Inconsistent);
  const bool runLengths =
      coding.encoding == PixelEncoding::Rle8 || coding.encoding == PixelEncoding::Rle4;
  if (runLengths && layout.topDown) return Refused(header, Refusal::TopDownRle);
  layout.bitCount = header.bitCount;
  layout.encoding = coding.encoding;
  layout.pixelOffset = ReadU32(head, kOffsetPixelData);

  // Masks: inside V2 and later headers, after a 40-byte one, at the same offsets either way.
  std::uint64_t masksAfterHeader = 0;
  if (coding.masksGiven) {
    const bool alpha = coding.alphaMaskGiven || infoSize >= kV3HeaderSize;
    if (infoSize < kV2HeaderSize) masksAfterHeader = alpha ? 16 : 12;
    else if (infoSize < kV3HeaderSize && alpha) masksAfterHeader = 4;
    const std::uint64_t masksEnd = kFileHeaderSize + std::uint64_t(infoSize) + masksAfterHeader;
    if (fileLength < masksEnd || head.size() < masksEnd) return Damaged(header);
    layout.masks[kRedMask] = ReadU32(info, kInfoRedMask);
    layout.masks[kGreenMask] = ReadU32(info, kInfoRedMask + 4);
    layout.masks[kBlueMask] = ReadU32(info, kInfoRedMask + 8);
    if (alpha) layout.masks[kAlphaMask] = ReadU32(info, kInfoRedMask + 12);
    if (!MasksUsable(layout.masks, layout.bitCount)) return Refused(header, Refusal::Masks);
  } else if (coding.encoding == PixelEncoding::Masks) {
    // Without masks, 16 bits are 5-5-5 and 32 bits 8-8-8; the byte or bit left over is not alpha.
    using Masks = std::array<std::uint32_t, kMaskCount>;
    layout.masks = layout.bitCount == 16 ? Masks{0x1F, 0x3E0, 0x7C00, 0}
                                         : Masks{0xFF, 0xFF00, 0xFF0000, 0};
  }

  const std::uint64_t paletteStart = kFileHeaderSize + std::uint64_t(infoSize) + masksAfterHeader;
  if (layout.pixelOffset < paletteStart) return Refused(header, Refusal::Inconsistent);
  if (layout.bitCount <= 8) {
    // As many colours as the header says, 2^n when it says 0, no more than lie before the pixels.
    const std::uint64_t entrySize = core ? kCorePaletteEntrySize : kPaletteEntrySize;
    const std::uint64_t most = std::uint64_t(1) << layout.bitCount;
    const std::uint64_t declared = coloursUsed == 0 ? most : coloursUsed;
    const std::uint64_t entries =
        std::min({declared, most, (layout.pixelOffset - paletteStart) / entrySize});
    if (fileLength < paletteStart + entries * entrySize) return Damaged(header);
    for (std::uint64_t i = 0; i < entries; ++i) {
      const std::size_t at = std::size_t(paletteStart + i * entrySize);
      layout.palette[i] = {head[at], head[at + 1], head[at + 2]};
    }
  }

  if (layout.pixelOffset > fileLength) return Damaged(header);
  if (!runLengths && layout.height > 0) {
    const std::uint64_t room = fileLength - layout.pixelOffset;
    if (layout.StoredStride() > room / std::uint64_t(layout.height)) return Damaged(header);
  }
  return header;
}

}  // namespace varnowel
