// Times the preview's update from the samples kept with the standard clock alone, so that the
// Windows build can be measured under Wine, where Google Benchmark is not built.
//
// Usage: varnowel_preview_timer [-n UPDATES] LAYER0 LAYER1 LAYER2
//   Three layers of one size, as varnowel_make_layers writes them: the first laid down opaque,
//   the second at a transparency that moves with every update, the third grayed. Prints the
//   time of the first sampling and the median, fastest and slowest update.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "native_platform.h"
#include "varnowel/run/composition.h"
#include "varnowel/preview/preview.h"

namespace {

using varnowel::Geometry;
using varnowel::LayerSource;
using varnowel::PreviewComposer;
using varnowel::PreviewPicture;
using Clock = std::chrono::steady_clock;

// The main dialog's preview area at 96 DPI, as preview_bench measures it.
constexpr Geometry kArea{721, 279};

double Milliseconds(Clock::duration duration) {
  return std::chrono::duration<double, std::milli>(duration).count();
}

int Usage(const char* program) {
  std::fprintf(stderr, "usage: %s [-n UPDATES] LAYER0 LAYER1 LAYER2\n", program);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  int updates = 101;
  int first = 1;
  if (argc > 2 && std::strcmp(argv[1], "-n") == 0) {
    updates = std::atoi(argv[2]);
    first = 3;
  }
  if (argc - first != 3 || updates < 1) return Usage(argv[0]);
  std::vector<LayerSource> layers;
  for (int i = 0; i < 3; ++i) layers.push_back({argv[first + i], i == 1 ? 50 : 0, i == 2});

  varnowel::NativePlatform platform;
  const varnowel::LayerSurvey survey = varnowel::SurveyLayer(layers[0].path, platform);
  PreviewComposer composer(kArea, platform);
  PreviewPicture picture;
  const std::atomic<bool> goOn{false};
  const Clock::time_point sampling = Clock::now();
  if (!composer.ComposeSampled(layers, picture, goOn).status.ok()) {
    std::fprintf(stderr, "the layers cannot be previewed\n");
    return 1;
  }
  const Clock::duration sampled = Clock::now() - sampling;

  std::vector<double> times;
  for (int i = 0; i < updates; ++i) {
    layers[1].transparency = (7 * i) % 101;
    const Clock::time_point start = Clock::now();
    if (!composer.ComposeSampled(layers, picture, goOn).status.ok()) {
      std::fprintf(stderr, "an update failed\n");
      return 1;
    }
    times.push_back(Milliseconds(Clock::now() - start));
  }
  std::sort(times.begin(), times.end());
  std::printf("layers %d x %d shown at %d x %d in %d x %d\n", int(survey.size.width),
              int(survey.size.height), int(picture.size.width), int(picture.size.height),
              int(kArea.width), int(kArea.height));
  std::printf("sampling: %.1f ms, sample cache %.2f MiB\n", Milliseconds(sampled),
              double(composer.CacheBytes()) / (1024.0 * 1024.0));
  std::printf("update: median %.2f ms, fastest %.2f ms, slowest %.2f ms (%d updates)\n",
              times[times.size() / 2], times.front(), times.back(), updates);
  return 0;
}
