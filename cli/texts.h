// Every text varnowel-compose prints: help, version, usage errors, failures, success,
// progress.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "options.h"
#include "varnowel/layers/layer_survey.h"
#include "varnowel/status.h"

namespace varnowel::cli {

// Each text ends with a newline.
std::string_view HelpText();
std::string VersionText();
// The fault, then a hint to --help.
std::string UsageErrorText(UsageFault fault, std::string_view argument);
// One line naming the file concerned, for a run of the layers surveyed in `surveys` that ended
// with `outcome`, which must not be ok.
std::string FailureText(const Outcome& outcome, std::span<const LayerSurvey> surveys);
std::string SuccessText(const std::string& outputPath);
// The line of progress of a run with `rowsDone` of its `rows` written, `written` of its
// `total` bytes; once every row is written, the run waits for the disk. No newline.
std::string ProgressText(std::uint64_t rowsDone, std::uint64_t rows, std::uint64_t written,
                         std::uint64_t total);

}  // namespace varnowel::cli
