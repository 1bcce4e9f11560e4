// Writes the fuzzers' seed corpora: every kind of layer file the engine reads, refuses or calls
// damaged, and files cut short at each of their parts, for the header target; compositions of
// them (one to three layers, their settings, every kind of output) for the composition target.
//   make_seeds HEADER_FOLDER COMPOSITION_FOLDER
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "composition_input.h"
#include "raw_bmp.h"
#include "scratch_folder.h"
#include "seed_layers.h"

using namespace varnowel::fuzz;

namespace {

namespace fs = std::filesystem;

void Save(const fs::path& folder, const std::string& name, const Bytes& bytes) {
  WriteFile((folder / name).string(), bytes);
}

const NamedLayer& Find(const std::vector<NamedLayer>& layers, const std::string& name) {
  for (const NamedLayer& layer : layers) {
    if (layer.name == name) return layer;
  }
  Broken("a seed names a layer that is not made");
}

std::int32_t I32At(const Bytes& file, std::size_t at) {
  return std::int32_t(file[at] | file[at + 1] << 8 | file[at + 2] << 16 |
                      std::uint32_t(file[at + 3]) << 24);
}

// A plain 24-bit layer of the size of `file`, which has a 40-byte or larger header.
Bytes PlainOfSizeOf(const Bytes& file, std::uint8_t tone) {
  const std::int32_t height = I32At(file, 22);
  return PlainLayer(I32At(file, 18), height < 0 ? -height : height, tone);
}

// A 1-bit layer of which only the two lowest stored rows are written, a pattern: the others
// are to lie in the composition input's hole (black), wide and high for few input bytes.
Bytes OneBitHead(std::int32_t width, std::int32_t height) {
  RawBmp raw;
  raw.width = width;
  raw.height = height;
  raw.bitCount = 1;
  raw.palette = {0x10, 0x20, 0x30, 0, 0xFF, 0xFF, 0xFF, 0};
  raw.pixels =
      PackRows(width, 2, 1, [](int x, int row) { return std::uint32_t(x / (row + 3) % 2); });
  return AssembleBmp(raw);
}

std::uint32_t HoleFor(std::int32_t width, std::int32_t height) {
  const std::uint32_t rows = (std::uint32_t(width) + 31) / 32 * 4 * std::uint32_t(height);
  return (rows + kHoleBlock - 1) / kHoleBlock * kHoleBlock;
}

void MakeHeaderSeeds(const fs::path& folder) {
  std::vector<NamedLayer> kinds = ReadableLayers();
  for (NamedLayer& layer : RunLengthLayers()) kinds.push_back(std::move(layer));
  for (const NamedLayer& layer : kinds) Save(folder, layer.name, layer.bytes);
  for (const NamedLayer& layer : RefusedLayers())
    Save(folder, "refused-" + layer.name, layer.bytes);
  for (const NamedLayer& layer : DamagedLayers())
    Save(folder, "damaged-" + layer.name, layer.bytes);
  for (std::int32_t width = 1; width <= 4; ++width)  // every fill count of 24-bit rows
    Save(folder, "plain-" + std::to_string(width), PlainLayer(width, 2));
  Save(folder, "empty-width", PlainLayer(0, 4));
  Save(folder, "empty-height", PlainLayer(4, 0));
  for (const char* name : {"info-24", "os2-core-4", "os2-36-bytes-8-six-colours", "info-16-565",
                           "info-32-alpha-8888", "v2-32-alpha-after-header", "v3-32-alpha",
                           "v4-8-twenty-colours", "rle8-escapes-v5"}) {
    const Bytes& file = Find(kinds, name).bytes;
    for (const std::size_t length : CutsOf(file))
      Save(folder, std::string("cut-") + name + "-" + std::to_string(length),
           Bytes(file.begin(), file.begin() + std::ptrdiff_t(length)));
  }
}

struct Layer {
  Bytes bytes;
  std::int32_t transparency = 0;
  bool grayscale = false;
  std::uint32_t holeBytes = 0;
};

void SaveComposition(const fs::path& folder, const std::string& name,
                     const std::vector<Layer>& layers, OutputKind output = OutputKind::NewFile) {
  for (const EntryKind entry : {EntryKind::General, EntryKind::Record}) {
    CompositionInput input{output, entry, {}};
    for (const Layer& layer : layers)
      input.layers.push_back({layer.transparency, layer.grayscale, layer.holeBytes, layer.bytes});
    Save(folder, name + (entry == EntryKind::General ? "-general" : "-record"),
         EncodeCompositionInput(input));
  }
}

// Each kind alone and over a plain layer, at transparencies across the range and beyond it,
// grayed or not, onto every kind of output; and threes of them.
void MakeKindSeeds(const fs::path& folder) {
  const Bytes plain = PlainLayer(kSeedWidth, kSeedHeight);
  const std::vector<NamedLayer> readable = ReadableLayers();
  for (std::size_t i = 0; i < readable.size(); ++i) {
    const NamedLayer& layer = readable[i];
    const std::int32_t transparency = std::int32_t(i * 37 % 130) - 10;
    SaveComposition(folder, "alone-" + layer.name, {{layer.bytes, 0, i % 3 == 0}},
                    OutputKind(i % 4));
    SaveComposition(folder, "over-" + layer.name,
                    {{plain}, {layer.bytes, transparency, i % 2 == 1}}, OutputKind((i + 1) % 4));
  }
  for (std::size_t i = 0; i + 2 < readable.size(); i += 3) {
    SaveComposition(folder, "three-from-" + readable[i].name,
                    {{readable[i].bytes, 15},
                     {readable[i + 1].bytes, 45, true},
                     {readable[i + 2].bytes, std::int32_t(i % 2) * 70}});
  }
  SaveComposition(folder, "alpha-over-alpha",
                  {{Find(readable, "info-32-alpha-8888").bytes, 0, true},
                   {Find(readable, "v3-16-alpha-1555").bytes, 30},
                   {Find(readable, "v4-32-10-10-10-2").bytes, 55, true}});

  const std::vector<NamedLayer> runLengths = RunLengthLayers();
  for (std::size_t i = 0; i < runLengths.size(); ++i) {
    const NamedLayer& layer = runLengths[i];
    SaveComposition(folder, "alone-" + layer.name, {{layer.bytes, 0, i % 2 == 0}});
    SaveComposition(folder, "over-" + layer.name,
                    {{PlainOfSizeOf(layer.bytes, 30)}, {layer.bytes, 25, i % 2 == 1}},
                    OutputKind(i % 4));
  }
  for (const char* name : {"rle8-escapes", "rle4-escapes"}) {
    const Bytes& stream = Find(runLengths, name).bytes;
    const std::size_t start = std::size_t(I32At(stream, 10));
    for (std::size_t length = start; length < stream.size(); ++length)
      SaveComposition(folder, std::string("cut-stream-") + name + "-" + std::to_string(length),
                      {{PlainOfSizeOf(stream, 80)},
                       {Bytes(stream.begin(), stream.begin() + std::ptrdiff_t(length)), 10}},
                      length % 2 == 0 ? OutputKind::FirstLayer : OutputKind::EarlierResult);
  }

  for (const char* name : {"info-24", "os2-core-4", "v3-32-alpha"}) {
    const Bytes& file = Find(readable, name).bytes;
    for (const std::size_t length : CutsOf(file))
      SaveComposition(folder, std::string("cut-") + name + "-" + std::to_string(length),
                      {{plain}, {Bytes(file.begin(), file.begin() + std::ptrdiff_t(length)), 40}},
                      OutputKind::FirstLayer);
  }
  for (const NamedLayer& layer : RefusedLayers()) {
    SaveComposition(folder, "refused-" + layer.name, {{plain}, {layer.bytes, 20}},
                    OutputKind::LastLayer);
  }
  for (const NamedLayer& layer : DamagedLayers())
    SaveComposition(folder, "damaged-" + layer.name, {{layer.bytes}, {plain, 20}});
}

// Pictures of two and three bands of rows, from run lengths and from rows in a hole.
void MakeBandSeeds(const fs::path& folder) {
  const Bytes wide = WideRunLengthLayer(300, 300);
  SaveComposition(folder, "bands-rle8-over-one-bit",
                  {{OneBitHead(600, 300), 0, false, HoleFor(600, 300)}, {wide, 35, true}});
  SaveComposition(folder, "bands-rle8-cut-in-second",
                  {{wide}, {WideRunLengthLayer(300, 295), 50}}, OutputKind::LastLayer);
  SaveComposition(folder, "bands-three-rle8", {{WideRunLengthLayer(600, 600), 10}});
  SaveComposition(folder, "bands-one-bit", {{OneBitHead(2000, 100), 0, false, HoleFor(2000, 100)}});
  SaveComposition(folder, "bands-one-bit-top-down",
                  {{OneBitHead(2000, -100), 20, true, HoleFor(2000, 100)}},
                  OutputKind::EarlierResult);
}

// Sizes that differ, pictures without pixels, rows in a hole, and every kind of output.
void MakeRunSeeds(const fs::path& folder) {
  const Bytes plain = PlainLayer(kSeedWidth, kSeedHeight);
  const Bytes odd = PlainLayer(5, 3, 40);
  SaveComposition(folder, "sizes-differ", {{plain}, {odd}});
  SaveComposition(folder, "sizes-differ-third", {{plain}, {plain, 10}, {odd, 20}});
  SaveComposition(folder, "no-rows", {{PlainLayer(4, 0)}});
  SaveComposition(folder, "no-columns", {{PlainLayer(0, 7)}, {PlainLayer(0, 7, 9), 50}});
  Bytes headOnly = PlainLayer(64, 64);
  headOnly.resize(54);
  SaveComposition(folder, "large-hole",
                  {{headOnly, 0, false, 64 * 192}, {headOnly, 40, true, 64 * 192}});
  SaveComposition(folder, "over-earlier", {{plain}, {plain, 50}}, OutputKind::EarlierResult);
  SaveComposition(folder, "over-first-layer",
                  {{plain}, {PlainLayer(kSeedWidth, kSeedHeight, 9), 25}}, OutputKind::FirstLayer);
  SaveComposition(folder, "over-last-layer",
                  {{plain}, {PlainLayer(kSeedWidth, kSeedHeight, 33), 60, true}},
                  OutputKind::LastLayer);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_seeds HEADER_FOLDER COMPOSITION_FOLDER\n");
    return 2;
  }
  for (int i = 1; i < 3; ++i) std::filesystem::create_directories(argv[i]);
  MakeHeaderSeeds(argv[1]);
  MakeKindSeeds(argv[2]);
  MakeBandSeeds(argv[2]);
  MakeRunSeeds(argv[2]);
  return 0;
}
