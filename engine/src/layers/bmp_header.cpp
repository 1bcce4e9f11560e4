// Reading a BMP layer's headers, step by step: which kind of BMP it is, and whether it is one
// this program reads, described consistently and whole.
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

// The steps of reading the headers, in order. Each reads one part into `header`; a step that
// finds the file refused or damaged records it and returns false, and no later step is taken.
class BmpHeaderReader {
 public:
  BmpHeaderReader(std::span<const std::uint8_t> head, std::uint64_t fileLength)
      : head_(head), fileLength_(fileLength) {}

  LayerHeader Read() {
    if (ReadKind() && ReadCoding() && ReadMasks() && ReadPalette()) CheckRowsHeld();
    return header_;
  }

 private:
  bool Refuse(Refusal why) {
    header_ = Refused(header_, why);
    return false;
  }
  bool Damage() {
    header_ = Damaged(header_);
    return false;
  }

  // The file header and the kind of information header, told by its size; the bit count as
  // stored, whatever else the file is, since the record keeps it; the picture's size.
  bool ReadKind() {
    if (head_.size() < std::size_t(kFileHeaderSize) + 4) return Refuse(Refusal::NotBmp);
    infoSize_ = ReadU32(head_, kFileHeaderSize + kInfoSizeField);
    const std::optional<HeaderKind> kind = KindOf(infoSize_);
    core_ = kind == HeaderKind::Core;
    // The information header, and the masks and palette after it, as far as the file holds them.
    info_ = head_.subspan(kFileHeaderSize);
    const int bitCountAt = core_ ? kCoreBitCount : kInfoBitCount;
    if (info_.size() >= std::size_t(bitCountAt) + 2) header_.bitCount = ReadU16(info_, bitCountAt);

    if (head_[0] != 'B' || head_[1] != 'M') return Refuse(Refusal::NotBmp);
    if (!kind) return Refuse(Refusal::UnknownHeader);
    if (info_.size() < infoSize_) return Refuse(Refusal::NotBmp);
    kind_ = *kind;
    ReadSize();
    return true;
  }

  // Sizes: unsigned 16-bit in OS/2 1.x, signed 32-bit elsewhere, a negative height meaning the
  // rows are stored top row first.
  void ReadSize() {
    const std::int64_t width = core_ ? ReadU16(info_, kCoreWidth) : ReadI32(info_, kInfoWidth);
    const std::int64_t height = core_ ? ReadU16(info_, kCoreHeight) : ReadI32(info_, kInfoHeight);
    if (width < 0 || height == INT32_MIN) return;
    LayerLayout& layout = header_.layout;
    header_.hasSize = true;
    layout.width = std::int32_t(width);
    layout.height = std::int32_t(height < 0 ? -height : height);
    layout.topDown = height < 0;
  }

  // Planes, compression and bit count: how the pixels are stored, or why they are not read.
  bool ReadCoding() {
    const unsigned planes = ReadU16(info_, core_ ? kCorePlanes : kInfoPlanes);
    const std::uint32_t compression =
        !core_ && infoSize_ >= kInfoCompression + 4 ? ReadU32(info_, kInfoCompression) : kRgb;
    if (planes != 1) return Refuse(Refusal::Planes);
    // A picture of another format inside has no bit count of its own: its coding says more.
    coding_ = CodingOf(kind_, compression, header_.bitCount);
    if (coding_.refusal != Refusal::None && coding_.refusal != Refusal::Compression)
      return Refuse(coding_.refusal);
    if (!IsBitCountOf(kind_, unsigned(header_.bitCount))) return Refuse(Refusal::BitCount);
    if (coding_.refusal != Refusal::None) return Refuse(coding_.refusal);
    if (!header_.hasSize) return Refuse(Refusal::Inconsistent);
    LayerLayout& layout = header_.layout;
    runLengths_ =
        coding_.encoding == PixelEncoding::Rle8 || coding_.encoding == PixelEncoding::Rle4;
    if (runLengths_ && layout.topDown) return Refuse(Refusal::TopDownRle);
    layout.bitCount = header_.bitCount;
    layout.encoding = coding_.encoding;
    layout.pixelOffset = ReadU32(head_, kOffsetPixelData);
    return true;
  }

