// Run-length coded rows (RLE8 and RLE4), bottom row first, decoded in one pass from the start
// of the pixel data. Pixels the stream skips are white, and so see-through.
#include <cstring>
#include <vector>

#include "row_decoder.h"

namespace varnowel {

namespace {

// The escapes that follow a zero count.
constexpr std::uint8_t kEndOfLine = 0;
constexpr std::uint8_t kEndOfPicture = 1;
constexpr std::uint8_t kDelta = 2;

// Bytes read from the file at a time.
constexpr std::size_t kChunkBytes = std::size_t(1) << 16;

class RunLengthDecoder final : public RowDecoder {
 public:
  explicit RunLengthDecoder(OpenLayer& layer)
      : layer_(layer),
        width_(std::uint64_t(layer.layout.width)),
        height_(std::uint64_t(layer.layout.height)),
        nibbles_(layer.layout.encoding == PixelEncoding::Rle4),
        chunk_(kChunkBytes) {}

  // Codes are decoded while they fall on the band's rows. A run never leaves its row: the
  // pixels of a run or literal past the row's end are dropped. A delta or end of line that
  // moves past the top, or the end of the picture, leaves the rest see-through; the stream
  // ending before that is a damaged file.
  Fault DecodeRows(std::size_t first, std::size_t rows, const BandRows& band) override {
    band_ = &band;
    first_ = first;
    end_ = first + rows;
    for (std::size_t r = 0; r < rows; ++r) {
      std::memset(band.pixels + r * band.stride, 0xFF, std::size_t(3 * width_));
    }
    if (!started_) {
      if (!layer_.file->Seek(layer_.layout.pixelOffset)) return Fault::LayerDamaged;
      started_ = true;
    }
    while (!ended_ && y_ < end_) {
      if (!DecodeCode()) return Fault::LayerDamaged;
    }
    return Fault::None;
  }

 private:
  // Decodes one code; false when the stream ends inside it or before the picture does.
  bool DecodeCode() {
    std::uint8_t count = 0;
    std::uint8_t value = 0;
    if (!Next(count) || !Next(value)) return false;
    if (count > 0) {
      // A run: `count` pixels of one index, or in RLE4 of two indices in turn.
      for (unsigned i = 0; i < count; ++i) Put(nibbles_ ? NibbleOf(value, i) : value);
      return true;
    }
    switch (value) {
      case kEndOfLine:
        MoveTo(0, y_ + 1);
        return true;
      case kEndOfPicture:
        ended_ = true;
        return true;
      case kDelta: {
        std::uint8_t right = 0;
        std::uint8_t up = 0;
        if (!Next(right) || !Next(up)) return false;
        MoveTo(x_ + right, y_ + up);
        return true;
      }
      default:
        return DecodeLiteral(value);
    }
  }

  // `count` pixels stored one by one, in bytes padded to an even number.
  bool DecodeLiteral(unsigned count) {
    const unsigned bytes = nibbles_ ? (count + 1) / 2 : count;
    std::uint8_t byte = 0;
    for (unsigned i = 0; i < count; ++i) {
      if ((!nibbles_ || i % 2 == 0) && !Next(byte)) return false;
      Put(nibbles_ ? NibbleOf(byte, i) : byte);
    }
    return bytes % 2 == 0 || Next(byte);
  }

  static unsigned NibbleOf(std::uint8_t byte, unsigned i) {
    return i % 2 == 0 ? byte >> 4 : byte & 0xF;
  }

  void Put(unsigned index) {
    if (x_ < width_ && y_ >= first_ && y_ < end_) {
      const Colour& colour = layer_.layout.palette[index];
      std::uint8_t* at = band_->pixels + (y_ - first_) * band_->stride + 3 * x_;
      at[0] = colour.blue;
      at[1] = colour.green;
      at[2] = colour.red;
    }
    if (x_ < width_) ++x_;
  }

  void MoveTo(std::uint64_t x, std::uint64_t y) {
    x_ = x < width_ ? x : width_;
    y_ = y;
    if (y_ >= height_) ended_ = true;
  }

  bool Next(std::uint8_t& byte) {
    if (at_ == filled_) {
      filled_ = layer_.file->Read(chunk_.data(), chunk_.size());
      at_ = 0;
      if (filled_ == 0) return false;
    }
    byte = chunk_[at_++];
    return true;
  }

  OpenLayer& layer_;
  const std::uint64_t width_;
  const std::uint64_t height_;
  const bool nibbles_;
  std::vector<std::uint8_t> chunk_;
  std::size_t filled_ = 0;
  std::size_t at_ = 0;
  bool started_ = false;
  bool ended_ = false;
  std::uint64_t x_ = 0;
  std::uint64_t y_ = 0;
  // The band being decoded.
  const BandRows* band_ = nullptr;
  std::uint64_t first_ = 0;
  std::uint64_t end_ = 0;
};

}  // namespace

std::unique_ptr<RowDecoder> MakeRunLengthDecoder(OpenLayer& layer) {
  return std::make_unique<RunLengthDecoder>(layer);
}

}  // namespace varnowel
