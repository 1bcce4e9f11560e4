// The implementations of the pixel operations and of the busiest decoding steps, one set per
// instruction set: the operations of pixel_ops.h and the decoders use the fastest set the CPU
// runs; the tests hold every set to the one-pixel references.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace varnowel {

struct PixelKernels {
  const char* name;
  // As GrayscaleLayer, BlendLayer and BlendLayerWithAlpha in pixel_ops.h.
  void (*grayscaleLayer)(std::uint8_t* layer, std::int32_t width, std::int32_t height);
  void (*blendLayer)(std::uint8_t* canvas, const std::uint8_t* layer, std::int32_t width,
                     std::int32_t height, std::int32_t transparency);
  void (*blendLayerWithAlpha)(std::uint8_t* canvas, const std::uint8_t* layer,
                              const std::uint8_t* alpha, std::int32_t width,
                              std::int32_t height, std::int32_t transparency);
  // `count` pixels of four bytes (blue, green, red, a fourth) to pixels of three; the fourth
  // bytes go to `alpha`, one a pixel, unless it is null.
  void (*splitQuads)(const std::uint8_t* quads, std::uint8_t* pixels, std::uint8_t* alpha,
                     std::size_t count);
  // `count` palette indices of a byte each to pixels of three bytes through `colours`, 256
  // entries of blue | green << 8 | red << 16.
  void (*expandIndices)(const std::uint8_t* indices, const std::uint32_t* colours,
                        std::uint8_t* pixels, std::size_t count);
};

// The sets this build and this CPU can run, the fastest last.
std::span<const PixelKernels* const> RunnableKernels();

// The fastest of them.
const PixelKernels& FastestKernels();

}  // namespace varnowel
