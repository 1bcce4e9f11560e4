// Writes the photo fuzzer's seed corpus: PNGs of every colour type and bit depth, with tRNS and
// Adam7; GIFs with global and local palettes, transparency, interlacing and a frame inside the
// canvas; JPEGs baseline and progressive, gray and colour, subsampled, with restart markers
// and EXIF orientations; a few cut short. Each alone, over a BMP, and grayed at a transparency.
//   make_photo_seeds FOLDER
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>
// clang-format off
#include <jpeglib.h>
// clang-format on

#include "photo_fixture.h"
#include "scratch_folder.h"

using varnowel::test::Bytes;
namespace test = varnowel::test;

namespace {

constexpr std::uint32_t kWidth = 9;
constexpr std::uint32_t kHeight = 5;

test::PngPicture Png(std::uint8_t colourType, std::uint8_t depth, bool interlaced = false) {
  test::PngPicture png{.width = kWidth, .height = kHeight, .bitDepth = depth,
                       .colourType = colourType, .interlaced = interlaced};
  const int channels = test::PngChannels(colourType);
  const std::uint32_t top = (1u << depth) - 1;
  for (std::uint32_t i = 0; i < kWidth * kHeight * std::uint32_t(channels); ++i) {
    std::uint32_t value = (i * 2654435761u >> 7) % (top + 1);
    if (colourType == test::kIndexed) value %= 4;  // the palette's entries
    png.samples.push_back(std::uint16_t(value));
  }
  if (colourType == test::kIndexed) png.palette = {255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 9, 9};
  return png;
}

test::GifPicture Gif() {
  test::GifPicture gif{.width = kWidth, .height = kHeight,
                       .globalPalette = {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255},
                       .frameWidth = kWidth, .frameHeight = kHeight};
  for (std::uint32_t i = 0; i < kWidth * kHeight; ++i) gif.indices.push_back(std::uint8_t(i % 4));
  return gif;
}

struct JpegOptions {
  bool gray = false;
  bool progressive = false;
  int horizontal = 2, vertical = 2;  // sampling of the luminance
  unsigned restartRows = 0;
  bool optimise = false;
  int orientation = 0;  // an EXIF block naming it, when not 0
};

Bytes Jpeg(const JpegOptions& options) {
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* out = nullptr;
  unsigned long length = 0;
  jpeg_mem_dest(&info, &out, &length);
  info.image_width = 21;
  info.image_height = 13;
  info.input_components = options.gray ? 1 : 3;
  info.in_color_space = options.gray ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 85, TRUE);
  if (!options.gray) {
    info.comp_info[0].h_samp_factor = options.horizontal;
    info.comp_info[0].v_samp_factor = options.vertical;
  }
  if (options.progressive) jpeg_simple_progression(&info);
  info.restart_in_rows = int(options.restartRows);
  info.optimize_coding = options.optimise ? TRUE : FALSE;
  jpeg_start_compress(&info, TRUE);
  if (options.orientation != 0) {
    const JOCTET exif[] = {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0,
                           0x12, 1, 3, 0, 1, 0, 0, 0, JOCTET(options.orientation), 0, 0, 0,
                           0, 0, 0, 0};
    jpeg_write_marker(&info, JPEG_APP0 + 1, exif, sizeof exif);
  }
  std::vector<JSAMPLE> row(std::size_t(info.image_width) * std::size_t(info.input_components));
  while (info.next_scanline < info.image_height) {
    for (std::size_t i = 0; i < row.size(); ++i)
      row[i] = JSAMPLE((i * 11 + info.next_scanline * 23) % 256);
    JSAMPROW rows[] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  Bytes bytes(out, out + length);
  std::free(out);
  return bytes;
}

void Save(const std::filesystem::path& folder, const std::string& name, const Bytes& file) {
  // Alone; over a BMP; grayed at 40 %.
  for (const std::uint8_t control : {0, 1, 2 | 40 << 2}) {
    Bytes input = {control};
    input.insert(input.end(), file.begin(), file.end());
    varnowel::fuzz::WriteFile((folder / (name + "-" + std::to_string(control))).string(), input);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_photo_seeds FOLDER\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::filesystem::create_directories(folder);

  struct Kind {
    std::uint8_t colourType;
    std::vector<std::uint8_t> depths;
  };
  const Kind kinds[] = {{test::kGray, {1, 2, 4, 8, 16}}, {test::kRgb, {8, 16}},
                        {test::kIndexed, {1, 2, 4, 8}},   {test::kGrayAlpha, {8, 16}},
                        {test::kRgba, {8, 16}}};
  for (const Kind& kind : kinds) {
    for (const std::uint8_t depth : kind.depths) {
      const std::string name = "png-" + std::to_string(kind.colourType) + "-" +
                               std::to_string(depth);
      Save(folder, name, test::EncodePng(Png(kind.colourType, depth)));
      Save(folder, name + "-adam7", test::EncodePng(Png(kind.colourType, depth, true)));
    }
  }
  test::PngPicture keyed = Png(test::kRgb, 8);
  keyed.transparency = {0, 7, 0, 9, 0, 11};
  Save(folder, "png-rgb-key", test::EncodePng(keyed));
  test::PngPicture palette = Png(test::kIndexed, 2);
  palette.transparency = {0, 128};
  Save(folder, "png-palette-alpha", test::EncodePng(palette));
  const Bytes png = test::EncodePng(Png(test::kRgba, 8));
  Save(folder, "png-cut", Bytes(png.begin(), png.begin() + std::ptrdiff_t(png.size() / 2)));

  test::GifPicture gif = Gif();
  Save(folder, "gif-global", test::EncodeGif(gif));
  gif.version = "87a";
  Save(folder, "gif-87a", test::EncodeGif(gif));
  gif = Gif();
  gif.localPalette = {9, 9, 9, 200, 100, 0};
  for (std::uint8_t& index : gif.indices) index %= 2;
  gif.interlaced = true;
  Save(folder, "gif-local-interlaced", test::EncodeGif(gif));
  gif = Gif();
  gif.transparent = 2;
  gif.left = 2;
  gif.top = 1;
  gif.frameWidth = 5;
  gif.frameHeight = 3;
  gif.indices.resize(15);
  Save(folder, "gif-frame-transparent", test::EncodeGif(gif));
  const Bytes gifBytes = test::EncodeGif(Gif());
  Save(folder, "gif-cut", Bytes(gifBytes.begin(), gifBytes.end() - 6));

  const std::pair<const char*, JpegOptions> jpegs[] = {
      {"jpeg-420", {}},
      {"jpeg-444", {.horizontal = 1, .vertical = 1}},
      {"jpeg-422", {.horizontal = 2, .vertical = 1}},
      {"jpeg-411", {.horizontal = 4, .vertical = 1}},
      {"jpeg-gray", {.gray = true}},
      {"jpeg-progressive", {.progressive = true}},
      {"jpeg-progressive-gray", {.gray = true, .progressive = true}},
      {"jpeg-restart", {.restartRows = 1}},
      {"jpeg-optimised", {.optimise = true}},
      {"jpeg-turned-6", {.orientation = 6}},
      {"jpeg-turned-3", {.orientation = 3}},
      {"jpeg-turned-7-progressive", {.progressive = true, .orientation = 7}},
  };
  for (const auto& [name, options] : jpegs) Save(folder, name, Jpeg(options));
  const Bytes jpeg = Jpeg({});
  Save(folder, "jpeg-cut", Bytes(jpeg.begin(), jpeg.begin() + std::ptrdiff_t(jpeg.size() * 2 / 3)));
  return 0;
}
