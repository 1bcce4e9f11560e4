// varnowel-compose: lays picture layers onto a white canvas from the command line.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "native_platform.h"
#include "options.h"
#include "progress_line.h"
#include "stop_requests.h"
#include "texts.h"
#include "varnowel/run/composition.h"
#include "varnowel/run/layer_check.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

// Exit statuses, as --help states them.
constexpr int kWritten = 0;
constexpr int kFileFault = 1;
constexpr int kUsageFault = 2;

void Print(std::FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace varnowel::cli;
#ifdef _WIN32
  // The texts are UTF-8 (the manifest makes that the program's code page); a console shows
  // them in its own code page unless told otherwise. Redirected output gets the bytes as they are.
  SetConsoleOutputCP(CP_UTF8);
#endif
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  const Options options = ParseOptions(args);
  switch (options.action) {
    case Action::ShowHelp:
      Print(stdout, HelpText());
      return kWritten;
    case Action::ShowVersion:
      Print(stdout, VersionText());
      return kWritten;
    case Action::UsageError:
      Print(stderr, UsageErrorText(options.fault, options.argument));
      return kUsageFault;
    case Action::Compose:
      break;
  }
  // Asked for before the first file is opened: a stop from then on leaves nothing behind.
  std::atomic<bool> stop{false};
  TakeStopRequests(stop);
  varnowel::NativePlatform platform;
  // Every layer is opened once; the run reads the very files that were checked.
  const std::vector<varnowel::LayerSurvey> surveys =
      varnowel::SurveyLayers(options.layers, platform);
  const varnowel::Geometry size = varnowel::PictureSize(surveys);
  ProgressLine progress(ErrorIsTerminal(), size);
  varnowel::RunControl control;
  control.stop = &stop;
  control.progress = [&](std::uint64_t rowsDone, std::uint64_t rows) {
    progress.Told(rowsDone, rows);
  };
  const varnowel::Outcome outcome =
      varnowel::ComposeLayers(size, options.layers, surveys, options.outputPath, platform, control);
  progress.End();
  // A run whose result was put in place is done, even if a stop came after that: it is told
  // as written, since the old file is gone.
  if (outcome.status.fault == varnowel::Fault::Stopped) EndStopped();
  if (!outcome.status.ok()) {
    Print(stderr, FailureText(outcome, surveys));
    return kFileFault;
  }
  Print(stdout, SuccessText(options.outputPath));
  return kWritten;
}
