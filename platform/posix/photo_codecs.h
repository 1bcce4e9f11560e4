// The POSIX codecs of the photo formats, each from a well-kept library: libspng, libjpeg-turbo
// and giflib. Each reads the layer's file through the engine's ReadableFile.
#pragma once

#include <memory>

#include "varnowel/platform.h"

namespace varnowel {

// A decoder of the picture `file` holds, its headers read (see Platform::OpenPhoto).
std::unique_ptr<PhotoDecoder> OpenPngDecoder(ReadableFile& file);
std::unique_ptr<PhotoDecoder> OpenJpegDecoder(ReadableFile& file);
std::unique_ptr<PhotoDecoder> OpenGifDecoder(ReadableFile& file);

}  // namespace varnowel
