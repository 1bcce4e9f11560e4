// Rows of 16 or 32 bits a pixel, each channel a run of bits given by a mask.
#include <bit>
#include <vector>

#include "row_decoder.h"
#include "varnowel/pixels/pixel_kernels.h"

namespace varnowel {

namespace {

// One channel: where its bits lie, and what each of their values is on 8 bits.
class Channel {
 public:
  explicit Channel(std::uint32_t mask)
      : mask_(mask),
        shift_(mask == 0 ? 0 : std::countr_zero(mask)),
        most_((std::uint64_t(1) << std::popcount(mask)) - 1) {
    // Fields of up to 16 bits through a table; wider ones, which no writer seems to use,
    // computed each time.
    if (mask != 0 && most_ <= 0xFFFF) {
      table_.resize(std::size_t(most_) + 1);
      for (std::uint64_t v = 0; v <= most_; ++v) table_[std::size_t(v)] = Scaled(v);
    }
  }

  std::uint8_t Of(std::uint32_t pixel) const {
    const std::uint32_t field = (pixel & mask_) >> shift_;
    return table_.empty() ? Scaled(field) : table_[field];
  }

 private:
  // round(v x 255 / most), exactly: v x 255 / most never falls halfway between two integers,
  // since most is odd.
  std::uint8_t Scaled(std::uint64_t v) const {
    return std::uint8_t((v * 510 + most_) / (2 * most_));
  }

  std::uint32_t mask_;
  int shift_;
  std::uint64_t most_;  // the field's largest value, 2^bits - 1
  std::vector<std::uint8_t> table_;
};

class MaskDecoder final : public RowDecoder {
 public:
  explicit MaskDecoder(OpenLayer& layer)
      : layer_(layer),
        blue_(layer.layout.masks[kBlueMask]),
        green_(layer.layout.masks[kGreenMask]),
        red_(layer.layout.masks[kRedMask]),
        alpha_(layer.layout.masks[kAlphaMask]) {
    const auto& masks = layer.layout.masks;
    // The layout most 32-bit files have: blue, green, red and alpha (or nothing) a byte each.
    bytewise_ = layer.layout.bitCount == 32 && masks[kBlueMask] == 0xFF &&
                masks[kGreenMask] == 0xFF00 && masks[kRedMask] == 0xFF0000 &&
                (masks[kAlphaMask] == 0 || masks[kAlphaMask] == 0xFF000000);
  }

  Fault DecodeRows(std::size_t first, std::size_t rows, const BandRows& band) override {
    if (!ReadStoredRows(layer_, first, rows, band.stored)) return Fault::LayerDamaged;
    const std::size_t width = std::size_t(layer_.layout.width);
    for (std::size_t r = 0; r < rows; ++r) {
      const std::uint8_t* in = StoredRow(layer_.layout, band.stored, rows, r);
      std::uint8_t* out = band.pixels + r * band.stride;
      std::uint8_t* alpha = band.alpha == nullptr ? nullptr : band.alpha + r * width;
      if (bytewise_) {
        FastestKernels().splitQuads(in, out, alpha, width);
      } else if (layer_.layout.bitCount == 16) {
        Decode<2>(in, out, alpha, width);
      } else {
        Decode<4>(in, out, alpha, width);
      }
    }
    return Fault::None;
  }

 private:

  template <int kBytes>
  void Decode(const std::uint8_t* in, std::uint8_t* out, std::uint8_t* alpha,
              std::size_t width) const {
    for (std::size_t x = 0; x < width; ++x) {
      std::uint32_t pixel = 0;
      for (int i = 0; i < kBytes; ++i) pixel |= std::uint32_t(in[kBytes * x + i]) << (8 * i);
      out[3 * x] = blue_.Of(pixel);
      out[3 * x + 1] = green_.Of(pixel);
      out[3 * x + 2] = red_.Of(pixel);
      if (alpha != nullptr) alpha[x] = alpha_.Of(pixel);
    }
  }

  OpenLayer& layer_;
  Channel blue_, green_, red_, alpha_;
  bool bytewise_ = false;
};

}  // namespace

std::unique_ptr<RowDecoder> MakeMaskDecoder(OpenLayer& layer) {
  return std::make_unique<MaskDecoder>(layer);
}

}  // namespace varnowel
