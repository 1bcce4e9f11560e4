// The record-based entry points of the dialog: the geometry check and the composition run.
#include "varnowel/composite_job.h"

#include <cstring>
#include <vector>

#include "varnowel/run/composition.h"
#include "varnowel/messages.h"

namespace varnowel {

namespace {

constexpr const char* kResultName = "fwrite.bmp";

std::string TextOf(const char (&field)[kTextSize]) {
  return std::string(field, strnlen(field, kTextSize));
}

// Copies `text` into a record field when it fits with its terminator.
bool StoreText(char (&field)[kTextSize], const std::string& text) {
  if (text.size() >= std::size_t(kTextSize) || text.find('\0') != std::string::npos) return false;
  std::memcpy(field, text.c_str(), text.size() + 1);
  return true;
}

// A run that was stopped is not told: whoever stopped it knows.
Status Report(const Status& status, Host& host) {
  if (!status.ok() && status.fault != Fault::Stopped) host.ShowMessage(MessageFor(status));
  return status;
}

// Names the output of a run in the record: "fwrite.bmp" in the current directory, or the
// front end's preview file. Leaves it empty when the path cannot be had or does not fit.
void StoreOutputPath(CompositeJob& job, const Target& target, Host& host) {
  job.outputPath[0] = '\0';
  if (target.kind == TargetKind::Preview) {
    StoreText(job.outputPath, target.previewPath);
    return;
  }
  const auto directory = host.platform().CurrentDirectory();
  if (!directory || !StoreText(job.workDir, *directory)) return;
  // The separator is added as it is: the root C:\ gives "C:\\fwrite.bmp", two in a row.
  StoreText(job.outputPath, host.platform().PathIn(*directory, kResultName));
}

// The record's enabled layers in order, the first lowest, with their surveys and rows.
struct EnabledLayers {
  std::vector<LayerSource> layers;
  std::vector<LayerSurvey> surveys;
  std::vector<std::size_t> rows;
};

EnabledLayers EnabledOf(const CompositeJob& job, const JobSurvey& survey) {
  EnabledLayers on;
  for (int i = 0; i < kLayerCount; ++i) {
    if (job.enabled[i] != 1) continue;
    on.layers.push_back({TextOf(job.layerPath[i]), job.transparency[i], job.grayscale[i] == 1});
    on.surveys.push_back(survey[i]);
    on.rows.push_back(std::size_t(i));
  }
  return on;
}

}  // namespace

JobSurvey SurveyJob(const CompositeJob& job, Platform& platform) {
  JobSurvey survey;
  for (int i = 0; i < kLayerCount; ++i) {
    if (job.enabled[i] == 1) survey[i] = SurveyLayer(TextOf(job.layerPath[i]), platform);
  }
  return survey;
}

Outcome CheckJob(const CompositeJob& job, const JobSurvey& survey, std::span<const Fault> order) {
  const EnabledLayers on = EnabledOf(job, survey);
  Outcome check = CheckLayers(PictureSize(on.surveys), on.surveys, order);
  if (!check.status.ok()) check.culprit = on.rows[check.culprit];
  return check;
}

int ReadLayerGeometry(CompositeJob& job, const JobSurvey& survey, std::int32_t& width,
                      std::int32_t& height, Host& host) {
  for (int i = 0; i < kLayerCount; ++i) {
    if (job.enabled[i] == 1 && survey[i].hasSize) {
      job.width[i] = survey[i].size.width;
      job.height[i] = survey[i].size.height;
    }
  }
  constexpr Fault kGeometryOrder[] = {Fault::LayerNotFound, Fault::LayerUnsupported,
                                      Fault::SizesDiffer};
  if (const Outcome check = CheckJob(job, survey, kGeometryOrder); !check.status.ok()) {
    Report(check.status, host);
    return -1;
  }
  const EnabledLayers on = EnabledOf(job, survey);
  if (!on.surveys.empty()) {
    const Geometry size = PictureSize(on.surveys);
    width = size.width;
    height = size.height;
  }
  return 0;
}

Status RunComposition(std::int32_t width, std::int32_t height, CompositeJob& job,
                      const JobSurvey& survey, const Target& target, Host& host,
                      const RunControl& control) {
  // An output path that cannot be had stays empty: the layers are still checked first, and
  // the empty path then fails to open.
  StoreOutputPath(job, target, host);
  const EnabledLayers on = EnabledOf(job, survey);
  const Outcome outcome = ComposeLayers({width, height}, on.layers, on.surveys, job.outputPath,
                                        host.platform(), control);
  return Report(outcome.status, host);
}

}  // namespace varnowel
