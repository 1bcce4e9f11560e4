// The dialog's preview: fitting a picture into the preview area, and composing previews from
// sampled layers or from every pixel.
#include "varnowel/preview.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "compose_bands.h"
#include "preview_scaler.h"
#include "row_decoder.h"
#include "varnowel/bmp_layout.h"
#include "varnowel/pixel_ops.h"

namespace varnowel {

namespace {

bool HasPixels(Geometry size) { return size.width > 0 && size.height > 0; }

// The composed picture of checked layers handed to `sink` band by band.
Status ComposeInto(Geometry size, std::span<const LayerSource> layers,
                   std::span<const LayerSurvey> surveys, BandSink& sink) {
  std::vector<LayerStream> streams;
  for (std::size_t i = 0; i < layers.size(); ++i) {
    streams.push_back({surveys[i].file, layers[i].transparency, layers[i].grayscale});
  }
  return ComposeBands(size, streams, sink);
}

// The picture column or row that sample `i` of `count` across `size` stands for: the middle
// of its share.
std::size_t SampledAt(std::size_t i, std::size_t count, std::size_t size) {
  return std::size_t((2 * std::uint64_t(i) + 1) * size / (2 * std::uint64_t(count)));
}

// The picture's size: the lowest layer's, which the others must have.
Geometry SizeOf(std::span<const LayerSurvey> surveys) {
  return surveys.empty() ? Geometry{} : surveys.front().size;
}

// The first of `layers` that `status` names, as a run tells a fault found while it decodes.
std::size_t CulpritOf(const Status& status, std::span<const LayerSource> layers) {
  for (std::size_t i = 0; i < layers.size(); ++i) {
    if (layers[i].path == status.path) return i;
  }
  return 0;
}

// Identifies a layer file's content as far as the file system tells it.
struct FileStamp {
  std::uintmax_t length = 0;
  std::filesystem::file_time_type modified;
  bool operator==(const FileStamp&) const = default;
};

FileStamp StampOf(const std::string& path) {
  std::error_code error;
  FileStamp stamp;
  stamp.length = std::filesystem::file_size(path, error);
  stamp.modified = std::filesystem::last_write_time(path, error);
  return stamp;
}

}  // namespace

struct PreviewComposer::Samples {
  std::string path;
  FileStamp stamp;
  Geometry grid;                     // samples across and up
  std::vector<std::uint8_t> pixels;  // blue, green, red of each sample, bottom row first
  std::vector<std::uint8_t> alpha;   // one byte a sample; empty for a layer without alpha

