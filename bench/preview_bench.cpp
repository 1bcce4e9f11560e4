// The dialog's preview: an update from the samples kept, the sampling of a new layer set beside
// a full composition of it, and the preview from every pixel.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench_layers.h"
#include "native_platform.h"
#include "varnowel/run/composition.h"
#include "varnowel/preview/preview.h"

namespace varnowel::bench {
namespace {

// The main dialog's preview area at 96 DPI as Wine lays the dialog out (base units 6 x 12):
// from the picture control to the right edge of Cancel, down to 4 units above the buttons.
constexpr Geometry kArea{721, 279};

// Three layers of one size, written once per process: the lowest opaque, the middle one at
// 50 %, the top one grayed, as in compose_bench.
struct LayerSet {
  ScratchFolder folder;
  std::vector<LayerSource> layers;
};

const LayerSet& LayersOfSize(Geometry size) {
  static std::map<std::pair<std::int32_t, std::int32_t>, std::unique_ptr<LayerSet>> sets;
  auto& set = sets[{size.width, size.height}];
  if (!set) {
    set = std::make_unique<LayerSet>();
    for (int i = 0; i < 3; ++i) {
      const std::string path = set->folder / ("layer" + std::to_string(i) + ".bmp");
      if (!WriteBenchLayer(path, size.width, size.height, i)) std::abort();
      set->layers.push_back({path, i == 1 ? 50 : 0, i == 2});
    }
  }
  return *set;
}

Geometry SizeOf(const benchmark::State& state) {
  return {std::int32_t(state.range(0)), std::int32_t(state.range(1))};
}

void CountCache(benchmark::State& state, const PreviewComposer& composer) {
  state.counters["cache"] = benchmark::Counter(double(composer.CacheBytes()),
                                               benchmark::Counter::kDefaults,
                                               benchmark::Counter::kIs1024);
}

const std::atomic<bool> kGoOn{false};

// What the dialog does while a slider moves: the same layers, one transparency changing, the
// preview composed from the samples kept (the layers are still surveyed each time).
void BM_PreviewUpdate(benchmark::State& state) {
  std::vector<LayerSource> layers = LayersOfSize(SizeOf(state)).layers;
  NativePlatform platform;
  PreviewComposer composer(kArea, platform);
  PreviewPicture picture;
  if (!composer.ComposeSampled(layers, picture, kGoOn).status.ok())
    state.SkipWithError("sampling failed");
  std::int32_t transparency = 0;
  for (auto _ : state) {
    layers[1].transparency = transparency;
    transparency = (transparency + 7) % 101;
    if (!composer.ComposeSampled(layers, picture, kGoOn).status.ok())
      state.SkipWithError("preview failed");
    benchmark::DoNotOptimize(picture.pixels.data());
  }
  CountCache(state, composer);
}

// A layer set seen for the first time: every layer surveyed and its rows sampled. The files
// are in the page cache, as they are right after another program wrote them.
void BM_PreviewSampleNew(benchmark::State& state) {
  const LayerSet& set = LayersOfSize(SizeOf(state));
  NativePlatform platform;
  for (auto _ : state) {
    PreviewComposer composer(kArea, platform);
    PreviewPicture picture;
    if (!composer.ComposeSampled(set.layers, picture, kGoOn).status.ok())
      state.SkipWithError("sampling failed");
    benchmark::DoNotOptimize(picture.pixels.data());
    state.PauseTiming();
    CountCache(state, composer);
    state.ResumeTiming();
  }
}

// The full composition of the same set into a result file, for comparison with its sampling.
void BM_ComposeToFile(benchmark::State& state) {
  const Geometry size = SizeOf(state);
  const LayerSet& set = LayersOfSize(size);
  const std::string output = set.folder / "result.bmp";
  NativePlatform platform;
  for (auto _ : state) {
    if (!ComposeLayers(size, set.layers, SurveyLayers(set.layers, platform), output, platform)
             .status.ok())
      state.SkipWithError("composition failed");
  }
}

// The preview from every pixel, as the dialog shows it once the settings rest.
void BM_PreviewFull(benchmark::State& state) {
  const LayerSet& set = LayersOfSize(SizeOf(state));
  NativePlatform platform;
  PreviewComposer composer(kArea, platform);
  for (auto _ : state) {
    PreviewPicture picture;
    if (!composer.ComposeFull(set.layers, picture, kGoOn).status.ok())
      state.SkipWithError("preview failed");
    benchmark::DoNotOptimize(picture.pixels.data());
  }
}

void Sizes(benchmark::internal::Benchmark* benchmark) {
  benchmark->Args({2000, 1500})->Args({6000, 4000})->Args({12000, 9000});
  benchmark->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_PreviewUpdate)->Apply(Sizes);
BENCHMARK(BM_PreviewSampleNew)->Apply(Sizes);
BENCHMARK(BM_ComposeToFile)->Apply(Sizes);
BENCHMARK(BM_PreviewFull)->Apply(Sizes);

}  // namespace
}  // namespace varnowel::bench
