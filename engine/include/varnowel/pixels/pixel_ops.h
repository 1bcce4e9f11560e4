// The pixel operations of a run, over buffers of rows of 3 x width bytes (blue, green, red)
// without fill bytes.
#pragma once

#include <cstdint>

namespace varnowel {

// Turns every pixel of `layer` to the truncated mean of its three bytes, in place.
void GrayscaleLayer(std::uint8_t* layer, std::int32_t width, std::int32_t height);

// Lays `layer` onto `canvas` in place: each byte becomes L + (V - L) x T / 100 (truncated
// toward zero) with T clamped to 0..100; pure white layer pixels leave the canvas as it is.
void BlendLayer(std::uint8_t* canvas, const std::uint8_t* layer, std::int32_t width,
                std::int32_t height, std::int32_t transparency);

// Lays `layer` onto `canvas` in place through the layer's own alpha: `alpha` holds one byte per
// pixel, the pixels in the same order, without fill bytes. Pure white layer pixels leave the
// canvas as it is, whatever their alpha. Each other byte is first P, what BlendLayer makes of
// it, then (V x (255 - a) + P x a + 127) / 255 with V the canvas byte and a the pixel's alpha:
// a = 255 gives BlendLayer's bytes, a = 0 leaves the canvas.
void BlendLayerWithAlpha(std::uint8_t* canvas, const std::uint8_t* layer,
                         const std::uint8_t* alpha, std::int32_t width, std::int32_t height,
                         std::int32_t transparency);

// The same operations one pixel at a time, byte for byte what the rules say. The operations
// above run in vectors, through the fastest set of kernels the CPU runs (pixel_kernels.h), and
// do the pixels left over one at a time; the tests hold every set to these exhaustively.
void GrayscaleLayerReference(std::uint8_t* layer, std::int32_t width, std::int32_t height);
void BlendLayerReference(std::uint8_t* canvas, const std::uint8_t* layer, std::int32_t width,
                         std::int32_t height, std::int32_t transparency);
void BlendLayerWithAlphaReference(std::uint8_t* canvas, const std::uint8_t* layer,
                                  const std::uint8_t* alpha, std::int32_t width,
                                  std::int32_t height, std::int32_t transparency);

}  // namespace varnowel
