// The floor of bench/compare's photos: what composing photo layers would cost with no pixel work
// at all. Decodes each layer (PNG through libspng, JPEG through libjpeg-turbo, asked for the
// same pixels as varnowel-compose asks them for) one after another on one thread, row by row
// into one buffer, then writes a file of the result's size (24 bits) through one 1 MiB buffer
// and waits until it is on the disk (fdatasync).
//
// Usage: varnowel_photo_floor OUTPUT LAYER...
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>  // before jpeglib.h, which takes FILE from it
#include <vector>

#include <jpeglib.h>
#include <spng.h>

#include "varnowel/layers/bmp_layout.h"

namespace {

struct Size {
  std::uint32_t width = 0, height = 0;
};

bool DecodePng(std::FILE* file, Size& size) {
  spng_ctx* context = spng_ctx_new(0);
  spng_set_png_file(context, file);
  spng_ihdr header;
  bool done = spng_get_ihdr(context, &header) == 0 &&
              spng_decode_image(context, nullptr, 0, SPNG_FMT_RGBA8,
                                SPNG_DECODE_TRNS | SPNG_DECODE_PROGRESSIVE) == 0;
  if (done) {
    size = {header.width, header.height};
    std::vector<std::uint8_t> row(4 * std::size_t(header.width));
    int status = 0;
    while (status == 0) status = spng_decode_row(context, row.data(), row.size());
    done = status == SPNG_EOI;
  }
  spng_ctx_free(context);
  return done;
}

bool DecodeJpeg(std::FILE* file, Size& size) {
  jpeg_decompress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);  // exits on an error, which ends the measurement
  jpeg_create_decompress(&info);
  jpeg_stdio_src(&info, file);
  jpeg_read_header(&info, TRUE);
  info.out_color_space = JCS_EXT_BGRA;
  info.dct_method = JDCT_ISLOW;
  jpeg_start_decompress(&info);
  size = {info.output_width, info.output_height};
  std::vector<std::uint8_t> row(4 * std::size_t(info.output_width));
  JSAMPROW rows[] = {row.data()};
  while (info.output_scanline < info.output_height) jpeg_read_scanlines(&info, rows, 1);
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

bool Decode(const char* path, Size& size) {
  std::FILE* file = std::fopen(path, "rb");
  if (!file) return false;
  unsigned char signature[2] = {};
  const bool read = std::fread(signature, 1, 2, file) == 2;
  std::rewind(file);
  const bool jpeg = signature[0] == 0xFF && signature[1] == 0xD8;
  const bool done = read && (jpeg ? DecodeJpeg(file, size) : DecodePng(file, size));
  std::fclose(file);
  return done;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s OUTPUT LAYER...\n", argv[0]);
    return 2;
  }
  Size first;
  for (int i = 2; i < argc; ++i) {
    Size size;
    if (!Decode(argv[i], size)) {
      std::fprintf(stderr, "%s: cannot decode\n", argv[i]);
      return 1;
    }
    if (i == 2) first = size;
  }
  const int output = open(argv[1], O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (output < 0) {
    std::perror(argv[1]);
    return 1;
  }
  std::uint64_t left = varnowel::bmp::FileSize(std::int32_t(first.width),
                                               std::int32_t(first.height));
  std::vector<char> block(std::size_t(1) << 20);
  while (left > 0) {
    const std::size_t count = std::size_t(std::min<std::uint64_t>(left, block.size()));
    if (write(output, block.data(), count) != ssize_t(count)) {
      std::perror(argv[1]);
      return 1;
    }
    left -= count;
  }
  // On the disk before it counts as written, as varnowel-compose's result is.
  if (fdatasync(output) != 0 || close(output) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
