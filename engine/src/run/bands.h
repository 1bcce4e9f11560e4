// The bands of a picture: runs of whole output rows that are decoded, blended and passed on
// together, so that memory follows the width only.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "varnowel/layers/bmp_layout.h"
#include "varnowel/layers/layer_survey.h"

namespace varnowel {

// About this many bytes of output rows a band, always at least one row: small enough that a
// band of the canvas and of each layer stay in the cache between decoding, blending and
// writing, large enough that a read or write call moves many rows.
inline constexpr std::uint64_t kBandBytes = std::uint64_t(1) << 19;

struct Bands {
  std::int32_t width;
  std::size_t height;
  std::size_t rowBytes;  // pixel bytes of a row
  std::size_t stride;    // the same with the fill bytes of the output
  std::size_t bandRows;  // rows of every band but perhaps the last

  explicit Bands(Geometry size)
      : width(size.width),
        height(std::size_t(size.height)),
        rowBytes(bmp::RowBytes(size.width)),
        stride(bmp::RowStride(size.width)),
        bandRows(std::size_t(std::clamp<std::uint64_t>(kBandBytes / stride, 1, height))) {}

  std::size_t Count() const { return (height + bandRows - 1) / bandRows; }
  std::size_t First(std::size_t band) const { return band * bandRows; }
  std::size_t Rows(std::size_t band) const { return std::min(bandRows, height - First(band)); }
  std::size_t Bytes(std::size_t band) const { return Rows(band) * stride; }

  // Calls run(row, rows) on stretches of whole rows of `band` whose pixels lie one after
  // another: the whole band at once when rows have no fill bytes, else row by row.
  template <typename Run>
  void ForEachStretch(std::size_t band, Run run) const {
    const std::size_t rows = Rows(band);
    if (rowBytes == stride) return run(std::size_t(0), std::int32_t(rows));
    for (std::size_t r = 0; r < rows; ++r) run(r, std::int32_t(1));
  }

  // Zero bytes after each row of `band` in `bytes`, as the output has them.
  void ClearFill(std::size_t band, std::uint8_t* bytes) const {
    for (std::size_t r = 0; rowBytes != stride && r < Rows(band); ++r)
      std::memset(bytes + r * stride + rowBytes, 0, stride - rowBytes);
  }
};

}  // namespace varnowel
