// Fuzz target: the checks of one layer file that run before any output exists, through every
// entry that makes them (the survey, the common size and the record's geometry check).
#include <cstdint>
#include <cstring>
#include <string>

#include "quiet_host.h"
#include "scratch_folder.h"
#include "varnowel/composite_job.h"
#include "varnowel/composition.h"
#include "varnowel/layer_survey.h"

using namespace varnowel;
using namespace varnowel::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const ScratchFolder folder;
  const std::string path = folder / "layer.bmp";
  WriteFile(path, {data, size});

  const LayerSurvey survey = SurveyLayer(path);
  if (survey.fault == Fault::LayerNotFound) Broken("a file that exists did not open");
  if (survey.fault == Fault::None && (size < 26 || data[0] != 'B' || data[1] != 'M'))
    Broken("the survey accepted a file that is not a BM file");
  if (survey.fault == Fault::None && !survey.file) Broken("an accepted file was not kept open");
  if (survey.fault == Fault::None && !survey.hasSize) Broken("an accepted file without a size");

  const LayerSource source{path};
  Geometry measured;
  const Status status = CommonSize(SurveyLayers({&source, 1}), measured);
  if (status.ok() != survey.hasSize) Broken("the common size and the survey disagree on a size");

  CompositeJob job{};
  if (path.size() >= std::size_t(kTextSize)) Broken("the scratch folder's path is too long");
  std::memcpy(job.layerPath[0], path.c_str(), path.size() + 1);
  job.enabled[0] = 1;
  QuietHost host;
  std::int32_t width = 0, height = 0;
  const int checked = ReadLayerGeometry(job, SurveyJob(job), width, height, host);
  if ((checked == 0) != status.ok() || host.messagesShown != (checked == 0 ? 0 : 1))
    Broken("the geometry check and its message disagree with the common size");
  if (checked == 0 && (width != measured.width || height != measured.height))
    Broken("the geometry check and the common size found other sizes");
  return 0;
}
