// A plain reading of a layer file's bytes by the layer-file rules, field by field and pixel by
// pixel, written apart from the engine: the yardstick the fuzzers hold the engine to.
#include "reference_layer.h"

#include <algorithm>

namespace varnowel::fuzz {

namespace {

using Bytes = std::span<const std::uint8_t>;

std::uint32_t U16At(Bytes file, std::uint64_t at) {
  return std::uint32_t(file[at]) | std::uint32_t(file[at + 1]) << 8;
}

std::uint32_t U32At(Bytes file, std::uint64_t at) {
  return U16At(file, at) | U16At(file, at + 2) << 16;
}

// OS/2 1.x (12 bytes), OS/2 2.x (16 to 64 bytes, but not Windows' own sizes) and Windows.
enum class Family { Os2Core, Os2, Windows };

std::optional<Family> FamilyOf(std::uint32_t infoSize) {
  switch (infoSize) {
    case 12: return Family::Os2Core;
    case 40:
    case 52:
    case 56:
    case 108:
    case 124: return Family::Windows;
  }
  if (infoSize >= 16 && infoSize <= 64) return Family::Os2;
  return std::nullopt;
}

enum class Coding { Indexed, Rgb24, Masked, Rle8, Rle4 };

// What the headers say, and where each part of the file lies.
struct Plan {
  Family family = Family::Windows;
  std::uint32_t infoSize = 0;
  std::int64_t width = 0;
  std::int64_t height = 0;  // as stored: negative when the top row comes first
  std::uint32_t planes = 0, bitCount = 0, compression = 0, coloursUsed = 0;
  std::uint64_t pixelOffset = 0;
  Coding coding = Coding::Rgb24;
  bool masksStored = false;       // red, green, blue masks from file offset 54
  bool alphaMaskStored = false;   // and alpha at 66
  std::uint32_t red = 0, green = 0, blue = 0, alpha = 0;
  std::uint64_t headersEnd = 0;   // the end of the headers and of masks stored after them
  std::uint64_t entrySize = 4, entries = 0;  // the palette, from headersEnd
};

// Bytes of one stored row of an uncompressed file: whole 32-bit words.
std::uint64_t StoredStride(const Plan& plan) {
  return (std::uint64_t(plan.width) * plan.bitCount + 31) / 32 * 4;
}

void ReadFields(Bytes file, Plan& plan) {
  if (plan.family == Family::Os2Core) {
    plan.width = U16At(file, 18);
    plan.height = U16At(file, 20);
    plan.planes = U16At(file, 22);
    plan.bitCount = U16At(file, 24);
    plan.entrySize = 3;
  } else {
    plan.width = std::int32_t(U32At(file, 18));
    plan.height = std::int32_t(U32At(file, 22));
    plan.planes = U16At(file, 26);
    plan.bitCount = U16At(file, 28);
    // Fields past a short OS/2 2.x header's end are not there: they count as 0.
    if (plan.infoSize >= 20) plan.compression = U32At(file, 30);
    if (plan.infoSize >= 36) plan.coloursUsed = U32At(file, 46);
  }
  plan.pixelOffset = U32At(file, 10);
}

// The refusals that the header's fields alone call for; sets the coding they describe.
void JudgeFields(Plan& plan, std::vector<Refusal>& refusals) {
  const bool windows = plan.family == Family::Windows;
  const std::uint32_t bits = plan.bitCount;
  const bool wide = bits == 16 || bits == 32;
  if (plan.planes != 1) refusals.push_back(Refusal::Planes);
  const bool anyFamily = bits == 1 || bits == 4 || bits == 8 || bits == 24;
  if (!anyFamily && !(windows && (bits == 2 || wide))) refusals.push_back(Refusal::BitCount);
  switch (plan.compression) {
    case 0:
      plan.coding = bits <= 8 ? Coding::Indexed : bits == 24 ? Coding::Rgb24 : Coding::Masked;
      break;
    case 1:
      plan.coding = Coding::Rle8;
      if (bits != 8) refusals.push_back(Refusal::Compression);
      break;
    case 2:
      plan.coding = Coding::Rle4;
      if (bits != 4) refusals.push_back(Refusal::Compression);
      break;
    case 3:
      if (!windows || bits == 1) {
        refusals.push_back(Refusal::Huffman);
        break;
      }
      plan.coding = Coding::Masked;
      plan.masksStored = true;
      plan.alphaMaskStored = plan.infoSize >= 56;
      if (!wide) refusals.push_back(Refusal::Compression);
      break;
    case 4: refusals.push_back(windows ? Refusal::Jpeg : Refusal::Rle24); break;
    case 5: refusals.push_back(windows ? Refusal::Png : Refusal::Compression); break;
    case 6:
      if (!windows) {
        refusals.push_back(Refusal::Compression);
        break;
      }
      plan.coding = Coding::Masked;
      plan.masksStored = plan.alphaMaskStored = true;
      if (!wide) refusals.push_back(Refusal::Compression);
      break;
    default: refusals.push_back(Refusal::Compression);
  }
  if ((plan.compression == 1 || plan.compression == 2) && plan.height < 0)
    refusals.push_back(Refusal::TopDownRle);
  if (plan.width < 0 || plan.height == INT32_MIN) refusals.push_back(Refusal::Inconsistent);

  // The masks lie from file offset 54 on, inside a large header or after a small one.
  const std::uint64_t infoEnd = 14 + std::uint64_t(plan.infoSize);
  const std::uint64_t masksEnd = plan.alphaMaskStored ? 70 : 66;
  plan.headersEnd = plan.masksStored ? std::max(infoEnd, masksEnd) : infoEnd;
}

// The bits from the lowest set one to the highest are all set.
bool OneRun(std::uint32_t mask) {
  int low = 0, high = 31, set = 0;
  while (!(mask >> low & 1)) ++low;
  while (!(mask >> high & 1)) --high;
  for (int bit = 0; bit < 32; ++bit) set += int(mask >> bit & 1);
  return set == high - low + 1;
}

bool MasksUsable(const Plan& plan) {
  const std::uint32_t all[] = {plan.red, plan.green, plan.blue, plan.alpha};
  std::uint32_t taken = 0;
  for (int i = 0; i < 4; ++i) {
    if (all[i] == 0) {
      if (i < 3) return false;  // only alpha may be left out
      continue;
    }
    if (!OneRun(all[i]) || (taken & all[i]) != 0) return false;
    if (plan.bitCount == 16 && all[i] > 0xFFFF) return false;
    taken |= all[i];
  }
  return true;
}

// The masks of a file whose header fields pass: damaged when the file ends inside them,
// refused when they are unusable; the fixed masks of 16 and 32 bits without them.
void JudgeMasks(Bytes file, Plan& plan, ReferenceLayer& layer) {
  if (plan.masksStored && file.size() < plan.headersEnd) {
    layer.damaged = true;  // whether they would be usable is not known
  } else if (plan.masksStored) {
    plan.red = U32At(file, 54);
    plan.green = U32At(file, 58);
    plan.blue = U32At(file, 62);
    if (plan.alphaMaskStored) plan.alpha = U32At(file, 66);
    if (!MasksUsable(plan)) layer.refusals.push_back(Refusal::Masks);
  } else if (plan.coding == Coding::Masked) {
    // 16 bits are 5-5-5, 32 bits blue, green, red bytes; no alpha.
    plan.blue = plan.bitCount == 16 ? 0x1F : 0xFF;
    plan.green = plan.bitCount == 16 ? 0x3E0 : 0xFF00;
    plan.red = plan.bitCount == 16 ? 0x7C00 : 0xFF0000;
  }
}

// Damaged when the file ends inside its palette (the entries it counts), before its pixels
// start or, uncompressed, before its last row ends.
void JudgeLength(Bytes file, Plan& plan, std::uint64_t rows, ReferenceLayer& layer) {
  if (plan.bitCount <= 8) {
    const std::uint64_t most = std::uint64_t(1) << plan.bitCount;
    const std::uint64_t declared = plan.coloursUsed == 0 ? most : plan.coloursUsed;
    const std::uint64_t room = (plan.pixelOffset - plan.headersEnd) / plan.entrySize;
    plan.entries = std::min({declared, most, room});
    if (file.size() < plan.headersEnd + plan.entries * plan.entrySize) layer.damaged = true;
  }
  const bool runLengths = plan.coding == Coding::Rle8 || plan.coding == Coding::Rle4;
  if (plan.pixelOffset > file.size()) {
    layer.damaged = true;
  } else if (!runLengths && rows > 0 &&
             StoredStride(plan) > (file.size() - plan.pixelOffset) / rows) {
    layer.damaged = true;
  }
}

// The field of `value` under `mask`, scaled to 0..255 as round(v x 255 / (2^n - 1)).
std::uint8_t Scaled(std::uint32_t value, std::uint32_t mask) {
  int low = 0, bits = 0;
  while (!(mask >> low & 1)) ++low;
  while (low + bits < 32 && (mask >> (low + bits) & 1)) ++bits;
  const std::uint64_t v = (value & mask) >> low;
  const std::uint64_t top = (std::uint64_t(1) << bits) - 1;
  return std::uint8_t((2 * v * 255 + top) / (2 * top));
}

RefPixel PaletteColour(Bytes file, const Plan& plan, std::uint32_t index) {
  if (index >= plan.entries) return {0, 0, 0, 255};
  const std::uint64_t at = plan.headersEnd + index * plan.entrySize;
  return {file[at], file[at + 1], file[at + 2], 255};
}

// Pixel `x` of the stored row that starts at `rowStart`.
RefPixel StoredPixel(Bytes file, const Plan& plan, std::uint64_t rowStart, std::uint64_t x) {
  const std::uint32_t bits = plan.bitCount;
  if (plan.coding == Coding::Indexed) {
    const std::uint64_t bit = x * bits;
    const std::uint32_t byte = file[rowStart + bit / 8];
    const std::uint32_t shift = 8 - bits - std::uint32_t(bit % 8);
    return PaletteColour(file, plan, (byte >> shift) & ((1u << bits) - 1));
  }
  if (plan.coding == Coding::Rgb24) {
    const std::uint64_t at = rowStart + 3 * x;
    return {file[at], file[at + 1], file[at + 2], 255};
  }
  const std::uint32_t value =
      bits == 16 ? U16At(file, rowStart + 2 * x) : U32At(file, rowStart + 4 * x);
  RefPixel pixel{Scaled(value, plan.blue), Scaled(value, plan.green), Scaled(value, plan.red),
                 255};
  if (plan.alphaMaskStored && plan.alpha != 0) pixel.alpha = Scaled(value, plan.alpha);
  return pixel;
}

// Follows a run-length stream from the pixel offset, painting `pixels` (bottom row first)
// when it is not empty. Returns true when the file ends before the picture does.
bool WalkRunLengths(Bytes file, const Plan& plan, std::uint64_t width, std::uint64_t rows,
                    std::vector<RefPixel>& pixels) {
  const bool four = plan.coding == Coding::Rle4;
  std::uint64_t at = plan.pixelOffset, x = 0, y = 0;
  const auto put = [&](std::uint32_t index) {
    if (x < width && !pixels.empty()) pixels[y * width + x] = PaletteColour(file, plan, index);
    ++x;
  };
  while (true) {
    if (at + 2 > file.size()) return true;
    const std::uint32_t count = file[at], value = file[at + 1];
    at += 2;
    if (count > 0) {  // a run: one index, or two alternating
      for (std::uint32_t i = 0; i < count; ++i)
        put(!four ? value : i % 2 == 0 ? value >> 4 : value & 15);
    } else if (value == 0) {  // end of line
      x = 0;
      if (++y >= rows) return false;
    } else if (value == 1) {  // end of picture
      return false;
    } else if (value == 2) {  // delta: right, up
      if (at + 2 > file.size()) return true;
      x += file[at];
      y += file[at + 1];
      at += 2;
      if (y >= rows) return false;
    } else {  // a literal, padded to an even number of bytes
      const std::uint64_t bytes = four ? (value + 1) / 2 : value;
      if (at + bytes > file.size()) return true;
      for (std::uint32_t i = 0; i < value; ++i) {
        const std::uint32_t byte = file[at + (four ? i / 2 : i)];
        put(!four ? byte : i % 2 == 0 ? byte >> 4 : byte & 15);
      }
      at += bytes + bytes % 2;
    }
  }
}

}  // namespace

bool IsPhoto(std::span<const std::uint8_t> file) {
  const std::vector<std::vector<std::uint8_t>> signatures = {
      {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}, {0xFF, 0xD8, 0xFF},
      {'G', 'I', 'F', '8', '7', 'a'}, {'G', 'I', 'F', '8', '9', 'a'}};
  return std::any_of(signatures.begin(), signatures.end(), [&](const auto& signature) {
    return file.size() >= signature.size() &&
           std::equal(signature.begin(), signature.end(), file.begin());
  });
}

bool ReferenceLayer::MayRefuse(Refusal why) const {
  return std::find(refusals.begin(), refusals.end(), why) != refusals.end();
}

ReferenceLayer ReadReferenceLayer(Bytes file, std::uint64_t pixelLimit) {
  ReferenceLayer layer;
  std::vector<Refusal>& refusals = layer.refusals;
  if (file.size() < 2 || file[0] != 'B' || file[1] != 'M') {
    refusals.push_back(Refusal::UnknownFormat);
    return layer;
  }
  if (file.size() < 18) {
    refusals.push_back(Refusal::NotBmp);
    return layer;
  }
  Plan plan;
  plan.infoSize = U32At(file, 14);
  const std::optional<Family> family = FamilyOf(plan.infoSize);
  if (!family) {
    refusals.push_back(Refusal::UnknownHeader);
    return layer;
  }
  if (file.size() < 14 + std::uint64_t(plan.infoSize)) {
    refusals.push_back(Refusal::NotBmp);
    return layer;
  }
  plan.family = *family;
  ReadFields(file, plan);
  const std::uint64_t width = std::uint64_t(std::max<std::int64_t>(plan.width, 0));
  const std::uint64_t rows = std::uint64_t(plan.height < 0 ? -plan.height : plan.height);
  if (plan.width >= 0 && plan.height != INT32_MIN)
    layer.size = Geometry{std::int32_t(width), std::int32_t(rows)};

  // Refusals found in the header's fields come before any question of the file's length.
  JudgeFields(plan, refusals);
  if (!refusals.empty()) return layer;
  JudgeMasks(file, plan, layer);
  if (plan.pixelOffset < plan.headersEnd) refusals.push_back(Refusal::Inconsistent);
  if (!layer.Readable()) return layer;
  JudgeLength(file, plan, rows, layer);
  if (layer.damaged) return layer;

  const std::uint64_t count = width * rows;
  if (count <= pixelLimit) layer.pixels.resize(std::size_t(count));
  layer.runLengths = plan.coding == Coding::Rle8 || plan.coding == Coding::Rle4;
  if (layer.runLengths) {
    if (count > 0) layer.streamCutShort = WalkRunLengths(file, plan, width, rows, layer.pixels);
    return layer;
  }
  if (layer.pixels.empty()) return layer;
  for (std::uint64_t row = 0; row < rows; ++row) {
    const std::uint64_t stored = plan.height < 0 ? rows - 1 - row : row;
    const std::uint64_t rowStart = plan.pixelOffset + stored * StoredStride(plan);
    for (std::uint64_t x = 0; x < width; ++x)
      layer.pixels[row * width + x] = StoredPixel(file, plan, rowStart, x);
  }
  return layer;
}

}  // namespace varnowel::fuzz
