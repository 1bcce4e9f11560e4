// What a composition of layer files must end with, worked out from the layers' surveys and the
// reference reading of their bytes: the fault it stops at, or the picture, pixel by pixel.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "composition_input.h"
#include "reference_layer.h"
#include "varnowel/run/composition.h"
#include "varnowel/layers/layer_survey.h"
#include "varnowel/status.h"

namespace varnowel::fuzz {

struct FuzzLayer {
  LayerSource source;
  std::vector<std::uint8_t> bytes;  // the whole file as it was before the run
  ReferenceLayer reference;
  LayerSurvey survey;  // the engine's, already held to the reference; its file closed
};

struct ExpectedEnd {
  // The run ends with one of these (an ok status among them when it may succeed); more than
  // one where the rules leave open which fault is found first.
  std::vector<Status> statuses;
  bool geometryRefuses = false;  // the record's geometry check stops at statuses[0]
  Geometry size;                 // the picture's, when the layers' sizes are alike
};

ExpectedEnd ExpectedEndOf(std::span<const FuzzLayer> layers, EntryKind entry);

// Alike in fault, refusal and the path named.
bool SameStatus(const Status& a, const Status& b);

// Aborts unless `result` is the whole 24-bit file of `layers` composed as the README and the
// dialog describe it: a white canvas; each layer in turn grayed when asked (the truncated mean
// of blue, green and red), its pure white pixels left out, every other canvas byte V under
// the layer's byte L becoming P = L + (V - L) x T / 100 (T held to 0..100, truncated toward
// zero) and then (V x (255 - a) + P x a + 127) / 255 with the pixel's alpha a.
void ExpectComposedAsDescribed(std::span<const FuzzLayer> layers, Geometry size,
                               const std::vector<std::uint8_t>& result);

}  // namespace varnowel::fuzz