  // Masks: inside V2 and later headers, after a 40-byte one, at the same offsets either way.
  bool ReadMasks() {
    LayerLayout& layout = header_.layout;
    if (coding_.masksGiven) {
      const bool alpha = coding_.alphaMaskGiven || infoSize_ >= kV3HeaderSize;
      if (infoSize_ < kV2HeaderSize) masksAfterHeader_ = alpha ? 16 : 12;
      else if (infoSize_ < kV3HeaderSize && alpha) masksAfterHeader_ = 4;
      const std::uint64_t masksEnd = kFileHeaderSize + std::uint64_t(infoSize_) + masksAfterHeader_;
      if (fileLength_ < masksEnd || head_.size() < masksEnd) return Damage();
      layout.masks[kRedMask] = ReadU32(info_, kInfoRedMask);
      layout.masks[kGreenMask] = ReadU32(info_, kInfoRedMask + 4);
      layout.masks[kBlueMask] = ReadU32(info_, kInfoRedMask + 8);
      if (alpha) layout.masks[kAlphaMask] = ReadU32(info_, kInfoRedMask + 12);
      if (!MasksUsable(layout.masks, layout.bitCount)) return Refuse(Refusal::Masks);
    } else if (coding_.encoding == PixelEncoding::Masks) {
      // Without masks, 16 bits are 5-5-5 and 32 bits 8-8-8; the byte or bit left over is not
      // alpha.
      using Masks = std::array<std::uint32_t, kMaskCount>;
      layout.masks = layout.bitCount == 16 ? Masks{0x1F, 0x3E0, 0x7C00, 0}
                                           : Masks{0xFF, 0xFF00, 0xFF0000, 0};
    }
    return true;
  }

  // The palette: as many colours as the header says, 2^n when it says 0, no more than lie
  // before the pixels.
  bool ReadPalette() {
    LayerLayout& layout = header_.layout;
    const std::uint64_t paletteStart =
        kFileHeaderSize + std::uint64_t(infoSize_) + masksAfterHeader_;
    if (layout.pixelOffset < paletteStart) return Refuse(Refusal::Inconsistent);
    if (layout.bitCount > 8) return true;
    const std::uint32_t coloursUsed =
        !core_ && infoSize_ >= kInfoColoursUsed + 4 ? ReadU32(info_, kInfoColoursUsed) : 0;
    const std::uint64_t entrySize = core_ ? kCorePaletteEntrySize : kPaletteEntrySize;
    const std::uint64_t most = std::uint64_t(1) << layout.bitCount;
    const std::uint64_t declared = coloursUsed == 0 ? most : coloursUsed;
    const std::uint64_t entries =
        std::min({declared, most, (layout.pixelOffset - paletteStart) / entrySize});
    if (fileLength_ < paletteStart + entries * entrySize) return Damage();
    for (std::uint64_t i = 0; i < entries; ++i) {
      const std::size_t at = std::size_t(paletteStart + i * entrySize);
      layout.palette[i] = {head_[at], head_[at + 1], head_[at + 2]};
    }
    return true;
  }

  // The pixels start within the file, and uncompressed, every row is there; run lengths are
  // checked as they are decoded.
  void CheckRowsHeld() {
    const LayerLayout& layout = header_.layout;
    if (layout.pixelOffset > fileLength_) {
      Damage();
      return;
    }
    if (runLengths_ || layout.height == 0) return;
    const std::uint64_t room = fileLength_ - layout.pixelOffset;
    if (layout.StoredStride() > room / std::uint64_t(layout.height)) Damage();
  }

  const std::span<const std::uint8_t> head_;
  const std::uint64_t fileLength_;
  LayerHeader header_;
  std::span<const std::uint8_t> info_;
  std::uint32_t infoSize_ = 0;
  HeaderKind kind_ = HeaderKind::Windows;
  bool core_ = false;
  Coding coding_;
  bool runLengths_ = false;
  std::uint64_t masksAfterHeader_ = 0;
};

}  // namespace

LayerHeader ReadBmpHeader(std::span<const std::uint8_t> head, std::uint64_t fileLength) {
  return BmpHeaderReader(head, fileLength).Read();
}

}  // namespace varnowel
