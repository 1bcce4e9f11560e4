// Fitting a composed picture into the preview area as its bands go by: each shown pixel the
// mean of the picture's pixels under it.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "run/compose_bands.h"
#include "varnowel/preview/preview.h"

namespace varnowel {

class PreviewScaler final : public BandSink {
 public:
  // For a picture of `size` (with pixels) shown at `shown` (no larger); refuses further bands
  // once `stop` is true.
  PreviewScaler(Geometry size, Geometry shown, const std::atomic<bool>& stop);

  // Takes the bands bottom band first (BandOrder::BottomUp), each after the one before.
  bool Take(const std::uint8_t* bytes, std::size_t first, std::size_t rows) override;

  // The finished preview, once every band has been taken.
  PreviewPicture Finish() { return std::move(picture_); }

 private:
  void EmitRow();

  Geometry size_;
  const std::atomic<bool>& stop_;
  std::size_t stride_;                      // of the picture's rows
  std::vector<std::uint32_t> columnOf_;     // the shown column of each picture column
  std::vector<std::uint32_t> columnWidth_;  // picture columns under each shown column
  std::vector<std::uint64_t> sums_;  // blue, green, red sums of the shown row being made
  std::size_t row_ = 0;              // the next picture row
  std::size_t shownRow_ = 0;         // the shown row being made
  std::size_t rowsEnd_ = 0;          // the picture row where it ends
  PreviewPicture picture_;
};

}  // namespace varnowel
