// A sampled copy of one layer file for the preview: the pixels at a grid of points, read with
// the layer's decoder, only the rows sampled.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "layers/layer_file.h"
#include "varnowel/layers/layer_survey.h"

namespace varnowel {

// Identifies a layer file's content as far as the file system tells it.
struct FileStamp {
  std::uintmax_t length = 0;
  std::filesystem::file_time_type modified;
  bool operator==(const FileStamp&) const = default;
};

FileStamp StampOf(const std::string& path);

// The picture column or row that sample `i` of `count` across `size` stands for: the middle
// of its share.
std::size_t SampledAt(std::size_t i, std::size_t count, std::size_t size);

struct LayerSamples {
  std::string path;
  FileStamp stamp;
  Geometry grid;                     // samples across and up
  std::vector<std::uint8_t> pixels;  // blue, green, red of each sample, bottom row first
  std::vector<std::uint8_t> alpha;   // one byte a sample; empty for a layer without alpha

  std::size_t Bytes() const { return pixels.size() + alpha.size(); }
};

// Samples `file`, a picture of `size`, at `grid` points into `samples` (pixels and alpha
// sized here); a run-length stream is decoded to its end, so that damage anywhere in it is
// found as a run finds it. Returns None; LayerDamaged; for a photo, the fault of a scratch file
// that cannot be made or written; Stopped as soon as `stop` is true.
Fault SampleLayer(OpenLayer& file, Geometry size, Geometry grid, const std::atomic<bool>& stop,
                  LayerSamples& samples);

}  // namespace varnowel
