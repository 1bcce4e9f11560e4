// An open layer file: the stream, how its pixels decode, and the file operations on it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "layer_header.h"
#include "varnowel/layers/layer_survey.h"

namespace varnowel {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

struct OpenLayer {
  std::string path;
  FilePtr file;
  LayerLayout layout;
};

// Moves the stream to a byte offset from the start; 64-bit on every platform.
bool SeekTo(std::FILE* file, std::uint64_t offset);

// Reads exactly `count` bytes; false when the file ends or fails first.
bool ReadExactly(std::FILE* file, std::uint8_t* bytes, std::size_t count);

}  // namespace varnowel
