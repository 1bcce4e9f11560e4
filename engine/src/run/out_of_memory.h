// Memory that cannot be had, told as a picture too large, on whichever thread it was asked.
#pragma once

#include <new>
#include <span>
#include <stdexcept>

#include "varnowel/layers/layer_survey.h"
#include "varnowel/run/layer_check.h"
#include "varnowel/status.h"

namespace varnowel {

// What `work` returns (an Outcome), or, when the memory it asks for cannot be had
// (std::bad_alloc, or std::length_error for a size beyond the address space), the picture
// of `surveys` too large.
template <typename Work>
Outcome WithinMemory(std::span<const LayerSurvey> surveys, Work&& work) {
  try {
    return work();
  } catch (const std::bad_alloc&) {
    return TooLargeOf(surveys);
  } catch (const std::length_error&) {
    return TooLargeOf(surveys);
  }
}

}  // namespace varnowel
