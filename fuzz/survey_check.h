// The promises a layer's survey keeps, held against the reference reading of the same bytes.
#pragma once

#include <cstdint>
#include <span>

#include "reference_layer.h"
#include "varnowel/layers/layer_survey.h"

namespace varnowel::fuzz {

// Aborts when the survey of a file holding `file` says other than `reference` allows: a file
// that exists opens; an accepted one is a "BM" file with a size, kept open, one the reference
// reads; a refusal is for a reason that applies; a damaged file is one the rules call damaged;
// the size is the headers' and the bit count the stored field.
void ExpectSurveyAgrees(const LayerSurvey& survey, const ReferenceLayer& reference,
                        std::span<const std::uint8_t> file);

}  // namespace varnowel::fuzz
