// The dialog's preview: the composition fitted into the preview area, composed from sampled
// layers while the settings move and from every pixel once they rest.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "varnowel/run/composition.h"
#include "varnowel/layers/layer_survey.h"
#include "varnowel/status.h"

namespace varnowel {

// The size a picture is shown at in `area`: its own where it fits, else scaled down to fit,
// keeping its proportions (the other side rounded), never below 1 x 1.
Geometry FittedSize(Geometry picture, Geometry area);

// A preview: rows as a 24-bit BMP stores them, bottom row first, RowStride bytes each with
// zero fill bytes.
struct PreviewPicture {
  Geometry size;
  std::vector<std::uint8_t> pixels;
};

// Reads the picture file at `path` (a composed result, or any layer file) and fits it into
// `area`: each shown pixel is the mean of the picture's pixels under it, rounded. Returns the
// file's fault when it cannot be read.
Status FitPicture(const std::string& path, Geometry area, Platform& platform,
                  PreviewPicture& picture);

struct LayerSamples;

// Composes previews for one preview area. Keeps a sampled copy of each layer file it has seen
// (by path, length and modification time): kSamples x kSamples samples a shown pixel, read
// once with the layer's decoder, only the rows sampled.
class PreviewComposer {
 public:
  static constexpr int kSamples = 2;

  // For previews fitted into `area`, of layers read through `platform`.
  PreviewComposer(Geometry area, Platform& platform);
  ~PreviewComposer();
  PreviewComposer(const PreviewComposer&) = delete;
  PreviewComposer& operator=(const PreviewComposer&) = delete;

  // The composition of `layers` (the first lowest) from samples, or the first fault as a run
  // would tell it and the layer it concerns: every sample is composed
  // exactly as the run composes the pixel it stands for, and each shown pixel is the rounded
  // mean of its samples. A picture that fits the area is sampled at every pixel and shown as
  // the run writes it. `stop`, when it becomes true, ends a sampling under way (the outcome is
  // then to be thrown away).
  Outcome ComposeSampled(std::span<const LayerSource> layers, PreviewPicture& picture,
                                const std::atomic<bool>& stop);

  // The same composed from every pixel, each shown pixel the rounded mean of those under it:
  // what FitPicture makes of the run's result. Ends early when `stop` becomes true.
  Outcome ComposeFull(std::span<const LayerSource> layers, PreviewPicture& picture,
                             const std::atomic<bool>& stop);

  // Bytes the sampled copies take.
  std::size_t CacheBytes() const;

 private:
  Geometry area_;
  Platform& platform_;
  std::vector<std::shared_ptr<const LayerSamples>> cache_;
};

}  // namespace varnowel
