// The job record shared by the dialog front end and the compositing engine, and the run on it.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "varnowel/host.h"
#include "varnowel/layers/layer_survey.h"
#include "varnowel/run/composition.h"
#include "varnowel/run/layer_check.h"
#include "varnowel/status.h"

namespace varnowel {

inline constexpr int kLayerCount = 3;
inline constexpr int kTextSize = 256;

// One record per process, zero-filled at start. Per-layer values count only while
// enabled[i] is 1; texts are NUL-terminated in the process code page.
struct CompositeJob {
  char layerPath[kLayerCount][kTextSize];
  std::int32_t transparency[kLayerCount];
  std::int32_t enabled[kLayerCount];
  std::int32_t bitDepth[kLayerCount];
  char workDir[kTextSize];
  char outputPath[kTextSize];
  std::int32_t width[kLayerCount];
  std::int32_t height[kLayerCount];
  std::int32_t grayscale[kLayerCount];
};

// Where a run writes: "fwrite.bmp" in the current directory, or a preview file named by the
// front end.
enum class TargetKind { Result, Preview };
struct Target {
  TargetKind kind = TargetKind::Result;
  std::string previewPath;  // used by TargetKind::Preview only
};

// The surveys of the record's layers, by layer index; a layer that is off has an empty one.
using JobSurvey = std::array<LayerSurvey, kLayerCount>;

// Opens every enabled layer of the record once through `platform` and surveys it.
JobSurvey SurveyJob(const CompositeJob& job, Platform& platform);

// The check of the record's enabled layers (CheckLayers), the faults of `order` looked for in
// turn. The culprit is the layer's index in the record.
Outcome CheckJob(const CompositeJob& job, const JobSurvey& survey, std::span<const Fault> order);

// Writes width and height of every enabled layer, as surveyed, into the record and compares
// them. Returns 0 with the common size in width/height (left as they are when no layer is
// on), or -1 after showing its message through the host: a layer that does not open or is not
// supported, or two layers whose sizes differ.
int ReadLayerGeometry(CompositeJob& job, const JobSurvey& survey, std::int32_t& width,
                      std::int32_t& height, Host& host);

// Composes the enabled layers of the record onto a white width x height canvas, reading the
// files that `survey` opened, and writes the target. Writes workDir (result target) and
// outputPath. On failure the engine's message has been shown through the host (none for a run
// that `control` stopped) and an existing output file is untouched.
Status RunComposition(std::int32_t width, std::int32_t height, CompositeJob& job,
                      const JobSurvey& survey, const Target& target, Host& host,
                      const RunControl& control = {});

}  // namespace varnowel
