// The headers of PNG, JPEG and GIF files as the Windows build reads them itself. Windows'
// decoders (Wine's above all) decode the whole picture as soon as they are opened, so the
// size must come from the header's fields: a picture too large is refused from them before any
// decoder allocates it, and a survey does not wait for a whole picture to be decoded.
#pragma once

#include <cstdint>
#include <vector>

#include "varnowel/platform.h"

namespace varnowel {

// A PNG's header from IHDR and the chunks up to the first IDAT (tRNS gives alpha). A file cut
// short before its first IDAT, without IHDR or IDAT, or with a chunk longer than the file, is
// damaged.
PhotoHeader ReadPngHeader(ReadableFile& file);

// A JPEG's header from its frame (SOF) marker: gray or colour pictures of 8-bit samples in a
// sequential or progressive coding are read; other colours and codings are refused. Bytes
// that are not a marker where one must be, or a picture without a frame, are damage.
PhotoHeader ReadJpegHeader(ReadableFile& file);

// Where a GIF's first frame lies on its canvas, and how its indices are coloured.
struct GifFrame {
  std::uint32_t left = 0, top = 0, width = 0, height = 0;
  std::vector<std::uint8_t> palette;  // red, green, blue: the local palette, or the global one
  int transparent = -1;               // the graphic control extension's transparency index
};

// A GIF's header: the logical screen (the canvas, the picture's size), and up to the first
// frame's descriptor and palette with any graphic control extension before it.
PhotoHeader ReadGifHeader(ReadableFile& file, GifFrame& frame);

}  // namespace varnowel
