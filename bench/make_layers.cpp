// Writes the three layer files of bench/compare in one format: layer0.bmp, layer1.bmp and
// layer2.bmp. The set "photos" writes the first two as rgb24 and the third as alpha32, which
// bench/compare then turns into a JPEG and two PNGs.
//
// Usage: varnowel_make_layers FOLDER WIDTH HEIGHT [SET]
//   SET: rgb24 (the default), alpha32, palette8, topdown24 or photos
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "bench_layers.h"

namespace {

using varnowel::bench::LayerFormat;

struct NamedSet {
  std::string_view name;
  LayerFormat formats[3];
};

constexpr NamedSet kSets[] = {
    {"rgb24", {LayerFormat::Rgb24, LayerFormat::Rgb24, LayerFormat::Rgb24}},
    {"alpha32", {LayerFormat::Alpha32, LayerFormat::Alpha32, LayerFormat::Alpha32}},
    {"palette8", {LayerFormat::Palette8, LayerFormat::Palette8, LayerFormat::Palette8}},
    {"topdown24", {LayerFormat::TopDown24, LayerFormat::TopDown24, LayerFormat::TopDown24}},
    {"photos", {LayerFormat::Rgb24, LayerFormat::Rgb24, LayerFormat::Alpha32}}};

}  // namespace

int main(int argc, char** argv) {
  const NamedSet* chosen = &kSets[0];
  if (argc == 5) {
    chosen = nullptr;
    for (const NamedSet& named : kSets)
      if (named.name == argv[4]) chosen = &named;
  }
  if ((argc != 4 && argc != 5) || !chosen) {
    std::fprintf(stderr,
                 "usage: %s FOLDER WIDTH HEIGHT [rgb24|alpha32|palette8|topdown24|photos]\n",
                 argv[0]);
    return 2;
  }
  const std::int32_t width = std::atoi(argv[2]);
  const std::int32_t height = std::atoi(argv[3]);
  for (int i = 0; i < 3; ++i) {
    const std::string path = std::string(argv[1]) + "/layer" + std::to_string(i) + ".bmp";
    if (!varnowel::bench::WriteBenchLayer(path, width, height, i, chosen->formats[i])) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
