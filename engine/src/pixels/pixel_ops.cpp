// The pixel operations of a run, each through the fastest set of kernels the CPU runs, and
// their one-pixel references.
#include "varnowel/pixels/pixel_ops.h"

#include "pixel_kernel_sets.h"
#include "pixel_rules.h"

namespace varnowel {

namespace {

struct KernelChoice {
  const PixelKernels* sets[2];
  std::size_t count;
};

const KernelChoice& Choice() {
  static const KernelChoice choice = [] {
    KernelChoice made{{&kSse2Kernels, nullptr}, 1};
#if defined(VARNOWEL_AVX2_KERNELS)
    // The CPU has AVX2 and the system saves its registers (both asked of CPUID and XGETBV).
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) made.sets[made.count++] = &kAvx2Kernels;
#endif
    return made;
  }();
  return choice;
}

}  // namespace

std::span<const PixelKernels* const> RunnableKernels() {
  return {Choice().sets, Choice().count};
}

const PixelKernels& FastestKernels() { return *Choice().sets[Choice().count - 1]; }

void GrayscaleLayer(std::uint8_t* layer, std::int32_t width, std::int32_t height) {
  FastestKernels().grayscaleLayer(layer, width, height);
}

void BlendLayer(std::uint8_t* canvas, const std::uint8_t* layer, std::int32_t width,
                std::int32_t height, std::int32_t transparency) {
  FastestKernels().blendLayer(canvas, layer, width, height, transparency);
}

void BlendLayerWithAlpha(std::uint8_t* canvas, const std::uint8_t* layer,
                         const std::uint8_t* alpha, std::int32_t width, std::int32_t height,
                         std::int32_t transparency) {
  FastestKernels().blendLayerWithAlpha(canvas, layer, alpha, width, height, transparency);
}

void GrayscaleLayerReference(std::uint8_t* layer, std::int32_t width, std::int32_t height) {
  rules::GrayPixels(layer, rules::PixelCount(width, height));
}

void BlendLayerReference(std::uint8_t* canvas, const std::uint8_t* layer, std::int32_t width,
                         std::int32_t height, std::int32_t transparency) {
  rules::BlendPixels(canvas, layer, rules::PixelCount(width, height),
                     rules::ClampedTransparency(transparency));
}

void BlendLayerWithAlphaReference(std::uint8_t* canvas, const std::uint8_t* layer,
                                  const std::uint8_t* alpha, std::int32_t width,
                                  std::int32_t height, std::int32_t transparency) {
  rules::BlendPixelsWithAlpha(canvas, layer, alpha, rules::PixelCount(width, height),
                              rules::ClampedTransparency(transparency));
}

}  // namespace varnowel
