// The general composition: any number of layer files onto a white canvas, to any output path.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "varnowel/platform.h"
#include "varnowel/layers/layer_survey.h"
#include "varnowel/status.h"

namespace varnowel {

// What a front end may do while a run goes on: follow it, and stop it.
struct RunControl {
  // When it becomes true, the run stops before its next band and ends with Fault::Stopped,
  // leaving no file behind and the target as it was.
  const std::atomic<bool>* stop = nullptr;
  // Called as the bands are written, with the rows written and the rows of the picture; from
  // the run's threads, one call at a time, the rows only growing.
  std::function<void(std::uint64_t rowsDone, std::uint64_t rows)> progress;

  bool Stopped() const { return stop != nullptr && stop->load(std::memory_order_relaxed); }
};

struct LayerSource {
  std::string path;
  std::int32_t transparency = 0;  // percent; 0 opaque, 100 invisible; clamped to 0..100
  bool grayscale = false;
};

// Surveys each of `layers`, in order.
std::vector<LayerSurvey> SurveyLayers(std::span<const LayerSource> layers, Platform& platform);

// Composes `layers` (the first lowest) onto a white canvas of `size` and writes a 24-bit BMP
// to `outputPath`; surveys[i] is the survey of layers[i], whose open file the run reads. Every
// layer is checked first (CheckLayers, in the run's order); the output is written beside the
// target and replaces it only when complete, so on failure an existing file keeps its content.
// An existing output that is not a regular file is written in place. Returns ok, or the first
// fault and the layer it concerns; the surveys' files are closed either way.
Outcome ComposeLayers(Geometry size, std::span<const LayerSource> layers,
                      std::span<const LayerSurvey> surveys, const std::string& outputPath,
                      Platform& platform, const RunControl& control = {});

}  // namespace varnowel
