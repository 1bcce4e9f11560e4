// An open layer file: the file, and how its pixels decode.
#pragma once

#include <memory>
#include <string>

#include "layer_header.h"
#include "varnowel/platform.h"

namespace varnowel {

struct OpenLayer {
  std::string path;
  std::unique_ptr<ReadableFile> file;  // null once the run that read it has ended
  LayerLayout layout;
};

// Reads exactly `count` bytes; false when the file ends or fails first.
inline bool ReadExactly(ReadableFile& file, std::uint8_t* bytes, std::size_t count) {
  return file.Read(bytes, count) == count;
}

}  // namespace varnowel
