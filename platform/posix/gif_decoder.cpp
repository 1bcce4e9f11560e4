// GIF through giflib: the first frame on its canvas, with its local or the global palette and
// its transparency index as alpha 0, interlaced or not. The canvas outside the frame is
// see-through.
#include <gif_lib.h>

#include <algorithm>
#include <vector>

#include "photo_codecs.h"

namespace varnowel {

namespace {

// The rows of an interlaced frame in the order they are stored: four passes.
constexpr std::uint32_t kPassFirstRow[] = {0, 4, 2, 1};
constexpr std::uint32_t kPassRowStep[] = {8, 8, 4, 2};

// Bits of the graphic control extension: its flags, and the transparency index after the delay.
constexpr int kControlFlags = 1;
constexpr int kControlTransparentIndex = 4;
constexpr int kTransparencyFlag = 1;

class GifDecoder final : public PhotoDecoder {
 public:
  explicit GifDecoder(ReadableFile& file) {
    header_.fault = Fault::LayerDamaged;
    int error = 0;
    gif_ = DGifOpen(&file, Read, &error);
    if (!gif_) return;
    header_.size = {std::int32_t(gif_->SWidth), std::int32_t(gif_->SHeight)};
    header_.bitCount = 8;
    if (!FindFirstFrame()) return;
    const GifImageDesc& frame = gif_->Image;
    colours_ = frame.ColorMap ? frame.ColorMap : gif_->SColorMap;
    if (!colours_ || frame.Left < 0 || frame.Top < 0 || frame.Width < 0 || frame.Height < 0)
      return;
    header_.fault = Fault::None;
    const bool coversCanvas = frame.Left == 0 && frame.Top == 0 &&
                              frame.Width >= gif_->SWidth && frame.Height >= gif_->SHeight;
    header_.hasAlpha = transparent_ >= 0 || !coversCanvas;
    header_.inOrder = !frame.Interlace;
  }

  ~GifDecoder() override {
    int error = 0;
    if (gif_) DGifCloseFile(gif_, &error);
  }
  GifDecoder(const GifDecoder&) = delete;
  GifDecoder& operator=(const GifDecoder&) = delete;

  const PhotoHeader& Header() const override { return header_; }

  // The canvas rows above the frame, the frame's rows as stored, the rows below it; each whole.
  PhotoRow NextRow(std::uint8_t* bgra, RowPlace& place) override {
    const GifImageDesc& frame = gif_->Image;
    const std::uint32_t canvasRows = std::uint32_t(header_.size.height);
    const std::uint32_t frameTop = std::min(std::uint32_t(frame.Top), canvasRows);
    const std::uint32_t frameBottom = std::min(frameTop + std::uint32_t(frame.Height), canvasRows);
    const std::size_t width = std::size_t(header_.size.width);
    if (rowsAbove_ < frameTop) {
      place = {rowsAbove_++, 0, 1};
      std::fill_n(bgra, 4 * width, 0);
      return PhotoRow::Decoded;
    }
    // Frame rows below the canvas are decoded too, as later rows of an interlaced frame
    // depend on them, but not given.
    while (frameRowsRead_ < std::uint32_t(frame.Height)) {
      const std::uint32_t row = frameTop + FrameRow(frameRowsRead_++);
      indices_.resize(std::size_t(frame.Width));
      if (frame.Width > 0 && DGifGetLine(gif_, indices_.data(), frame.Width) == GIF_ERROR)
        return PhotoRow::Damaged;
      if (row >= canvasRows) continue;
      place = {row, 0, 1};
      PaintRow(bgra);
      return PhotoRow::Decoded;
    }
    if (frameBottom + rowsBelow_ < canvasRows) {
      place = {frameBottom + rowsBelow_++, 0, 1};
      std::fill_n(bgra, 4 * width, 0);
      return PhotoRow::Decoded;
    }
    return PhotoRow::Finished;
  }

 private:
  static int Read(GifFileType* gif, GifByteType* into, int count) {
    ReadableFile& file = *static_cast<ReadableFile*>(gif->UserData);
    return int(file.Read(into, std::size_t(std::max(count, 0))));
  }

  // Reads the records up to the first frame's descriptor, keeping the transparency index of a
  // graphic control extension before it; false when there is none, or the file is damaged.
  bool FindFirstFrame() {
    for (;;) {
      GifRecordType record;
      if (DGifGetRecordType(gif_, &record) == GIF_ERROR) return false;
      if (record == IMAGE_DESC_RECORD_TYPE) return DGifGetImageDesc(gif_) != GIF_ERROR;
      if (record != EXTENSION_RECORD_TYPE) return false;
      int code = 0;
      GifByteType* block = nullptr;
      if (DGifGetExtension(gif_, &code, &block) == GIF_ERROR) return false;
      if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4) {
        const bool transparency = (block[kControlFlags] & kTransparencyFlag) != 0;
        transparent_ = transparency ? block[kControlTransparentIndex] : -1;
      }
      while (block) {
        if (DGifGetExtensionNext(gif_, &block) == GIF_ERROR) return false;
      }
    }
  }

  // The frame row that the `n`th row stored is.
  std::uint32_t FrameRow(std::uint32_t n) const {
    if (!gif_->Image.Interlace) return n;
    const std::uint32_t height = std::uint32_t(gif_->Image.Height);
    for (int pass = 0; pass < 4; ++pass) {
      const std::uint32_t first = kPassFirstRow[pass], step = kPassRowStep[pass];
      const std::uint32_t rows = first < height ? (height - first + step - 1) / step : 0;
      if (n < rows) return first + n * step;
      n -= rows;
    }
    return height;
  }

  // A canvas row through the frame: see-through beside it and at the transparency index; an
  // index past the palette is black.
  void PaintRow(std::uint8_t* bgra) const {
    const std::size_t width = std::size_t(header_.size.width);
    std::fill_n(bgra, 4 * width, 0);
    const std::size_t left = std::size_t(gif_->Image.Left);
    for (std::size_t i = 0; i < indices_.size() && left + i < width; ++i) {
      const int index = indices_[i];
      std::uint8_t* out = bgra + 4 * (left + i);
      if (index == transparent_) continue;
      out[3] = 255;
      if (index >= colours_->ColorCount) continue;
      const GifColorType& colour = colours_->Colors[index];
      out[0] = colour.Blue;
      out[1] = colour.Green;
      out[2] = colour.Red;
    }
  }

  GifFileType* gif_ = nullptr;
  const ColorMapObject* colours_ = nullptr;
  int transparent_ = -1;
  PhotoHeader header_;
  std::uint32_t rowsAbove_ = 0;
  std::uint32_t frameRowsRead_ = 0;
  std::uint32_t rowsBelow_ = 0;
  std::vector<GifPixelType> indices_;
};

}  // namespace

std::unique_ptr<PhotoDecoder> OpenGifDecoder(ReadableFile& file) {
  return std::make_unique<GifDecoder>(file);
}

}  // namespace varnowel
