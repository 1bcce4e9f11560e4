// The dialog's preview: fitting a picture into the preview area, and composing previews from
// sampled layers or from every pixel.
#include "varnowel/preview/preview.h"

#include <algorithm>
#include <cstring>

#include "layer_samples.h"
#include "preview_scaler.h"
#include "run/compose_bands.h"
#include "run/layer_streams.h"
#include "run/out_of_memory.h"
#include "varnowel/layers/bmp_layout.h"
#include "varnowel/pixels/pixel_ops.h"
#include "varnowel/run/layer_check.h"

namespace varnowel {

namespace {

bool HasPixels(Geometry size) { return size.width > 0 && size.height > 0; }

// Every sample composed as the run composes the pixel it stands for: a white canvas, each
// layer grayed where asked and laid down in turn.
std::vector<std::uint8_t> ComposeSamples(
    std::span<const LayerSource> layers,
    std::span<const std::shared_ptr<const LayerSamples>> samples, Geometry grid) {
  const std::size_t count = std::size_t(grid.width) * std::size_t(grid.height);
  std::vector<std::uint8_t> canvas(3 * count, 0xFF);
  std::vector<std::uint8_t> layer(3 * count);
  for (std::size_t i = 0; i < layers.size(); ++i) {
    const LayerSamples& own = *samples[i];
    std::memcpy(layer.data(), own.pixels.data(), layer.size());
    if (layers[i].grayscale) GrayscaleLayer(layer.data(), grid.width, grid.height);
    if (own.alpha.empty()) {
      BlendLayer(canvas.data(), layer.data(), grid.width, grid.height, layers[i].transparency);
    } else {
      BlendLayerWithAlpha(canvas.data(), layer.data(), own.alpha.data(), grid.width,
                          grid.height, layers[i].transparency);
    }
  }
  return canvas;
}

// The preview of `shown` pixels from composed samples, k x k of them a pixel: each shown
// pixel the rounded mean of its samples.
PreviewPicture ShownFromSamples(const std::vector<std::uint8_t>& canvas, Geometry grid,
                                Geometry shown, int k) {
  PreviewPicture picture;
  picture.size = shown;
  const std::size_t shownStride = std::size_t(bmp::RowStride(shown.width));
  picture.pixels.assign(shownStride * std::size_t(shown.height), 0);
  const std::size_t gridWidth = std::size_t(grid.width);
  const std::size_t side = std::size_t(k);
  const unsigned samplesEach = unsigned(k * k);
  for (std::size_t y = 0; y < std::size_t(shown.height); ++y) {
    for (std::size_t x = 0; x < std::size_t(shown.width); ++x) {
      for (std::size_t c = 0; c < 3; ++c) {
        unsigned sum = 0;
        for (std::size_t dy = 0; dy < side; ++dy) {
          for (std::size_t dx = 0; dx < side; ++dx)
            sum += canvas[3 * ((y * side + dy) * gridWidth + x * side + dx) + c];
        }
        picture.pixels[y * shownStride + 3 * x + c] =
            std::uint8_t((sum + samplesEach / 2) / samplesEach);
      }
    }
  }
  return picture;
}

}  // namespace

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

Status FitPicture(const std::string& path, Geometry area, Platform& platform,
                  PreviewPicture& picture) {
  // The picture is the composition of itself alone, opaque onto white.
  const LayerSource layer{path};
  const std::atomic<bool> never{false};
  return PreviewComposer(area, platform).ComposeFull({&layer, 1}, picture, never).status;
}

PreviewComposer::PreviewComposer(Geometry area, Platform& platform)
    : area_(area), platform_(platform) {}
PreviewComposer::~PreviewComposer() = default;

std::size_t PreviewComposer::CacheBytes() const {
  std::size_t bytes = 0;
  for (const auto& samples : cache_) bytes += samples->Bytes();
  return bytes;
}

Outcome PreviewComposer::ComposeFull(std::span<const LayerSource> layers,
                                     PreviewPicture& picture, const std::atomic<bool>& stop) {
  picture = {};
  const std::vector<LayerSurvey> surveys = SurveyLayers(layers, platform_);
  return WithinMemory(surveys, [&]() -> Outcome {
    const Geometry size = PictureSize(surveys);
    if (Outcome check = CheckLayers(size, surveys); !check.status.ok()) return check;
    if (!HasPixels(size)) return {};
    PreviewScaler scaler(size, FittedSize(size, area_), stop);
    // A photo decoded whole at the first band stops too.
    const RunControl control{.stop = &stop, .progress = {}};
    const Outcome outcome =
        ComposeBands(size, StreamsOf(layers, surveys), BandOrder::BottomUp, scaler,
                     platform_.UsableProcessors(), control);
    if (!outcome.status.ok()) return outcome;
    picture = scaler.Finish();
    return {};
  });
}

Outcome PreviewComposer::ComposeSampled(std::span<const LayerSource> layers,
                                        PreviewPicture& picture, const std::atomic<bool>& stop) {
  picture = {};
  const std::vector<LayerSurvey> surveys = SurveyLayers(layers, platform_);
  return WithinMemory(surveys, [&]() -> Outcome {
    const Geometry size = PictureSize(surveys);
    if (Outcome check = CheckLayers(size, surveys); !check.status.ok()) return check;
    const Geometry shown = FittedSize(size, area_);
    if (!HasPixels(shown)) return {};
    // Each shown pixel stands for k x k samples; a picture shown whole is its own samples.
    const bool whole = shown.width == size.width && shown.height == size.height;
    const int k = whole ? 1 : kSamples;
    const Geometry grid{shown.width * k, shown.height * k};

    std::vector<std::shared_ptr<const LayerSamples>> used;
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
      auto samples = std::make_shared<LayerSamples>();
      samples->path = layers[i].path;
      samples->stamp = stamp;
      const Fault fault = SampleLayer(*surveys[i].file, size, grid, stop, *samples);
      if (fault == Fault::Stopped) return {};
      if (fault != Fault::None)
        return {{fault, fault == Fault::LayerDamaged ? layers[i].path : std::string()}, i};
      used.push_back(samples);
    }
    // Only the layers of this composition stay sampled.
    cache_ = used;

    picture = ShownFromSamples(ComposeSamples(layers, used, grid), grid, shown, k);
    return {};
  });
}

}  // namespace varnowel
