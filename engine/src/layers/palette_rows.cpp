// Palette rows: 1, 2, 4 or 8 bits a pixel, each an index into the layer's colours.
#include <cstring>

#include "row_decoder.h"
#include "varnowel/pixels/pixel_kernels.h"

namespace varnowel {

namespace {

class PaletteDecoder final : public RowDecoder {
 public:
  explicit PaletteDecoder(OpenLayer& layer) : layer_(layer) {
    // Each colour as four bytes, as the kernels take them.
    for (int i = 0; i < kPaletteSize; ++i) {
      const Colour& c = layer.layout.palette[i];
      colours_[i] = std::uint32_t(c.blue) | std::uint32_t(c.green) << 8 |
                    std::uint32_t(c.red) << 16;
    }
  }

  Fault DecodeRows(std::size_t first, std::size_t rows, const BandRows& band) override {
    if (!ReadStoredRows(layer_, first, rows, band.stored)) return Fault::LayerDamaged;
    for (std::size_t r = 0; r < rows; ++r) {
      const std::uint8_t* in = StoredRow(layer_.layout, band.stored, rows, r);
      std::uint8_t* out = band.pixels + r * band.stride;
      if (layer_.layout.bitCount == 8) {
        ExpandBytes(in, out);
      } else {
        ExpandBits(in, out);
      }
    }
    return Fault::None;
  }

 private:
  void Put(std::uint8_t* out, std::size_t x, unsigned index) const {
    std::memcpy(out + 3 * x, &colours_[index], 3);
  }

  void ExpandBytes(const std::uint8_t* in, std::uint8_t* out) const {
    FastestKernels().expandIndices(in, colours_, out, std::size_t(layer_.layout.width));
  }

  // Indices of fewer bits, packed from the highest bits of each byte down.
  void ExpandBits(const std::uint8_t* in, std::uint8_t* out) const {
    const int bits = layer_.layout.bitCount;
    const unsigned mask = (1u << bits) - 1;
    const int perByte = 8 / bits;
    const std::size_t width = std::size_t(layer_.layout.width);
    for (std::size_t x = 0; x < width; ++x) {
      const int shift = 8 - bits * (1 + int(x % std::size_t(perByte)));
      Put(out, x, (in[x / std::size_t(perByte)] >> shift) & mask);
    }
  }

  OpenLayer& layer_;
  std::uint32_t colours_[kPaletteSize];
};

}  // namespace

std::unique_ptr<RowDecoder> MakePaletteDecoder(OpenLayer& layer) {
  return std::make_unique<PaletteDecoder>(layer);
}

}  // namespace varnowel
