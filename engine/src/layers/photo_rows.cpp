// A photo's rows for a run that cannot take them in the order the codec gives them: interlaced,
// turned sideways, or against the run's order of bands. So the picture is decoded once, at the
// first band, into a scratch file of rows as the blend takes them, and each band is then read
// from it in one go per block, in any order. Memory follows the width.
#include <algorithm>
#include <cstring>
#include <vector>

#include "row_decoder.h"

namespace varnowel {

namespace {

// About this many bytes of shown rows are gathered in memory before they are written, when a
// turn makes each stored row a column of the picture shown.
constexpr std::size_t kBlockBytes = std::size_t(4) << 20;

// The scratch file holds the picture shown in blocks of whole columns, left to right, each
// block its rows bottom row first, each row `blockColumns` pixels (fewer in the last block).
// A picture that is not turned sideways is one block of every column: whole rows, bottom row
// first, each written as the codec gives it. A turned one is gathered a block at a time, as
// each stored row is a column of the picture shown. A band is read with one read per block.
class PhotoRowDecoder final : public RowDecoder {
 public:
  explicit PhotoRowDecoder(OpenLayer& layer)
      : layer_(layer),
        layout_(layer.layout),
        width_(std::size_t(layout_.width)),
        height_(std::size_t(layout_.height)),
        pixelBytes_(layout_.photoAlpha ? 4 : 3),
        turnedSideways_(SwapsSides(layout_.orientation)),
        blockColumns_(turnedSideways_ ? std::clamp<std::size_t>(
                                            kBlockBytes / (height_ * pixelBytes_), 1, width_)
                                      : width_) {}

  Fault DecodeRows(std::size_t first, std::size_t rows, const BandRows& band) override {
    if (!decoded_) {
      decodeFault_ = DecodeIntoScratch(band.stop);
      decoded_ = true;
    }
    if (decodeFault_ != Fault::None) return decodeFault_;
    for (std::size_t start = 0; start < width_; start += blockColumns_) {
      const std::size_t columns = std::min(blockColumns_, width_ - start);
      const std::size_t rowBytes = columns * pixelBytes_;
      if (!scratch_->ReadAt(BlockOffset(start) + first * rowBytes, band.stored, rows * rowBytes))
        return Fault::OutputWriteFailed;
      for (std::size_t r = 0; r < rows; ++r) {
        const std::uint8_t* in = band.stored + r * rowBytes;
        std::uint8_t* pixels = band.pixels + r * band.stride + 3 * start;
        std::uint8_t* alpha = band.alpha ? band.alpha + r * width_ + start : nullptr;
        Unpack(in, columns, pixels, alpha);
      }
    }
    return Fault::None;
  }

 private:
  // Where the block of columns from `start` begins in the scratch file.
  std::uint64_t BlockOffset(std::size_t start) const {
    return std::uint64_t(start) * height_ * pixelBytes_;
  }

  // The whole picture through the codec into the scratch file, unless `stop` becomes true.
  Fault DecodeIntoScratch(const std::atomic<bool>* stop) {
    PhotoDecoder& photo = *layer_.photo;
    stored_ = photo.Header().size;
    scratch_ = layer_.platform ? layer_.platform->CreateScratchFile() : nullptr;
    if (!scratch_) return Fault::OutputOpenFailed;
    // Rows given a share of their pixels at a time are read back before each share is added;
    // the file is its whole length from the start, so that every row reads.
    const std::uint8_t zero = 0;
    if (!scratch_->WriteAt(BlockOffset(width_) - 1, &zero, 1)) return Fault::OutputWriteFailed;
    std::vector<std::uint8_t> row(std::size_t(stored_.width) * 4);
    std::vector<std::uint8_t> put(turnedSideways_ ? blockColumns_ * height_ * pixelBytes_
                                                  : width_ * pixelBytes_);
    std::size_t rowsGiven = 0;
    for (;;) {
      if (stop && stop->load(std::memory_order_relaxed)) return Fault::Stopped;
      RowPlace place;
      switch (photo.NextRow(row.data(), place)) {
        case PhotoRow::Finished: return Fault::None;
        case PhotoRow::Damaged: return Fault::LayerDamaged;
        case PhotoRow::TooLarge: return Fault::TooLarge;
        case PhotoRow::Decoded: break;
      }
      if (!FitsPicture(place)) return Fault::LayerDamaged;
      if (turnedSideways_) {
        // Stored rows come in order, whole, each a column of the picture shown.
        if (place.row != rowsGiven || place.firstColumn != 0 || place.columnStep != 1)
          return Fault::LayerDamaged;
        if (!PutColumn(row.data(), rowsGiven, put)) return Fault::OutputWriteFailed;
      } else if (!PutRow(row.data(), place, put)) {
        return Fault::OutputWriteFailed;
      }
      ++rowsGiven;
    }
  }

