// The layer files the seed corpora are made of: one of every kind the engine reads, refuses or
// calls damaged, and run-length streams with every escape.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "raw_bmp.h"

namespace varnowel::fuzz {

struct NamedLayer {
  std::string name;
  Bytes bytes;
};

// Every width is odd (fill bytes, part bytes) and every picture asymmetric.
inline constexpr int kSeedWidth = 9;
inline constexpr int kSeedHeight = 3;

// Uncompressed files the engine reads, each kSeedWidth x kSeedHeight: every header, palettes
// of 1, 2, 4 and 8 bits, masks of 16 and 32 bits with and without alpha, 24 and 32 bits
// without masks, bottom-up and top-down.
std::vector<NamedLayer> ReadableLayers();

// RLE8 and RLE4 files, of sizes of their own, whose streams use every escape and run past
// the row's end; and streams that end the picture otherwise or end too soon.
std::vector<NamedLayer> RunLengthLayers();

// An RLE8 file of 600 x `height` pixels, three runs a row, whose stream stops after
// `rowsStored` rows: its last end of line ends the picture when they are all there.
Bytes WideRunLengthLayer(int height, int rowsStored);

// One file for each reason of refusal, most of them for several causes.
std::vector<NamedLayer> RefusedLayers();

// Files cut short in their masks, palette or rows, or with their pixels past their end.
std::vector<NamedLayer> DamagedLayers();

// A 24-bit bottom-up file of a pattern with white (see-through) pixels, told apart by `tone`.
Bytes PlainLayer(int width, int height, std::uint8_t tone = 0);

// Lengths at which `file` ends inside or right after each of its parts: the header fields,
// the masks, the palette, the start of the pixels and the last byte.
std::vector<std::size_t> CutsOf(const Bytes& file);

}  // namespace varnowel::fuzz