  std::size_t Bytes() const { return pixels.size() + alpha.size(); }
};

Geometry FittedSize(Geometry picture, Geometry area) {
  if (!HasPixels(picture)) return {};
  if (picture.width <= area.width && picture.height <= area.height) return picture;
  const std::int64_t w = picture.width;
  const std::int64_t h = picture.height;
  // Bound by the width when the picture is wider than the area in proportion.
  if (w * area.height >= h * area.width) {
    return {area.width, std::int32_t(std::max<std::int64_t>((h * area.width + w / 2) / w, 1))};
  }
  return {std::int32_t(std::max<std::int64_t>((w * area.height + h / 2) / h, 1)), area.height};
}

Status FitPicture(const std::string& path, Geometry area, PreviewPicture& picture) {
  const LayerSource layer{path};
  std::vector<LayerSurvey> survey = SurveyLayers({&layer, 1});
  if (const LayerCheck check = CheckSurveys(survey[0].size, survey); !check.status.ok())
    return check.status;
  const Geometry size = survey[0].size;
  picture = {};
  if (!HasPixels(size)) return {};
  const std::atomic<bool> never{false};
  PreviewScaler scaler(size, FittedSize(size, area), never);
  const Status status = ComposeInto(size, {&layer, 1}, survey, scaler);
  if (status.ok()) picture = scaler.Finish();
  return status;
}

PreviewComposer::PreviewComposer(Geometry area) : area_(area) {}
PreviewComposer::~PreviewComposer() = default;

std::size_t PreviewComposer::CacheBytes() const {
  std::size_t bytes = 0;
  for (const auto& samples : cache_) bytes += samples->Bytes();
  return bytes;
}

PreviewOutcome PreviewComposer::ComposeFull(std::span<const LayerSource> layers,
                                            PreviewPicture& picture,
                                            const std::atomic<bool>& stop) {
  picture = {};
  const std::vector<LayerSurvey> surveys = SurveyLayers(layers);
  const Geometry size = SizeOf(surveys);
  if (const LayerCheck check = CheckSurveys(size, surveys); !check.status.ok())
    return {check.status, check.culprit};
  if (!HasPixels(size)) return {};
  PreviewScaler scaler(size, FittedSize(size, area_), stop);
  const Status status = ComposeInto(size, layers, surveys, scaler);
  if (!status.ok()) return {status, CulpritOf(status, layers)};
  picture = scaler.Finish();
  return {};
}

PreviewOutcome PreviewComposer::ComposeSampled(std::span<const LayerSource> layers,
                                               PreviewPicture& picture,
                                               const std::atomic<bool>& stop) {
  picture = {};
  const std::vector<LayerSurvey> surveys = SurveyLayers(layers);
  const Geometry size = SizeOf(surveys);
  if (const LayerCheck check = CheckSurveys(size, surveys); !check.status.ok())
    return {check.status, check.culprit};
  const Geometry shown = FittedSize(size, area_);
  if (!HasPixels(shown)) return {};
  // Each shown pixel stands for k x k samples; a picture shown whole is its own samples.
  const bool whole = shown.width == size.width && shown.height == size.height;
  const int k = whole ? 1 : kSamples;
  const Geometry grid{shown.width * k, shown.height * k};
  const std::size_t count = std::size_t(grid.width) * std::size_t(grid.height);

  std::vector<std::shared_ptr<const Samples>> used;
  for (std::size_t i = 0; i < layers.size(); ++i) {
    const FileStamp stamp = StampOf(layers[i].path);
    const auto cached = std::find_if(cache_.begin(), cache_.end(), [&](const auto& samples) {
      return samples->path == layers[i].path && samples->stamp == stamp &&
             samples->grid.width == grid.width && samples->grid.height == grid.height;
    });
    if (cached != cache_.end()) {
      used.push_back(*cached);
      continue;
    }
    auto samples = std::make_shared<Samples>();
    samples->path = layers[i].path;
    samples->stamp = stamp;
    samples->grid = grid;
    OpenLayer& file = *surveys[i].file;
    const std::size_t width = std::size_t(size.width);
    const std::size_t gridWidth = std::size_t(grid.width);
    samples->pixels.resize(3 * count);
    if (file.layout.HasAlpha()) samples->alpha.resize(count);
    // One row of the picture at a time, only the rows sampled.
    const std::size_t stride = std::size_t(bmp::RowStride(size.width));
    std::vector<std::uint8_t> row(stride);
    std::vector<std::uint8_t> rowAlpha(samples->alpha.empty() ? 0 : width);
    std::vector<std::uint8_t> stored(StoredBandBytes(file.layout, 1));
    const std::unique_ptr<RowDecoder> decoder = MakeRowDecoder(file);
    const BandRows into{row.data(), stride, rowAlpha.empty() ? nullptr : rowAlpha.data(),
                        stored.data()};
    std::size_t decodedRow = std::size_t(-1);
    for (std::size_t j = 0; j < std::size_t(grid.height); ++j) {
      if (stop) return {};
      const std::size_t y = SampledAt(j, std::size_t(grid.height), std::size_t(size.height));
      // A picture lower than the grid has rows sampled twice, decoded once.
      if (y != decodedRow) {
        if (!decoder->DecodeRows(y, 1, into)) return {{Fault::LayerDamaged, layers[i].path}, i};
        decodedRow = y;
      }
      for (std::size_t s = 0; s < gridWidth; ++s) {
        const std::size_t x = SampledAt(s, gridWidth, width);
        std::memcpy(&samples->pixels[3 * (j * gridWidth + s)], &row[3 * x], 3);
        if (!rowAlpha.empty()) samples->alpha[j * gridWidth + s] = rowAlpha[x];
      }
    }
    // A run-length stream may be damaged above the rows sampled, which only decoding it to
    // its end shows; the run would refuse it there. Uncompressed rows were checked whole.
    const PixelEncoding encoding = file.layout.encoding;
    if (encoding == PixelEncoding::Rle8 || encoding == PixelEncoding::Rle4) {
      for (std::size_t y = decodedRow + 1; y < std::size_t(size.height); ++y) {
        if (stop) return {};
        if (!decoder->DecodeRows(y, 1, into)) return {{Fault::LayerDamaged, layers[i].path}, i};
      }
    }
    used.push_back(samples);
  }
  // Only the layers of this composition stay sampled.
  cache_ = used;

  // Every sample composed as the run composes its pixel.
  std::vector<std::uint8_t> canvas(3 * count, 0xFF);
  std::vector<std::uint8_t> layer(3 * count);
  for (std::size_t i = 0; i < layers.size(); ++i) {
    const Samples& samples = *used[i];
    std::memcpy(layer.data(), samples.pixels.data(), layer.size());
    if (layers[i].grayscale) GrayscaleLayer(layer.data(), grid.width, grid.height);
    if (samples.alpha.empty()) {
      BlendLayer(canvas.data(), layer.data(), grid.width, grid.height, layers[i].transparency);
    } else {
      BlendLayerWithAlpha(canvas.data(), layer.data(), samples.alpha.data(), grid.width,
                          grid.height, layers[i].transparency);
    }
  }

  // Each shown pixel the rounded mean of its k x k samples.
  picture.size = shown;
  const std::size_t shownStride = std::size_t(bmp::RowStride(shown.width));
  picture.pixels.assign(shownStride * std::size_t(shown.height), 0);
  const std::size_t gridWidth = std::size_t(grid.width);
  const unsigned samplesEach = unsigned(k * k);
  for (std::size_t y = 0; y < std::size_t(shown.height); ++y) {
    for (std::size_t x = 0; x < std::size_t(shown.width); ++x) {
      for (int c = 0; c < 3; ++c) {
        unsigned sum = 0;
        for (int dy = 0; dy < k; ++dy) {
          for (int dx = 0; dx < k; ++dx) {
            sum += canvas[3 * ((y * std::size_t(k) + std::size_t(dy)) * gridWidth +
                               x * std::size_t(k) + std::size_t(dx)) + std::size_t(c)];
          }
        }
        picture.pixels[y * shownStride + 3 * x + std::size_t(c)] =
            std::uint8_t((sum + samplesEach / 2) / samplesEach);
      }
    }
  }
  return {};
}

}  // namespace varnowel
