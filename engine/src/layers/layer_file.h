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
  // A photo: the codec's decoder, which reads `file`, and the platform that makes the scratch
  // file its rows go through.
  std::unique_ptr<PhotoDecoder> photo;
  Platform* platform = nullptr;

  // Ends the reading: the decoder first, as it reads the file.
  void Close() {
    photo.reset();
    file.reset();
  }
};

// Reads exactly `count` bytes; false when the file ends or fails first.
inline bool ReadExactly(ReadableFile& file, std::uint8_t* bytes, std::size_t count) {
  return file.Read(bytes, count) == count;
}

}  // namespace varnowel
