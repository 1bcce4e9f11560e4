// Fuzz target: the checks of one layer file that run before any output exists, through every
// entry that makes them (the survey, the common size and the record's geometry check), each
// held to the reference reading of the file's bytes.
#include <cstdint>
#include <cstring>
#include <string>

#include "quiet_host.h"
#include "reference_layer.h"
#include "scratch_folder.h"
#include "survey_check.h"
#include "varnowel/composite_job.h"
#include "varnowel/run/composition.h"
#include "varnowel/layers/layer_survey.h"
#include "varnowel/messages.h"

using namespace varnowel;
using namespace varnowel::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const ScratchFolder folder;
  const std::string path = folder / "layer.bmp";
  const std::span<const std::uint8_t> file{data, size};
  if (IsPhoto(file)) return -1;  // the photo fuzzer's; not kept in this corpus
  WriteFile(path, file);

  // No pixels: the survey reads headers only, and this target stays fast.
  const ReferenceLayer reference = ReadReferenceLayer(file, 0);
  const LayerSurvey survey = SurveyLayer(path, Native());
  ExpectSurveyAgrees(survey, reference, file);

  // The geometry check looks for a file that does not open or is not supported, then sizes.
  const LayerSource source{path};
  const std::vector<LayerSurvey> surveys = SurveyLayers({&source, 1}, Native());
  const Geometry measured = PictureSize(surveys);
  constexpr Fault kGeometryOrder[] = {Fault::LayerNotFound, Fault::LayerUnsupported,
                                      Fault::SizesDiffer};
  const Status status = CheckLayers(measured, surveys, kGeometryOrder).status;
  if (status.ok() != (survey.fault != Fault::LayerUnsupported))
    Broken("the check and the survey disagree on whether the file is supported");
  if (!status.ok() && (status.fault != survey.fault || status.refusal != survey.refusal))
    Broken("the check gives another fault than the survey");
  if (measured.width != survey.size.width || measured.height != survey.size.height)
    Broken("the picture's size is not the survey's size");

  CompositeJob job{};
  if (path.size() >= std::size_t(kTextSize)) Broken("the scratch folder's path is too long");
  std::memcpy(job.layerPath[0], path.c_str(), path.size() + 1);
  job.enabled[0] = 1;
  QuietHost host;
  std::int32_t width = 0, height = 0;
  const int checked = ReadLayerGeometry(job, SurveyJob(job, Native()), width, height, host);
  if ((checked == 0) != status.ok() || host.messagesShown != (checked == 0 ? 0 : 1))
    Broken("the geometry check and its message disagree with the check");
  if (checked != 0 && !SameMessage(host.lastMessage, MessageFor(status)))
    Broken("the geometry check showed another message than its fault's");
  if (checked == 0 && (width != measured.width || height != measured.height))
    Broken("the geometry check and the check found other sizes");
  return 0;
}
