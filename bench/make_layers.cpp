// Writes the three layer files of bench/compare in one format: layer0.bmp, layer1.bmp and
// layer2.bmp.
//
// Usage: varnowel_make_layers FOLDER WIDTH HEIGHT [SET]
//   SET: rgb24 (the default), alpha32, palette8 or topdown24
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "bench_layers.h"

namespace {

using varnowel::bench::LayerFormat;

struct NamedFormat {
  std::string_view name;
  LayerFormat format;
};

constexpr NamedFormat kFormats[] = {{"rgb24", LayerFormat::Rgb24},
                                    {"alpha32", LayerFormat::Alpha32},
                                    {"palette8", LayerFormat::Palette8},
                                    {"topdown24", LayerFormat::TopDown24}};

}  // namespace

int main(int argc, char** argv) {
  const NamedFormat* chosen = &kFormats[0];
  if (argc == 5) {
    chosen = nullptr;
    for (const NamedFormat& named : kFormats)
      if (named.name == argv[4]) chosen = &named;
  }
  if ((argc != 4 && argc != 5) || !chosen) {
    std::fprintf(stderr, "usage: %s FOLDER WIDTH HEIGHT [rgb24|alpha32|palette8|topdown24]\n",
                 argv[0]);
    return 2;
  }
  const std::int32_t width = std::atoi(argv[2]);
  const std::int32_t height = std::atoi(argv[3]);
  for (int i = 0; i < 3; ++i) {
    const std::string path = std::string(argv[1]) + "/layer" + std::to_string(i) + ".bmp";
    if (!varnowel::bench::WriteBenchLayer(path, width, height, i, chosen->format)) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
