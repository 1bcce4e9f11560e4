// The sets of kernels this build holds, for the choice among them.
#pragma once

#include "varnowel/pixels/pixel_kernels.h"

namespace varnowel {

extern const PixelKernels kSse2Kernels;
#if defined(VARNOWEL_AVX2_KERNELS)
extern const PixelKernels kAvx2Kernels;
#endif

}  // namespace varnowel
