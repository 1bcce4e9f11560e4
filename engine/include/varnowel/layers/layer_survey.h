// What a layer file is, learned by opening it once: its fault, bit count and size, and the open
// file that a run then reads.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "varnowel/geometry.h"
#include "varnowel/platform.h"
#include "varnowel/status.h"

namespace varnowel {

// The engine's own part of a surveyed layer: the open file and how its pixels decode.
struct OpenLayer;

struct LayerSurvey {
  std::string path;
  Fault fault = Fault::None;  // None, LayerNotFound, LayerUnsupported or LayerDamaged
  Refusal refusal = Refusal::None;  // why, for LayerUnsupported
  std::int32_t bitCount = 0;  // as stored in the file; 0 when it holds none
  bool hasSize = false;       // the headers hold a width and height
  Geometry size;              // the picture's; a top-down file's height counted positive
  // Open while `fault` is None, until a run that reads it ends; copies share it.
  std::shared_ptr<OpenLayer> file;

  Status status() const { return {fault, path, refusal}; }
};

// Opens `path` once through `platform` and reads its headers: the survey of one layer file.
// The file stays open in the survey, so a run reads the very file that was checked, even if
// the path is replaced; a survey serves one run.
LayerSurvey SurveyLayer(const std::string& path, Platform& platform);

}  // namespace varnowel
