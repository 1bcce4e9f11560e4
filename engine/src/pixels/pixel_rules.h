// The pixel rules one pixel at a time, byte for byte as they are stated: the references, and
// what each set of kernels does with the pixels left over after its blocks.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace varnowel::rules {

inline constexpr std::uint8_t kWhite = 0xFF;

inline std::size_t PixelCount(std::int32_t width, std::int32_t height) {
  if (width < 1 || height < 1) return 0;
  return std::size_t(width) * std::size_t(height);
}

// T: percent of the canvas that shows through the layer; beyond 0..100 it would wrap bytes.
inline int ClampedTransparency(std::int32_t transparency) {
  return std::clamp(transparency, 0, 100);
}

inline void GrayPixels(std::uint8_t* layer, std::size_t pixels) {
  for (std::size_t i = 0; i < 3 * pixels; i += 3) {
    const int sum = layer[i] + layer[i + 1] + layer[i + 2];  // 0..765
    const std::uint8_t gray = std::uint8_t(sum / 3);         // truncated mean, 0..255
    layer[i] = layer[i + 1] = layer[i + 2] = gray;
  }
}

inline bool IsWhite(const std::uint8_t* pixel) {
  return pixel[0] == kWhite && pixel[1] == kWhite && pixel[2] == kWhite;
}

// L: the layer byte, V: the canvas byte; L + (V - L) x T / 100, truncated toward zero, so a
// result between two integers rounds toward the layer's value.
inline int Blended(int l, int v, int t) { return l + (v - l) * t / 100; }

inline void BlendPixels(std::uint8_t* canvas, const std::uint8_t* layer, std::size_t pixels,
                        int t) {
  for (std::size_t i = 0; i < 3 * pixels; i += 3) {
    if (IsWhite(layer + i)) continue;
    for (std::size_t c = i; c < i + 3; ++c)
      canvas[c] = std::uint8_t(Blended(layer[c], canvas[c], t));
  }
}

inline void BlendPixelsWithAlpha(std::uint8_t* canvas, const std::uint8_t* layer,
                                 const std::uint8_t* alpha, std::size_t pixels, int t) {
  for (std::size_t i = 0; i < pixels; ++i) {
    if (IsWhite(layer + 3 * i)) continue;
    const int a = alpha[i];  // how much of P covers the canvas, out of 255
    for (std::size_t c = 3 * i; c < 3 * i + 3; ++c) {
      // V: the canvas byte, P: the layer byte blended as BlendLayer does; their mean weighted
      // by a, rounded to the nearest integer (at most 255 x 255 + 127 before the division).
      const int v = canvas[c];
      const int p = Blended(layer[c], v, t);
      canvas[c] = std::uint8_t((v * (255 - a) + p * a + 127) / 255);
    }
  }
}

inline void SplitQuads(const std::uint8_t* quads, std::uint8_t* pixels, std::uint8_t* alpha,
                       std::size_t count) {
  for (std::size_t x = 0; x < count; ++x) {
    pixels[3 * x] = quads[4 * x];
    pixels[3 * x + 1] = quads[4 * x + 1];
    pixels[3 * x + 2] = quads[4 * x + 2];
  }
  if (alpha == nullptr) return;
  for (std::size_t x = 0; x < count; ++x) alpha[x] = quads[4 * x + 3];
}

inline void ExpandIndices(const std::uint8_t* indices, const std::uint32_t* colours,
                          std::uint8_t* pixels, std::size_t count) {
  std::size_t x = 0;
  // Four-byte copies while another pixel follows, whose first byte the fourth one lands on.
  for (; x + 1 < count; ++x) std::memcpy(pixels + 3 * x, &colours[indices[x]], 4);
  for (; x < count; ++x) std::memcpy(pixels + 3 * x, &colours[indices[x]], 3);
}

// The public operations over a set's block loops: `Blocks` does whole blocks from the start and
// returns how many pixels it did, the one-pixel rules do the rest.
template <std::size_t (*Blocks)(std::uint8_t*, std::size_t)>
void GrayscaleWith(std::uint8_t* layer, std::int32_t width, std::int32_t height) {
  const std::size_t pixels = PixelCount(width, height);
  const std::size_t done = Blocks(layer, pixels);
  GrayPixels(layer + 3 * done, pixels - done);
}

template <std::size_t (*Blocks)(std::uint8_t*, const std::uint8_t*, std::size_t, int)>
void BlendWith(std::uint8_t* canvas, const std::uint8_t* layer, std::int32_t width,
               std::int32_t height, std::int32_t transparency) {
  const int t = ClampedTransparency(transparency);
  if (t == 100) return;  // the canvas shows through entirely
  const std::size_t pixels = PixelCount(width, height);
  const std::size_t done = Blocks(canvas, layer, pixels, t);
  BlendPixels(canvas + 3 * done, layer + 3 * done, pixels - done, t);
}

template <std::size_t (*Blocks)(std::uint8_t*, const std::uint8_t*, const std::uint8_t*,
                                std::size_t, int)>
void BlendWithAlphaWith(std::uint8_t* canvas, const std::uint8_t* layer,
                        const std::uint8_t* alpha, std::int32_t width, std::int32_t height,
                        std::int32_t transparency) {
  const int t = ClampedTransparency(transparency);
  if (t == 100) return;  // P is V, and so is any mean of V with itself
  const std::size_t pixels = PixelCount(width, height);
  const std::size_t done = Blocks(canvas, layer, alpha, pixels, t);
  BlendPixelsWithAlpha(canvas + 3 * done, layer + 3 * done, alpha + done, pixels - done, t);
}

}  // namespace varnowel::rules
