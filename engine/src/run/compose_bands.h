// The composition of a picture band by band: every layer's rows decoded, grayed and blended
// onto a white canvas, each finished band handed on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "layer_streams.h"
#include "layers/row_decoder.h"
#include "varnowel/run/composition.h"
#include "varnowel/status.h"

namespace varnowel {

// Where finished bands go, in the run's order: rows as a 24-bit BMP stores them, fill bytes
// zero.
class BandSink {
 public:
  virtual ~BandSink() = default;
  // Takes `rows` rows of `bytes` (rows x the output's row stride), the picture's rows from
  // row `first`, counted from the bottom. False stops the run.
  virtual bool Take(const std::uint8_t* bytes, std::size_t first, std::size_t rows) = 0;
};

// The order of bands that reads `layers` best: top band first where a photo gives its rows so
// and no layer gives its rows bottom row first only; else bottom band first. A photo that does
// not give its rows in the order chosen is read through a scratch file.
BandOrder BestOrder(std::span<const LayerStream> layers);

// Composes `layers` (the first lowest) for a picture of `size` and hands every band to `sink`,
// bands in `order`.
// Where two processors or more may be used, two threads take every other band: one reads and
// decodes a layer's rows while the other reads another layer, or blends.
// Returns LayerDamaged and the layer when a layer's rows cannot be read or decoded,
// OutputWriteFailed when the sink refused a band, Stopped when `control` stopped it before a
// band; no thread is left running either way, and what either thread throws (memory that
// cannot be had) is thrown on the calling one. `control` hears of each band handed on.
Outcome ComposeBands(Geometry size, std::span<const LayerStream> layers, BandOrder order,
                     BandSink& sink, unsigned processors, const RunControl& control);

}  // namespace varnowel
