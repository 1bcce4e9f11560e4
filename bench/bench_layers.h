// Layer files for the benchmarks, written row by row so that making them takes little memory.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace varnowel::bench {

// How a layer file stores its picture; every format holds the same stripes.
enum class LayerFormat {
  Rgb24,     // 24 bits, bottom up, 40-byte header
  Alpha32,   // 32 bits with alpha: V5 header, BI_BITFIELDS, alpha in the top byte
  Palette8,  // 8-bit indices into 256 colours: 8 levels of red and of green, 4 of blue
  TopDown24  // as Rgb24, stored top row first (a negative height)
};

// Writes a width x height layer: diagonal stripes in shades of the colour of `index` (0, 1, 2)
// on white, so about a third of each layer is see-through. Alpha32 adds alpha in bands along the
// other diagonal: a tenth 0, a quarter ramping up, the rest 255. Palette8 takes the
// nearest palette colour, never white where the stripes are painted. Returns false when the
// file cannot be written.
bool WriteBenchLayer(const std::string& path, std::int32_t width, std::int32_t height, int index,
                     LayerFormat format = LayerFormat::Rgb24);

// A fresh folder under the system's temporary folder, removed with everything in it.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

}  // namespace varnowel::bench
