// JPEG through libjpeg-turbo, with its accurate defaults (the slow-integer DCT, smooth
// upsampling, block smoothing of progressive pictures): the pixels its djpeg writes. Gray,
// YCbCr and RGB pictures are read; CMYK and YCCK ones are refused.
#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE and size_t declared first
// clang-format off
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include <array>

#include "photo_codecs.h"

namespace varnowel {

namespace {

// libjpeg's own error handling ends the process; ours jumps back to the call that failed, and
// counts every warning (corrupt data the library would paint over) as damage.
struct ErrorHandler {
  jpeg_error_mgr manager;  // first, so that the library's pointer to it is one to this
  std::jmp_buf failed;
  bool warned = false;
};

// The file read through the engine's ReadableFile, 64 KiB at a time.
struct Source {
  jpeg_source_mgr manager;  // first, as above
  ReadableFile* file = nullptr;
  std::array<JOCTET, 1 << 16> buffer;
};

ErrorHandler& HandlerOf(j_common_ptr info) { return *reinterpret_cast<ErrorHandler*>(info->err); }
Source& SourceOf(j_decompress_ptr info) { return *reinterpret_cast<Source*>(info->src); }

[[noreturn]] void Fail(j_common_ptr info) { std::longjmp(HandlerOf(info).failed, 1); }

void Tell(j_common_ptr info, int level) {
  if (level < 0) HandlerOf(info).warned = true;
}

void Quiet(j_common_ptr) {}

void StartReading(j_decompress_ptr) {}
void EndReading(j_decompress_ptr) {}

boolean Fill(j_decompress_ptr info) {
  Source& source = SourceOf(info);
  std::size_t got = source.file->Read(source.buffer.data(), source.buffer.size());
  if (got == 0) {
    // The file ends before its picture: told as a warning, with an end of image given for the
    // library to stop at, as its own file reader does.
    WARNMS(info, JWRN_JPEG_EOF);
    source.buffer[0] = 0xFF;
    source.buffer[1] = JPEG_EOI;
    got = 2;
  }
  source.manager.next_input_byte = source.buffer.data();
  source.manager.bytes_in_buffer = got;
  return TRUE;
}

void Skip(j_decompress_ptr info, long count) {
  jpeg_source_mgr& manager = SourceOf(info).manager;
  while (count > long(manager.bytes_in_buffer)) {
    count -= long(manager.bytes_in_buffer);
    Fill(info);
  }
  if (count > 0) {
    manager.next_input_byte += count;
    manager.bytes_in_buffer -= std::size_t(count);
  }
}

// Codings this build of the library does not decode: told as not supported, not damaged.
bool IsUnreadCoding(int messageCode) {
  return messageCode == JERR_BAD_PRECISION || messageCode == JERR_SOF_UNSUPPORTED ||
         messageCode == JERR_ARITH_NOTIMPL || messageCode == JERR_NOT_COMPILED;
}

class JpegDecoder final : public PhotoDecoder {
 public:
  explicit JpegDecoder(ReadableFile& file) {
    info_.err = jpeg_std_error(&errors_.manager);
    errors_.manager.error_exit = Fail;
    errors_.manager.emit_message = Tell;
    errors_.manager.output_message = Quiet;
    source_.file = &file;
    source_.manager.init_source = StartReading;
    source_.manager.fill_input_buffer = Fill;
    source_.manager.skip_input_data = Skip;
    source_.manager.resync_to_restart = jpeg_resync_to_restart;
    source_.manager.term_source = EndReading;
    source_.manager.bytes_in_buffer = 0;
    source_.manager.next_input_byte = nullptr;
    created_ = Guarded([&] { jpeg_create_decompress(&info_); });
    if (!created_) {
      header_.fault = Fault::LayerDamaged;
      return;
    }
    info_.src = &source_.manager;
    if (!Guarded([&] { jpeg_read_header(&info_, TRUE); })) {
      const bool unread = IsUnreadCoding(errors_.manager.msg_code);
      header_.fault = unread ? Fault::LayerUnsupported : Fault::LayerDamaged;
      header_.refusal = unread ? Refusal::JpegCoding : Refusal::None;
      return;
    }
    header_.size = {std::int32_t(info_.image_width), std::int32_t(info_.image_height)};
    header_.bitCount = 8 * info_.num_components;
    if (errors_.warned) {
      header_.fault = Fault::LayerDamaged;
      return;
    }
    const J_COLOR_SPACE colours = info_.jpeg_color_space;
    if (colours != JCS_GRAYSCALE && colours != JCS_YCbCr && colours != JCS_RGB) {
      header_.fault = Fault::LayerUnsupported;
      header_.refusal = Refusal::JpegColours;
      return;
    }
    header_.inOrder = !jpeg_has_multiple_scans(&info_);
    info_.out_color_space = JCS_EXT_BGRA;
    info_.dct_method = JDCT_ISLOW;
  }

  ~JpegDecoder() override {
    if (created_) jpeg_destroy_decompress(&info_);
  }
  JpegDecoder(const JpegDecoder&) = delete;
  JpegDecoder& operator=(const JpegDecoder&) = delete;

  const PhotoHeader& Header() const override { return header_; }

  PhotoRow NextRow(std::uint8_t* bgra, RowPlace& place) override {
    if (!started_) {
      started_ = true;
      // A progressive picture is read whole here, into the library's coefficients.
      if (!Guarded([&] { jpeg_start_decompress(&info_); }) || errors_.warned ||
          info_.output_width != JDIMENSION(header_.size.width) || info_.output_components != 4)
        return PhotoRow::Damaged;
    }
    if (info_.output_scanline >= info_.output_height) {
      // Reads on to the end of the picture, where damage may still be found.
      const bool ended = Guarded([&] { jpeg_finish_decompress(&info_); });
      return ended && !errors_.warned ? PhotoRow::Finished : PhotoRow::Damaged;
    }
    place = {info_.output_scanline, 0, 1};
    JSAMPROW row = bgra;
    if (!Guarded([&] { jpeg_read_scanlines(&info_, &row, 1); }) || errors_.warned)
      return PhotoRow::Damaged;
    return PhotoRow::Decoded;
  }

 private:
  // Runs `call`, which may end in the error handler's jump; false when it did. The library is
  // left for jpeg_destroy_decompress alone after that.
  template <typename Call>
  bool Guarded(Call&& call) {
    if (setjmp(errors_.failed) != 0) return false;
    call();
    return true;
  }

  ErrorHandler errors_;
  Source source_;
  jpeg_decompress_struct info_{};
  bool created_ = false;
  bool started_ = false;
  PhotoHeader header_;
};

}  // namespace

std::unique_ptr<PhotoDecoder> OpenJpegDecoder(ReadableFile& file) {
  return std::make_unique<JpegDecoder>(file);
}

}  // namespace varnowel
