// Decoding a layer's pixel rows, band by band, to what the blend takes: blue, green and red,
// and an alpha byte a pixel for layers that carry alpha. One decoder per encoding.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "layer_file.h"

namespace varnowel {

// Where a decoder puts one band: rows of `stride` bytes, bottom row first, each `width` pixels
// of blue, green and red (the bytes after them are the decoder's to leave as they are), and
// for a layer with alpha `width` alpha bytes a row, rows one after another. `stored` is room
// for the band's rows as the file stores them (StoredBandBytes), which the decoder may use.
struct BandRows {
  std::uint8_t* pixels = nullptr;
  std::size_t stride = 0;
  std::uint8_t* alpha = nullptr;  // null for a layer without alpha
  std::uint8_t* stored = nullptr;
  // When it becomes true, a decoding that takes long (a whole photo) ends with Stopped.
  const std::atomic<bool>* stop = nullptr;
};

// The order in which a run asks for its bands.
enum class BandOrder {
  BottomUp,  // the bottom band first, as a BMP stores its rows
  TopDown,   // the top band first, as most photos give theirs
};

class RowDecoder {
 public:
  virtual ~RowDecoder() = default;
  // Decodes `rows` rows of the picture from row `first`, counted from the bottom, into `band`.
  // Bands are asked for in the order the decoder was made for, each once. Returns None;
  // LayerDamaged when the file cannot give the rows; for a photo, TooLarge when its codec
  // cannot have the memory it needs, OutputOpenFailed or OutputWriteFailed when the scratch
  // file its rows go through cannot be made or written, Stopped when `band.stop` was seen true.
  virtual Fault DecodeRows(std::size_t first, std::size_t rows, const BandRows& band) = 0;
};

// The order in which `layer` gives its rows as they are read, when it gives them in one order
// only: a run-length BMP bottom row first; a photo whose codec gives its rows in order, top
// row first, or bottom row first when it is turned upside down. Nothing for the others: an
// uncompressed BMP is read in either order, any other photo through a scratch file.
std::optional<BandOrder> NaturalOrder(const OpenLayer& layer);

// The decoder for `layer`'s encoding, for bands asked for in `order`; a run-length BMP is read
// bottom band first only. It reads the layer's file from wherever the stream stands; `layer`
// must outlive it.
std::unique_ptr<RowDecoder> MakeRowDecoder(OpenLayer& layer, BandOrder order);

// The room a band of `rows` rows of `layout` needs in BandRows::stored: its stored rows, for
// the decoders that expand them, or a photo's rows as its scratch file holds them; 0 for the
// others.
std::size_t StoredBandBytes(const LayerLayout& layout, std::size_t rows);

// Reads the stored rows that hold rows [first, first + rows) of an uncompressed picture,
// counted from the bottom, into `into` with one seek and one read, in the file's order: bottom
// row first in a bottom-up file, top row first in a top-down one.
bool ReadStoredRows(OpenLayer& layer, std::size_t first, std::size_t rows, std::uint8_t* into);

// Row `r` of a band (counted from the bottom) among `rows` stored rows read by ReadStoredRows.
inline const std::uint8_t* StoredRow(const LayerLayout& layout, const std::uint8_t* read,
                                     std::size_t rows, std::size_t r) {
  const std::size_t index = layout.topDown ? rows - 1 - r : r;
  return read + index * std::size_t(layout.StoredStride());
}

// Each decoder's maker, for MakeRowDecoder.
std::unique_ptr<RowDecoder> MakeRgb24Decoder(OpenLayer& layer);
std::unique_ptr<RowDecoder> MakePaletteDecoder(OpenLayer& layer);
std::unique_ptr<RowDecoder> MakeMaskDecoder(OpenLayer& layer);
std::unique_ptr<RowDecoder> MakeRunLengthDecoder(OpenLayer& layer);
// A photo in its natural order, straight from the codec; any photo, through a scratch file.
std::unique_ptr<RowDecoder> MakePhotoInOrderDecoder(OpenLayer& layer);
std::unique_ptr<RowDecoder> MakePhotoScratchDecoder(OpenLayer& layer);

// Bytes of one row of a photo as its scratch file holds it: blue, green, red, and alpha where
// the photo has alpha.
std::size_t PhotoRowBytes(const LayerLayout& layout);

}  // namespace varnowel
