// bench/compare's job done by libvips, a peer that streams its pictures through a pipeline of
// its own: each layer see-through where pure white, the middle one grayed by the mean of its
// channels, given its opacity (1 - T), all laid over an opaque white canvas (vips_composite,
// mode over) and saved as a 24-bit bottom-up BMP (libvips saves no BMP itself: the picture is
// made in memory, its channels in BMP's order, and its rows written bottom row first after a
// BMP header).
//
// Usage: varnowel_vips_job OUTPUT LAYER0 LAYER1 LAYER2  (transparencies 0, 30 grayed, 50)
#include <vips/vips.h>

#include <cstdio>
#include <vector>

#include "varnowel/layers/bmp_layout.h"

namespace {

// Images made along the way, released when the job ends.
struct Images {
  std::vector<VipsImage*> all;
  VipsImage* Keep(VipsImage* image) {
    all.push_back(image);
    return image;
  }
  ~Images() {
    for (VipsImage* image : all) g_object_unref(image);
  }
};

#define CHECK(call) \
  if ((call) != 0) return nullptr

// One layer, 8-bit RGBA: white see-through, grayed where asked, its alpha times (100 - T) %.
VipsImage* Layer(Images& images, const char* path, int transparency, bool gray) {
  VipsImage *in = nullptr, *rgba = nullptr, *rgb = nullptr, *alpha = nullptr, *white = nullptr,
            *allWhite = nullptr, *notWhite = nullptr, *shown = nullptr, *scaled = nullptr,
            *opacity = nullptr, *out = nullptr;
  in = images.Keep(vips_image_new_from_file(path, "access", VIPS_ACCESS_SEQUENTIAL, nullptr));
  if (!in) return nullptr;
  if (in->Bands == 3) {
    CHECK(vips_bandjoin_const1(in, &rgba, 255, nullptr));
    images.Keep(rgba);
  } else {
    rgba = in;
  }
  CHECK(vips_extract_band(rgba, &rgb, 0, "n", 3, nullptr));
  images.Keep(rgb);
  CHECK(vips_extract_band(rgba, &alpha, 3, nullptr));
  images.Keep(alpha);
  CHECK(vips_equal_const1(rgb, &white, 255, nullptr));
  images.Keep(white);
  CHECK(vips_bandbool(white, &allWhite, VIPS_OPERATION_BOOLEAN_AND, nullptr));
  images.Keep(allWhite);
  CHECK(vips_invert(allWhite, &notWhite, nullptr));
  images.Keep(notWhite);
  CHECK(vips_andimage(alpha, notWhite, &shown, nullptr));
  images.Keep(shown);
  CHECK(vips_linear1(shown, &scaled, (100 - transparency) / 100.0, 0, "uchar", TRUE, nullptr));
  images.Keep(scaled);
  opacity = scaled;
  if (gray) {
    VipsImage *matrix = images.Keep(vips_image_new_matrix(3, 3)), *mean = nullptr,
              *mean8 = nullptr;
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 3; ++x) *VIPS_MATRIX(matrix, x, y) = 1.0 / 3;
    CHECK(vips_recomb(rgb, &mean, matrix, nullptr));
    images.Keep(mean);
    CHECK(vips_cast_uchar(mean, &mean8, nullptr));
    images.Keep(mean8);
    rgb = mean8;
  }
  VipsImage* joined = nullptr;
  CHECK(vips_bandjoin2(rgb, opacity, &joined, nullptr));
  images.Keep(joined);
  CHECK(vips_copy(joined, &out, "interpretation", VIPS_INTERPRETATION_sRGB, nullptr));
  return images.Keep(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s OUTPUT LAYER0 LAYER1 LAYER2\n", argv[0]);
    return 2;
  }
  if (VIPS_INIT(argv[0])) vips_error_exit(nullptr);
  int code = 1;
  {
    Images images;
    VipsImage* layers[4] = {nullptr, Layer(images, argv[2], 0, false),
                            Layer(images, argv[3], 30, true), Layer(images, argv[4], 50, false)};
    VipsImage *black = nullptr, *white = nullptr, *canvas = nullptr, *composed = nullptr,
              *opaque = nullptr, *blue = nullptr, *green = nullptr, *red = nullptr;
    const int width = layers[1] ? layers[1]->Xsize : 0, height = layers[1] ? layers[1]->Ysize : 0;
    VipsBlendMode modes[3] = {VIPS_BLEND_MODE_OVER, VIPS_BLEND_MODE_OVER, VIPS_BLEND_MODE_OVER};
    const bool made =
        layers[1] && layers[2] && layers[3] &&
        !vips_black(&black, width, height, "bands", 4, nullptr) && images.Keep(black) &&
        !vips_linear1(black, &white, 1, 255, "uchar", TRUE, nullptr) && images.Keep(white) &&
        !vips_copy(white, &canvas, "interpretation", VIPS_INTERPRETATION_sRGB, nullptr) &&
        images.Keep(canvas) &&
        (layers[0] = canvas) &&
        !vips_composite(layers, &composed, 4, reinterpret_cast<int*>(modes), nullptr) &&
        images.Keep(composed) &&
        !vips_cast_uchar(composed, &opaque, nullptr) && images.Keep(opaque) &&
        !vips_extract_band(opaque, &blue, 2, nullptr) && images.Keep(blue) &&
        !vips_extract_band(opaque, &green, 1, nullptr) && images.Keep(green) &&
        !vips_extract_band(opaque, &red, 0, nullptr) && images.Keep(red);
    VipsImage* channels[3] = {blue, green, red};
    VipsImage* joined = nullptr;
    if (made && !vips_bandjoin(channels, &joined, 3, nullptr)) {
      images.Keep(joined);
      std::size_t bytes = 0;
      auto* pixels = static_cast<std::uint8_t*>(vips_image_write_to_memory(joined, &bytes));
      std::FILE* file = pixels ? std::fopen(argv[1], "wb") : nullptr;
      if (file) {
        const auto header = varnowel::bmp::MakeHeader(width, height);
        const std::size_t row = 3 * std::size_t(width);
        const std::size_t stride = std::size_t(varnowel::bmp::RowStride(width));
        const std::uint8_t fill[4] = {};
        bool written = std::fwrite(header.data(), 1, header.size(), file) == header.size();
        for (int y = height - 1; written && y >= 0; --y) {
          written = std::fwrite(pixels + y * row, 1, row, file) == row &&
                    std::fwrite(fill, 1, stride - row, file) == stride - row;
        }
        if (std::fclose(file) == 0 && written) code = 0;
      }
      g_free(pixels);
    }
    if (code != 0) std::fprintf(stderr, "%s: %s\n", argv[1], vips_error_buffer());
  }
  vips_shutdown();
  return code;
}
