// The promises a layer's survey keeps, held against the reference reading of the same bytes.
#include "survey_check.h"

#include <optional>

#include "scratch_folder.h"

namespace varnowel::fuzz {

namespace {

// The bit count field of a "BM" file with an information header of a known size: 0 when the
// file ends before it; nothing when the file has no such header.
std::optional<std::int32_t> StoredBitCount(std::span<const std::uint8_t> file) {
  if (file.size() < 18 || file[0] != 'B' || file[1] != 'M') return std::nullopt;
  const std::uint32_t infoSize =
      file[14] | file[15] << 8 | file[16] << 16 | std::uint32_t(file[17]) << 24;
  const bool known = infoSize == 12 || infoSize == 108 || infoSize == 124 ||
                     (infoSize >= 16 && infoSize <= 64);
  if (!known) return std::nullopt;
  const std::size_t at = infoSize == 12 ? 24 : 28;
  if (file.size() < at + 2) return 0;
  return file[at] | file[at + 1] << 8;
}

}  // namespace

void ExpectSurveyAgrees(const LayerSurvey& survey, const ReferenceLayer& reference,
                        std::span<const std::uint8_t> file) {
  switch (survey.fault) {
    case Fault::None:
      if (file.size() < 26 || file[0] != 'B' || file[1] != 'M')
        Broken("the survey accepted a file that is not a BM file");
      if (!survey.file) Broken("an accepted file was not kept open");
      if (!survey.hasSize) Broken("an accepted file without a size");
      if (!reference.Readable())
        Broken("the survey accepted a file that the rules refuse or call damaged");
      break;
    case Fault::LayerUnsupported:
      if (!reference.MayRefuse(survey.refusal))
        Broken("a file refused for a reason that does not apply");
      break;
    case Fault::LayerDamaged:
      if (!reference.damaged) Broken("a file called damaged that the rules do not call so");
      if (!survey.hasSize) Broken("a damaged file without a size");
      break;
    case Fault::LayerNotFound: Broken("a file that exists did not open");
    default: Broken("a survey with a fault no survey has");
  }
  if (survey.fault != Fault::None && survey.file) Broken("a file not accepted was kept open");
  if (survey.hasSize != reference.size.has_value())
    Broken("the survey and the headers disagree on whether there is a size");
  if (survey.hasSize && (survey.size.width != reference.size->width ||
                         survey.size.height != reference.size->height))
    Broken("the survey's size is not the headers'");
  const std::optional<std::int32_t> bitCount = StoredBitCount(file);
  if (bitCount && survey.bitCount != *bitCount) Broken("the survey's bit count is not the file's");
}

}  // namespace varnowel::fuzz
