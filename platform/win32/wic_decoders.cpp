// PNG, JPEG and GIF through the Windows Imaging Component. The headers are read by us, as a
// survey (on the dialog's thread, say) needs them; the codec is opened only by the first
// NextRow, on the thread that decodes (a run's or the live preview's), and released as soon
// as the last row is given, since Wine's decoders hold the whole picture in memory.
#include "wic_decoders.h"

#include <algorithm>

#include "com_apartment.h"
#include "photo_headers.h"
#include "wic_frame.h"

namespace varnowel {

namespace {

// What NextRow tells of a codec that could not decode: the memory it needs for the picture
// cannot be had, or the file is damaged.
PhotoRow FailureOf(HRESULT result) {
  return result == E_OUTOFMEMORY ? PhotoRow::TooLarge : PhotoRow::Damaged;
}

// The part common to the formats: the codec opened at the first row and closed at the end.
class WicDecoder : public PhotoDecoder {
 public:
  WicDecoder(ReadableFile& file, const GUID& container) : file_(file), container_(container) {}

  const PhotoHeader& Header() const override { return header_; }

  PhotoRow NextRow(std::uint8_t* bgra, RowPlace& place) final {
    if (!ended_ && !opened_) {
      opened_ = true;
      const HRESULT result = JoinComApartment() ? frame_.Open(file_, container_) : E_FAIL;
      if (FAILED(result)) return End(FailureOf(result));
      if (!Fits(frame_.size())) return End(PhotoRow::Damaged);
    }
    if (ended_) return ending_;
    const PhotoRow next = NextCanvasRow(bgra, place);
    return next == PhotoRow::Decoded ? next : End(next);
  }

 protected:
  // Whether the frame the codec decoded is the one the header announced.
  virtual bool Fits(Geometry frame) const = 0;
  // The next row of the picture from the open frame, or the end of the picture.
  virtual PhotoRow NextCanvasRow(std::uint8_t* bgra, RowPlace& place) = 0;

  PhotoHeader header_;
  WicFrame frame_;

 private:
  // The codec released once the picture has ended, however it ended.
  PhotoRow End(PhotoRow ending) {
    frame_.Close();
    ended_ = true;
    ending_ = ending;
    return ending;
  }

  ReadableFile& file_;
  const GUID& container_;
  bool opened_ = false;
  bool ended_ = false;
  PhotoRow ending_ = PhotoRow::Finished;
};

// PNG and JPEG: the frame is the picture, its rows top row first.
class WholeFrameDecoder final : public WicDecoder {
 public:
  WholeFrameDecoder(ReadableFile& file, const GUID& container, const PhotoHeader& header)
      : WicDecoder(file, container) {
    header_ = header;
  }

 private:
  bool Fits(Geometry frame) const override {
    return frame.width == header_.size.width && frame.height == header_.size.height;
  }

  PhotoRow NextCanvasRow(std::uint8_t* bgra, RowPlace& place) override {
    if (row_ == std::uint32_t(header_.size.height)) return PhotoRow::Finished;
    const std::uint8_t* stored = frame_.Row(row_);
    if (stored == nullptr) return PhotoRow::Damaged;
    frame_.format().toBgra(stored, std::size_t(header_.size.width), frame_.palette(), bgra);
    place = {row_++, 0, 1};
    return PhotoRow::Decoded;
  }

  std::uint32_t row_ = 0;
};

// GIF: the first frame on its canvas, coloured by the file's own palette and transparency
// index as the header gave them; the canvas outside the frame is see-through, and a frame
// reaching beyond it is cut to it.
class GifDecoder final : public WicDecoder {
 public:
  GifDecoder(ReadableFile& file, const PhotoHeader& header, GifFrame frame)
      : WicDecoder(file, GUID_ContainerFormatGif), gif_(std::move(frame)) {
    header_ = header;
  }

 private:
  bool Fits(Geometry frame) const override {
    return std::uint32_t(frame.width) == gif_.width &&
           std::uint32_t(frame.height) == gif_.height &&
           IsEqualGUID(*frame_.format().format, GUID_WICPixelFormat8bppIndexed);
  }

  PhotoRow NextCanvasRow(std::uint8_t* bgra, RowPlace& place) override {
    const std::uint32_t width = std::uint32_t(header_.size.width);
    if (row_ == std::uint32_t(header_.size.height)) return PhotoRow::Finished;
    std::fill_n(bgra, 4 * std::size_t(width), 0);
    if (row_ >= gif_.top && row_ - gif_.top < gif_.height && gif_.left < width) {
      const std::uint8_t* indices = frame_.Row(row_ - gif_.top);
      if (indices == nullptr) return PhotoRow::Damaged;
      Paint(indices, std::min(gif_.width, width - gif_.left), bgra + 4 * std::size_t(gif_.left));
    }
    place = {row_++, 0, 1};
    return PhotoRow::Decoded;
  }

  // `count` pixels of a frame row: see-through at the transparency index, black past the
  // palette.
  void Paint(const std::uint8_t* indices, std::uint32_t count, std::uint8_t* bgra) const {
    const std::size_t colours = gif_.palette.size() / 3;
    for (std::uint32_t i = 0; i < count; ++i, bgra += 4) {
      const int index = indices[i];
      if (index == gif_.transparent) continue;
      bgra[3] = 255;
      if (std::size_t(index) >= colours) continue;
      const std::uint8_t* colour = &gif_.palette[3 * std::size_t(index)];
      bgra[0] = colour[2];
      bgra[1] = colour[1];
      bgra[2] = colour[0];
    }
  }

  GifFrame gif_;
  std::uint32_t row_ = 0;
};

}  // namespace

std::unique_ptr<PhotoDecoder> OpenWicDecoder(PhotoFormat format, ReadableFile& file) {
  switch (format) {
    case PhotoFormat::Png:
      return std::make_unique<WholeFrameDecoder>(file, GUID_ContainerFormatPng,
                                                 ReadPngHeader(file));
    case PhotoFormat::Jpeg:
      return std::make_unique<WholeFrameDecoder>(file, GUID_ContainerFormatJpeg,
                                                 ReadJpegHeader(file));
    case PhotoFormat::Gif: {
      GifFrame frame;
      const PhotoHeader header = ReadGifHeader(file, frame);
      return std::make_unique<GifDecoder>(file, header, std::move(frame));
    }
  }
  return nullptr;
}

}  // namespace varnowel
