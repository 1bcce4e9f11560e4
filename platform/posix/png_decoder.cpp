// PNG through libspng: every colour type and bit depth, tRNS, Adam7, to blue, green, red and a
// straight alpha. Stored values are used as they are: gAMA, cHRM, sRGB, iCCP and sBIT are not
// applied. 16-bit samples become round(v x 255 / 65535).
#include <spng.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "photo_codecs.h"
#include "sample_scaling.h"

namespace varnowel {

namespace {

constexpr std::uint64_t kLongestChunk = 0x7FFFFFFF;

// Ancillary chunks libspng keeps may hold this much more than the file once inflated (text).
constexpr std::size_t kInflatedChunkBytes = std::size_t(8) << 20;

// Where each Adam7 pass's pixels start in a row, and the step between them; the last pass
// gives whole rows.
constexpr std::uint32_t kPassFirstColumn[] = {0, 4, 0, 2, 0, 1, 0};
constexpr std::uint32_t kPassColumnStep[] = {8, 8, 4, 4, 2, 2, 1};

int ChannelsOf(std::uint8_t colourType) {
  switch (colourType) {
    case SPNG_COLOR_TYPE_TRUECOLOR: return 3;
    case SPNG_COLOR_TYPE_GRAYSCALE_ALPHA: return 2;
    case SPNG_COLOR_TYPE_TRUECOLOR_ALPHA: return 4;
    default: return 1;  // gray, palette
  }
}

class PngDecoder final : public PhotoDecoder {
 public:
  explicit PngDecoder(ReadableFile& file) : file_(file), context_(spng_ctx_new(0)) {
    header_.fault = Fault::LayerDamaged;
    if (!context_) return;
    const std::uint64_t length = file.Length();
    // No chunk can be longer than the file (nor than PNG's 2^31 - 1 bytes), so a declared
    // length beyond it allocates nothing.
    const std::size_t chunkLimit = std::size_t(std::min<std::uint64_t>(length, kLongestChunk));
    spng_ihdr ihdr;
    if (spng_set_png_stream(context_, Read, this) != 0 ||
        spng_set_crc_action(context_, SPNG_CRC_ERROR, SPNG_CRC_ERROR) != 0 ||
        spng_set_chunk_limits(context_, chunkLimit, chunkLimit + kInflatedChunkBytes) != 0 ||
        spng_get_ihdr(context_, &ihdr) != 0)
      return;
    header_.size = {std::int32_t(ihdr.width), std::int32_t(ihdr.height)};
    header_.bitCount = ChannelsOf(ihdr.color_type) * ihdr.bit_depth;
    // Reads the chunks up to the first IDAT.
    spng_trns trns;
    const int transparency = spng_get_trns(context_, &trns);
    if (transparency != 0 && transparency != SPNG_ECHUNKAVAIL) return;
    header_.fault = Fault::None;
    header_.hasAlpha = transparency == 0 || ihdr.color_type == SPNG_COLOR_TYPE_GRAYSCALE_ALPHA ||
                       ihdr.color_type == SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
    interlaced_ = ihdr.interlace_method != SPNG_INTERLACE_NONE;
    header_.inOrder = !interlaced_;
    wide_ = ihdr.bit_depth == 16;
  }

  ~PngDecoder() override { spng_ctx_free(context_); }
  PngDecoder(const PngDecoder&) = delete;
  PngDecoder& operator=(const PngDecoder&) = delete;

  const PhotoHeader& Header() const override { return header_; }

  PhotoRow NextRow(std::uint8_t* bgra, RowPlace& place) override {
    if (!started_ && !Start()) return PhotoRow::Damaged;
    spng_row_info info;
    const int next = spng_get_row_info(context_, &info);
    if (next == SPNG_EOI) {
      // Every row is decoded: the chunks after the picture, to IEND, with their checksums.
      return spng_decode_chunks(context_) == 0 ? PhotoRow::Finished : PhotoRow::Damaged;
    }
    if (next != 0) return PhotoRow::Damaged;
    const int decoded = spng_decode_row(context_, row_.data(), row_.size());
    if (decoded != 0 && decoded != SPNG_EOI) return PhotoRow::Damaged;
    const bool partial = interlaced_ && info.pass < 6;
    place.row = info.row_num;
    place.firstColumn = partial ? kPassFirstColumn[info.pass] : 0;
    place.columnStep = partial ? kPassColumnStep[info.pass] : 1;
    if (wide_) {
      ToBgra<std::uint16_t>(place, bgra);
    } else if (place.columnStep == 1) {
      SwapRedAndBlue(bgra);
    } else {
      ToBgra<std::uint8_t>(place, bgra);
    }
    return PhotoRow::Decoded;
  }

 private:
  static int Read(spng_ctx*, void* user, void* into, std::size_t length) {
    ReadableFile& file = static_cast<PngDecoder*>(user)->file_;
    return file.Read(static_cast<std::uint8_t*>(into), length) == length ? 0 : SPNG_IO_EOF;
  }

  bool Start() {
    started_ = true;
    const int format = wide_ ? SPNG_FMT_RGBA16 : SPNG_FMT_RGBA8;
    row_.resize(std::size_t(header_.size.width) * (wide_ ? 8 : 4));
    return spng_decode_image(context_, nullptr, 0, format,
                             SPNG_DECODE_TRNS | SPNG_DECODE_PROGRESSIVE) == 0;
  }

  // The decoded row's pixels at `place`, red, green, blue and alpha of 8 or 16 bits, as blue,
  // green, red and alpha of 8.
  template <typename Sample>
  void ToBgra(const RowPlace& place, std::uint8_t* bgra) const {
    for (std::size_t x = place.firstColumn; x < std::size_t(header_.size.width);
         x += place.columnStep) {
      Sample rgba[4];  // 16-bit samples in the machine's byte order
      std::memcpy(rgba, row_.data() + sizeof rgba * x, sizeof rgba);
      std::uint8_t* out = bgra + 4 * x;
      out[0] = ToByte(rgba[2]);
      out[1] = ToByte(rgba[1]);
      out[2] = ToByte(rgba[0]);
      out[3] = ToByte(rgba[3]);
    }
  }

  // A whole row of 8-bit samples: red and blue change places, in a loop the compiler widens.
  void SwapRedAndBlue(std::uint8_t* bgra) const {
    const std::uint8_t* rgba = row_.data();
    const std::size_t bytes = 4 * std::size_t(header_.size.width);
    for (std::size_t i = 0; i < bytes; i += 4) {
      bgra[i] = rgba[i + 2];
      bgra[i + 1] = rgba[i + 1];
      bgra[i + 2] = rgba[i];
      bgra[i + 3] = rgba[i + 3];
    }
  }

  static std::uint8_t ToByte(std::uint8_t value) { return value; }
  static std::uint8_t ToByte(std::uint16_t value) { return SampleFrom16(value); }

  ReadableFile& file_;
  spng_ctx* context_;
  PhotoHeader header_;
  bool interlaced_ = false;
  bool wide_ = false;  // 16 bits a sample
  bool started_ = false;
  std::vector<std::uint8_t> row_;
};

}  // namespace

std::unique_ptr<PhotoDecoder> OpenPngDecoder(ReadableFile& file) {
  return std::make_unique<PngDecoder>(file);
}

}  // namespace varnowel
