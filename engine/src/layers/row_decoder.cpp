// The decoder of each encoding, and the reading of uncompressed rows that most of them share.
#include "row_decoder.h"

namespace varnowel {

std::optional<BandOrder> NaturalOrder(const OpenLayer& layer) {
  const LayerLayout& layout = layer.layout;
  switch (layout.encoding) {
    case PixelEncoding::Rle8:
    case PixelEncoding::Rle4: return BandOrder::BottomUp;
    case PixelEncoding::Photo:
      if (!layer.photo || !layer.photo->Header().inOrder || SwapsSides(layout.orientation))
        return std::nullopt;
      return TurnsUpsideDown(layout.orientation) ? BandOrder::BottomUp : BandOrder::TopDown;
    default: return std::nullopt;
  }
}

std::unique_ptr<RowDecoder> MakeRowDecoder(OpenLayer& layer, BandOrder order) {
  switch (layer.layout.encoding) {
    case PixelEncoding::Rgb24: return MakeRgb24Decoder(layer);
    case PixelEncoding::Palette: return MakePaletteDecoder(layer);
    case PixelEncoding::Masks: return MakeMaskDecoder(layer);
    case PixelEncoding::Rle8:
    case PixelEncoding::Rle4: return MakeRunLengthDecoder(layer);
    case PixelEncoding::Photo:
      return NaturalOrder(layer) == order ? MakePhotoInOrderDecoder(layer)
                                          : MakePhotoScratchDecoder(layer);
  }
  return nullptr;
}

std::size_t StoredBandBytes(const LayerLayout& layout, std::size_t rows) {
  if (layout.encoding == PixelEncoding::Photo) return rows * PhotoRowBytes(layout);
  const bool expanded =
      layout.encoding == PixelEncoding::Palette || layout.encoding == PixelEncoding::Masks;
  return expanded ? rows * std::size_t(layout.StoredStride()) : 0;
}

bool ReadStoredRows(OpenLayer& layer, std::size_t first, std::size_t rows, std::uint8_t* into) {
  const LayerLayout& layout = layer.layout;
  const std::uint64_t stride = layout.StoredStride();
  // A top-down file holds the band's rows at the mirrored place, top row first.
  const std::uint64_t firstStored = layout.topDown ? std::uint64_t(layout.height) - first - rows
                                                   : std::uint64_t(first);
  return layer.file->Seek(layout.pixelOffset + firstStored * stride) &&
         ReadExactly(*layer.file, into, std::size_t(rows * stride));
}

}  // namespace varnowel