  bool FitsPicture(const RowPlace& place) const {
    return place.row < std::uint32_t(stored_.height) &&
           place.firstColumn < std::uint32_t(stored_.width) && place.columnStep > 0;
  }

  bool Mirrored() const { return Mirrors(layout_.orientation); }
  bool UpsideDown() const { return TurnsUpsideDown(layout_.orientation); }

  // Writes the pixels a codec's row holds into the row they belong to.
  bool PutRow(const std::uint8_t* bgra, const RowPlace& place, std::vector<std::uint8_t>& put) {
    const std::size_t shownRow = UpsideDown() ? height_ - 1 - place.row : place.row;
    const std::uint64_t at = BlockOffset(0) + (height_ - 1 - shownRow) * width_ * pixelBytes_;
    const bool whole = place.firstColumn == 0 && place.columnStep == 1;
    if (!whole && !scratch_->ReadAt(at, put.data(), put.size())) return false;
    if (whole && !Mirrored()) {
      PackRow(bgra, width_, put.data());
    } else {
      for (std::size_t x = place.firstColumn; x < width_; x += place.columnStep) {
        const std::size_t shownX = Mirrored() ? width_ - 1 - x : x;
        Pack(bgra + 4 * x, put.data() + shownX * pixelBytes_);
      }
    }
    return scratch_->WriteAt(at, put.data(), put.size());
  }

  // Stored row `storedRow` of a picture turned sideways: a column of the picture shown, put in
  // its block, which is written once its last column is in.
  //   orientation 5: shown (x, y) = stored (y, x)          6: stored (y, storedHeight-1-x)
  //               7: stored (storedWidth-1-y, storedHeight-1-x)   8: stored (storedWidth-1-y, x)
  bool PutColumn(const std::uint8_t* bgra, std::size_t storedRow,
                 std::vector<std::uint8_t>& block) {
    const Orientation orientation = layout_.orientation;
    const bool leftToRight = orientation == 5 || orientation == 8;
    const bool topDown = orientation == 5 || orientation == 6;
    const std::size_t shownX = leftToRight ? storedRow : width_ - 1 - storedRow;
    const std::size_t start = shownX / blockColumns_ * blockColumns_;
    const std::size_t columns = std::min(blockColumns_, width_ - start);
    const std::size_t column = shownX - start;
    for (std::size_t x = 0; x < height_; ++x) {
      const std::size_t shownY = topDown ? x : height_ - 1 - x;
      const std::size_t fromBottom = height_ - 1 - shownY;
      Pack(bgra + 4 * x, block.data() + (fromBottom * columns + column) * pixelBytes_);
    }
    const bool blockDone = leftToRight ? column == columns - 1 : column == 0;
    return !blockDone ||
           scratch_->WriteAt(BlockOffset(start), block.data(), columns * height_ * pixelBytes_);
  }

  // One pixel as the scratch file holds it.
  void Pack(const std::uint8_t* bgra, std::uint8_t* out) const {
    std::memcpy(out, bgra, pixelBytes_);
  }

  // `count` pixels in a row, as the scratch file holds them.
  void PackRow(const std::uint8_t* bgra, std::size_t count, std::uint8_t* out) const {
    if (pixelBytes_ == 4) {
      std::memcpy(out, bgra, 4 * count);
      return;
    }
    for (std::size_t i = 0; i < count; ++i) std::memcpy(out + 3 * i, bgra + 4 * i, 3);
  }

  // `count` pixels from the scratch file into a band's pixels and alpha (none without alpha).
  void Unpack(const std::uint8_t* in, std::size_t count, std::uint8_t* pixels,
              std::uint8_t* alpha) const {
    if (!alpha) {
      std::memcpy(pixels, in, 3 * count);
      return;
    }
    for (std::size_t i = 0; i < count; ++i) {
      std::memcpy(pixels + 3 * i, in + 4 * i, 3);
      alpha[i] = in[4 * i + 3];
    }
  }

  OpenLayer& layer_;
  const LayerLayout& layout_;
  const std::size_t width_;   // of the picture shown
  const std::size_t height_;
  const std::size_t pixelBytes_;
  const bool turnedSideways_;
  const std::size_t blockColumns_;
  Geometry stored_;
  std::unique_ptr<ScratchFile> scratch_;
  bool decoded_ = false;
  Fault decodeFault_ = Fault::None;
};

}  // namespace

std::size_t PhotoRowBytes(const LayerLayout& layout) {
  return std::size_t(layout.width) * (layout.photoAlpha ? 4 : 3);
}

std::unique_ptr<RowDecoder> MakePhotoScratchDecoder(OpenLayer& layer) {
  return std::make_unique<PhotoRowDecoder>(layer);
}

}  // namespace varnowel
