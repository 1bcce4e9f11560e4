// A plain reading of a layer file's bytes by the layer-file rules, field by field and pixel by
// pixel, written apart from the engine: the yardstick the fuzzers hold the engine to.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "varnowel/layers/layer_survey.h"
#include "varnowel/status.h"

namespace varnowel::fuzz {

struct RefPixel {
  std::uint8_t blue = 255, green = 255, red = 255, alpha = 255;
};

struct ReferenceLayer {
  // What the survey of the file may say. Refused for any one of `refusals`, or damaged when
  // `damaged`; both may hold where the rules do not say which is found first. Neither: the
  // file is one that is read.
  std::vector<Refusal> refusals;
  bool damaged = false;
  // Width and rows, when the headers are there and hold a usable size.
  std::optional<Geometry> size;
  bool runLengths = false;  // RLE8 or RLE4 pixels
  // Run lengths only: whether the stream ends before the picture does. Nothing when the
  // picture has no pixels, where the rules leave open whether the stream is read at all.
  std::optional<bool> streamCutShort;
  // The pixels of a readable file, bottom row first, when there are at most the pixel limit
  // given; skipped pixels of run lengths are white.
  std::vector<RefPixel> pixels;

  bool Readable() const { return refusals.empty() && !damaged; }
  bool MayRefuse(Refusal why) const;
};

// Reads `file`, a whole layer file. Pixels are decoded when the picture has at most
// `pixelLimit` of them.
ReferenceLayer ReadReferenceLayer(std::span<const std::uint8_t> file, std::uint64_t pixelLimit);

// Whether `file` starts as a PNG, JPEG or GIF does: a photo, which the photo fuzzer checks, not
// this reference.
bool IsPhoto(std::span<const std::uint8_t> file);

}  // namespace varnowel::fuzz
