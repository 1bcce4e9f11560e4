// 24-bit rows: stored as the output stores them, read straight into the band.
#include <algorithm>

#include "row_decoder.h"

namespace varnowel {

namespace {

class Rgb24Decoder final : public RowDecoder {
 public:
  explicit Rgb24Decoder(OpenLayer& layer) : layer_(layer) {}

  Fault DecodeRows(std::size_t first, std::size_t rows, const BandRows& band) override {
    // A 24-bit row is stored with the fill bytes the output has, so the band takes it whole.
    if (!ReadStoredRows(layer_, first, rows, band.pixels)) return Fault::LayerDamaged;
    if (layer_.layout.topDown && rows > 1) {
      for (std::size_t low = 0, high = rows - 1; low < high; ++low, --high) {
        std::swap_ranges(band.pixels + low * band.stride, band.pixels + (low + 1) * band.stride,
                         band.pixels + high * band.stride);
      }
    }
    return Fault::None;
  }

 private:
  OpenLayer& layer_;
};

}  // namespace

std::unique_ptr<RowDecoder> MakeRgb24Decoder(OpenLayer& layer) {
  return std::make_unique<Rgb24Decoder>(layer);
}

}  // namespace varnowel
