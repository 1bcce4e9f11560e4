// A photo's rows straight from its codec, for a run that asks for its bands in the order the
// codec gives the rows: top band first for a picture as stored or mirrored, bottom band first
// for one turned upside down. Memory follows the width: the codec's own and one row.
#include <algorithm>
#include <cstring>
#include <vector>

#include "row_decoder.h"
#include "varnowel/pixels/pixel_kernels.h"

namespace varnowel {

namespace {

class PhotoInOrderDecoder final : public RowDecoder {
 public:
  explicit PhotoInOrderDecoder(OpenLayer& layer)
      : photo_(*layer.photo),
        width_(std::size_t(layer.layout.width)),
        height_(std::size_t(layer.layout.height)),
        mirrored_(Mirrors(layer.layout.orientation)),
        upsideDown_(TurnsUpsideDown(layer.layout.orientation)),
        row_(4 * width_) {}

  // Rows between the bands asked for (a preview samples some rows only) are decoded and
  // passed over.
  Fault DecodeRows(std::size_t first, std::size_t rows, const BandRows& band) override {
    const std::size_t lowest = std::min(Stored(first), Stored(first + rows - 1));
    // Rows the codec has given before cannot be had again.
    if (next_ > lowest) return Fault::LayerDamaged;
    for (; next_ < lowest; ++next_) {
      if (const Fault fault = NextRow(band.stop); fault != Fault::None) return fault;
    }
    for (std::size_t r = 0; r < rows; ++r, ++next_) {
      if (const Fault fault = NextRow(band.stop); fault != Fault::None) return fault;
      const std::size_t at = Stored(next_) - first;
      Unpack(band.pixels + at * band.stride, band.alpha ? band.alpha + at * width_ : nullptr);
    }
    // The file after the last row (a PNG's chunks to its end, with their checksums) is read
    // as well: a file damaged there is damaged.
    if (next_ == height_) {
      RowPlace place;
      if (photo_.NextRow(row_.data(), place) != PhotoRow::Finished) return Fault::LayerDamaged;
    }
    return Fault::None;
  }

 private:
  // The stored row, counted from the top, that row `fromBottom` of the picture shown is; the
  // same turns a stored row into its row of the picture shown.
  std::size_t Stored(std::size_t fromBottom) const {
    return upsideDown_ ? fromBottom : height_ - 1 - fromBottom;
  }

  // The next stored row from the codec into `row_`: it must be that row, whole. Stopped
  // instead once `stop` is true.
  Fault NextRow(const std::atomic<bool>* stop) {
    if (stop && stop->load(std::memory_order_relaxed)) return Fault::Stopped;
    RowPlace place;
    switch (photo_.NextRow(row_.data(), place)) {
      case PhotoRow::Decoded: break;
      case PhotoRow::TooLarge: return Fault::TooLarge;
      case PhotoRow::Finished:
      case PhotoRow::Damaged: return Fault::LayerDamaged;
    }
    const bool whole = place.row == next_ && place.firstColumn == 0 && place.columnStep == 1;
    return whole ? Fault::None : Fault::LayerDamaged;
  }

  // `row_`'s pixels into a band's row and its alpha (none without alpha), mirrored where the
  // orientation asks.
  void Unpack(std::uint8_t* pixels, std::uint8_t* alpha) const {
    const std::uint8_t* bgra = row_.data();
    if (!mirrored_) return FastestKernels().splitQuads(bgra, pixels, alpha, width_);
    for (std::size_t x = 0; x < width_; ++x) {
      const std::size_t shown = width_ - 1 - x;
      std::memcpy(pixels + 3 * shown, bgra + 4 * x, 3);
      if (alpha) alpha[shown] = bgra[4 * x + 3];
    }
  }

  PhotoDecoder& photo_;
  const std::size_t width_;
  const std::size_t height_;
  const bool mirrored_;
  const bool upsideDown_;
  std::vector<std::uint8_t> row_;
  std::size_t next_ = 0;  // the stored row the codec gives next
};

}  // namespace

std::unique_ptr<RowDecoder> MakePhotoInOrderDecoder(OpenLayer& layer) {
  return std::make_unique<PhotoInOrderDecoder>(layer);
}

}  // namespace varnowel
