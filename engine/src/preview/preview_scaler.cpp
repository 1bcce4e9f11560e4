// Fitting a composed picture into the preview area as its bands go by.
#include "preview_scaler.h"

#include "varnowel/layers/bmp_layout.h"

namespace varnowel {

namespace {

// The first picture row or column under shown row or column `shown` of `shownCount`: an
// even share of the `count` there are, every shown one over at least one.
std::size_t StartOf(std::size_t shown, std::size_t shownCount, std::size_t count) {
  return std::size_t(std::uint64_t(shown) * count / shownCount);
}

}  // namespace

PreviewScaler::PreviewScaler(Geometry size, Geometry shown, const std::atomic<bool>& stop)
    : size_(size),
      stop_(stop),
      stride_(std::size_t(bmp::RowStride(size.width))),
      columnOf_(std::size_t(size.width)),
      columnWidth_(std::size_t(shown.width)),
      sums_(3 * std::size_t(shown.width)) {
  const std::size_t width = std::size_t(size.width);
  const std::size_t shownWidth = std::size_t(shown.width);
  for (std::size_t s = 0; s < shownWidth; ++s) {
    const std::size_t begin = StartOf(s, shownWidth, width);
    const std::size_t end = StartOf(s + 1, shownWidth, width);
    columnWidth_[s] = std::uint32_t(end - begin);
    for (std::size_t x = begin; x < end; ++x) columnOf_[x] = std::uint32_t(s);
  }
  picture_.size = shown;
  picture_.pixels.assign(std::size_t(bmp::RowStride(shown.width)) * std::size_t(shown.height),
                         0);
  rowsEnd_ = StartOf(1, std::size_t(shown.height), std::size_t(size.height));
}

bool PreviewScaler::Take(const std::uint8_t* bytes, std::size_t first, std::size_t rows) {
  if (stop_ || first != row_) return false;
  const std::size_t width = std::size_t(size_.width);
  for (std::size_t r = 0; r < rows; ++r, ++row_) {
    const std::uint8_t* pixel = bytes + r * stride_;
    for (std::size_t x = 0; x < width; ++x, pixel += 3) {
      std::uint64_t* sum = &sums_[3 * std::size_t(columnOf_[x])];
      sum[0] += pixel[0];
      sum[1] += pixel[1];
      sum[2] += pixel[2];
    }
    if (row_ + 1 == rowsEnd_) EmitRow();
  }
  return true;
}

void PreviewScaler::EmitRow() {
  const std::size_t shownHeight = std::size_t(picture_.size.height);
  const std::uint64_t rows =
      rowsEnd_ - StartOf(shownRow_, shownHeight, std::size_t(size_.height));
  std::uint8_t* out =
      picture_.pixels.data() + shownRow_ * std::size_t(bmp::RowStride(picture_.size.width));
  for (std::size_t s = 0; s < columnWidth_.size(); ++s) {
    const std::uint64_t count = rows * columnWidth_[s];
    for (int c = 0; c < 3; ++c) {
      out[3 * s + c] = std::uint8_t((sums_[3 * s + c] + count / 2) / count);
      sums_[3 * s + c] = 0;
    }
  }
  ++shownRow_;
  rowsEnd_ = StartOf(shownRow_ + 1, shownHeight, std::size_t(size_.height));
}

}  // namespace varnowel
