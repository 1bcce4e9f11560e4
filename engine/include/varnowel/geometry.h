// The size of a picture, or of an area it is shown in.
#pragma once

#include <cstdint>

namespace varnowel {

struct Geometry {
  std::int32_t width = 0;
  std::int32_t height = 0;
};

}  // namespace varnowel
