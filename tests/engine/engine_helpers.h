// Helpers shared by the engine tests: layer files on disk, a folder's names, a record's rows.
#pragma once

#include <cstring>
#include <filesystem>
#include <ostream>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "bmp_fixture.h"
#include "native_platform.h"
#include "varnowel/composite_job.h"

namespace varnowel::test {

// The real platform, for surveys and previews that need no hooks.
inline NativePlatform& Native() {
  static NativePlatform platform;
  return platform;
}

// Failure messages show pixels as (blue, green, red).
inline void PrintTo(const Pixel& pixel, std::ostream* out) {
  *out << "(" << int(pixel.blue) << ", " << int(pixel.green) << ", " << int(pixel.red) << ")";
}

// Writes `picture` as a BMP file named `name` in `dir` and returns its path.
inline std::string WriteLayer(const TempDir& dir, const std::string& name, const Picture& picture,
                              const BmpVariant& variant = {}) {
  const std::string path = dir / name;
  WriteBytes(path, EncodeBmp(picture, variant));
  return path;
}

// Writes a layer named `name` in `dir` whose header declares `width` x `height` over a file of
// `length` bytes, and returns its path; the length beyond the header is a hole that takes no
// disk space.
inline std::string WriteDeclaredLayer(const TempDir& dir, const std::string& name,
                                      std::int32_t width, std::int32_t height,
                                      std::uintmax_t length) {
  auto bytes = EncodeBmp(Picture(0, 0));
  for (int i = 0; i < 4; ++i) {
    bytes[18 + i] = std::uint8_t(std::uint32_t(width) >> (8 * i));
    bytes[22 + i] = std::uint8_t(std::uint32_t(height) >> (8 * i));
  }
  const std::string path = dir / name;
  WriteBytes(path, bytes);
  std::filesystem::resize_file(path, length);
  return path;
}

// Switches layer `index` of the record on with the given settings, as the dialog's commands do.
inline void EnableLayer(CompositeJob& job, int index, const std::string& path,
                        std::int32_t transparency = 0, bool grayscale = false) {
  EXPECT_LT(path.size(), std::size_t(kTextSize)) << "test path too long for the record";
  std::strncpy(job.layerPath[index], path.c_str(), kTextSize - 1);
  job.layerPath[index][kTextSize - 1] = '\0';
  job.enabled[index] = 1;
  job.transparency[index] = transparency;
  job.grayscale[index] = grayscale ? 1 : 0;
}

}  // namespace varnowel::test
