// A sampled copy of one layer file for the preview.
#include "layer_samples.h"

#include <cstring>
#include <memory>
#include <system_error>

#include "layers/row_decoder.h"
#include "varnowel/layers/bmp_layout.h"

namespace varnowel {

FileStamp StampOf(const std::string& path) {
  std::error_code error;
  FileStamp stamp;
  stamp.length = std::filesystem::file_size(path, error);
  stamp.modified = std::filesystem::last_write_time(path, error);
  return stamp;
}

std::size_t SampledAt(std::size_t i, std::size_t count, std::size_t size) {
  return std::size_t((2 * std::uint64_t(i) + 1) * size / (2 * std::uint64_t(count)));
}

Fault SampleLayer(OpenLayer& file, Geometry size, Geometry grid, const std::atomic<bool>& stop,
                  LayerSamples& samples) {
  const std::size_t width = std::size_t(size.width);
  const std::size_t gridWidth = std::size_t(grid.width);
  const std::size_t count = gridWidth * std::size_t(grid.height);
  samples.grid = grid;
  samples.pixels.resize(3 * count);
  samples.alpha.resize(file.layout.HasAlpha() ? count : 0);
  // One row of the picture at a time, only the rows sampled.
  const std::size_t stride = std::size_t(bmp::RowStride(size.width));
  std::vector<std::uint8_t> row(stride);
  std::vector<std::uint8_t> rowAlpha(samples.alpha.empty() ? 0 : width);
  std::vector<std::uint8_t> stored(StoredBandBytes(file.layout, 1));
  // The rows in the order the layer gives them, where it gives them in one order only: a photo
  // read straight from its codec rather than decoded whole first.
  const std::optional<BandOrder> natural = NaturalOrder(file);
  const bool topDown = natural == BandOrder::TopDown;
  const std::unique_ptr<RowDecoder> decoder =
      MakeRowDecoder(file, natural.value_or(BandOrder::BottomUp));
  const BandRows into{row.data(), stride, rowAlpha.empty() ? nullptr : rowAlpha.data(),
                      stored.data(), &stop};
  const std::size_t rows = std::size_t(grid.height);
  std::size_t decodedRow = std::size_t(-1);
  for (std::size_t k = 0; k < rows; ++k) {
    if (stop) return Fault::Stopped;
    const std::size_t j = topDown ? rows - 1 - k : k;
    const std::size_t y = SampledAt(j, std::size_t(grid.height), std::size_t(size.height));
    // A picture lower than the grid has rows sampled twice, decoded once.
    if (y != decodedRow) {
      if (const Fault fault = decoder->DecodeRows(y, 1, into); fault != Fault::None) return fault;
      decodedRow = y;
    }
    for (std::size_t s = 0; s < gridWidth; ++s) {
      const std::size_t x = SampledAt(s, gridWidth, width);
      std::memcpy(&samples.pixels[3 * (j * gridWidth + s)], &row[3 * x], 3);
      if (!rowAlpha.empty()) samples.alpha[j * gridWidth + s] = rowAlpha[x];
    }
  }
  // A layer read in one order (a run-length stream, a photo from its codec) may be damaged past
  // the rows sampled, which only decoding it to its end shows; the run would refuse it there.
  // Uncompressed rows were checked whole, a photo through a scratch file decoded whole.
  if (natural && decodedRow != std::size_t(-1)) {
    const std::size_t left = topDown ? decodedRow : std::size_t(size.height) - 1 - decodedRow;
    for (std::size_t k = 1; k <= left; ++k) {
      if (stop) return Fault::Stopped;
      const std::size_t y = topDown ? decodedRow - k : decodedRow + k;
      if (const Fault fault = decoder->DecodeRows(y, 1, into); fault != Fault::None) return fault;
    }
  }
  return Fault::None;
}

}  // namespace varnowel
