// Streams one picture into the output, band by band, so memory follows the width only.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "job_files.h"
#include "row_decoder.h"
#include "varnowel/pixel_ops.h"

namespace varnowel {

namespace {

// About this many bytes of stored rows per band and buffer, always at least one row: small
// enough that a band of the canvas and of a layer stay in the cache between read, blend and
// write, large enough that a read or write call moves many rows.
constexpr std::uint64_t kBandBytes = std::uint64_t(1) << 19;

bool WriteAll(std::FILE* output, const std::uint8_t* bytes, std::size_t count) {
  return std::fwrite(bytes, 1, count, output) == count;
}

// The bands of a picture: rows as the output stores them, fill bytes included, so that a band
// is written whole.
struct Bands {
  std::int32_t width;
  std::size_t height;
  std::size_t rowBytes;  // pixel bytes of a row
  std::size_t stride;    // the same with the fill bytes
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

// One layer in the run: its decoder and how it is laid down.
struct RunLayer {
  std::unique_ptr<RowDecoder> decoder;
  const LayerStream* settings;
  bool hasAlpha;
};

}  // namespace

Status BlendAndWriteImage(Geometry size, std::span<LayerStream> layers, std::FILE* output) {
  const Status writeFailed{Fault::OutputWriteFailed, {}};
  const auto header = bmp::MakeHeader(size.width, size.height);
  if (!WriteAll(output, header.data(), header.size())) return writeFailed;
  if (size.width == 0 || size.height == 0) return {};

  const Bands bands(size);
  std::vector<RunLayer> run;
  bool anyAlpha = false;
  for (const LayerStream& layer : layers) {
    const bool hasAlpha = layer.layer->layout.HasAlpha();
    run.push_back({MakeRowDecoder(*layer.layer, bands.bandRows), &layer, hasAlpha});
    anyAlpha = anyAlpha || hasAlpha;
  }
  // The lowest layer laid down opaque onto the white canvas leaves exactly its own bytes,
  // white where it is see-through: its rows are decoded straight into the canvas.
  const bool lowestIsCanvas =
      !run.empty() && run.front().settings->transparency <= 0 && !run.front().hasAlpha;
  const std::span<RunLayer> blended = std::span(run).subspan(lowestIsCanvas ? 1 : 0);
  // Every byte of a buffer is written before it is read.
  const std::size_t bufferBytes = bands.bandRows * bands.stride;
  const auto canvas = std::make_unique_for_overwrite<std::uint8_t[]>(bufferBytes);
  const auto layerRows =
      std::make_unique_for_overwrite<std::uint8_t[]>(blended.empty() ? 0 : bufferBytes);
  const std::size_t width = std::size_t(size.width);
  const auto alphaRows =
      std::make_unique_for_overwrite<std::uint8_t[]>(anyAlpha ? bands.bandRows * width : 0);

  for (std::size_t band = 0; band < bands.Count(); ++band) {
    const std::size_t first = bands.First(band);
    const std::size_t rows = bands.Rows(band);
    if (lowestIsCanvas) {
      const RunLayer& lowest = run.front();
      if (!lowest.decoder->DecodeRows(first, rows, {canvas.get(), bands.stride, nullptr}))
        return {Fault::LayerDamaged, lowest.settings->layer->path};
      if (lowest.settings->grayscale) {
        bands.ForEachStretch(band, [&](std::size_t row, std::int32_t height) {
          GrayscaleLayer(canvas.get() + row * bands.stride, bands.width, height);
        });
      }
    } else {
      bands.ForEachStretch(band, [&](std::size_t row, std::int32_t height) {
        std::memset(canvas.get() + row * bands.stride, 0xFF, bands.rowBytes * std::size_t(height));
      });
    }
    bands.ClearFill(band, canvas.get());  // a layer file's fill bytes may hold anything
    for (RunLayer& layer : blended) {
      const LayerStream& settings = *layer.settings;
      std::uint8_t* alpha = layer.hasAlpha ? alphaRows.get() : nullptr;
      if (!layer.decoder->DecodeRows(first, rows, {layerRows.get(), bands.stride, alpha}))
        return {Fault::LayerDamaged, settings.layer->path};
      bands.ForEachStretch(band, [&](std::size_t row, std::int32_t height) {
        std::uint8_t* pixels = layerRows.get() + row * bands.stride;
        if (settings.grayscale) GrayscaleLayer(pixels, bands.width, height);
        std::uint8_t* onto = canvas.get() + row * bands.stride;
        if (alpha == nullptr) {
          BlendLayer(onto, pixels, bands.width, height, settings.transparency);
        } else {
          BlendLayerWithAlpha(onto, pixels, alpha + row * width, bands.width, height,
                              settings.transparency);
        }
      });
    }
    if (!WriteAll(output, canvas.get(), bands.Bytes(band))) return writeFailed;
  }
  return {};
}

}  // namespace varnowel
