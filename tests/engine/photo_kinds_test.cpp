// PNG and GIF layers on every platform: each kind decoded to the pixels a plain rule gives and
// laid down with its alpha, beside a BMP too; a stop ends the decoding of a whole photo.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "photo_test_pictures.h"
#include "varnowel/preview/preview.h"

namespace varnowel::test {
namespace {

// ---- PNG ----

PngPicture With(PngPicture png, std::function<void(PngPicture&)> change) {
  change(png);
  return png;
}

struct PngCase {
  const char* name;
  PngPicture png;
  std::int32_t bitCount;
};

void PrintTo(const PngCase& c, std::ostream* out) { *out << c.name; }

const PngCase kPngCases[] = {
    {"Gray1", MakePng(13, 5, kGray, 1), 1},
    {"Gray2", MakePng(7, 6, kGray, 2), 2},
    {"Gray4", MakePng(9, 4, kGray, 4), 4},
    {"Gray8", MakePng(5, 5, kGray, 8), 8},
    {"Gray16", MakePng(6, 3, kGray, 16), 16},
    {"Rgb8", MakePng(5, 4, kRgb, 8), 24},
    {"Rgb16", MakePng(4, 5, kRgb, 16), 48},
    {"Palette1", MakePng(11, 3, kIndexed, 1, 2), 1},
    {"Palette2", MakePng(6, 5, kIndexed, 2, 3), 2},
    {"Palette4", MakePng(7, 3, kIndexed, 4, 16), 4},
    {"Palette8", MakePng(17, 4, kIndexed, 8, 200), 8},
    {"GrayAlpha8", MakePng(5, 3, kGrayAlpha, 8), 16},
    {"GrayAlpha16", MakePng(3, 4, kGrayAlpha, 16), 32},
    {"Rgba8", MakePng(6, 4, kRgba, 8), 32},
    {"Rgba16", MakePng(5, 2, kRgba, 16), 64},
    {"OnePixel", MakePng(1, 1, kRgb, 8), 24},
    // tRNS: alpha of the first palette entries; a gray key of 4 bits and an RGB key of 16, each
    // compared before scaling.
    {"PaletteTransparency",
     With(MakePng(9, 4, kIndexed, 4, 16), [](PngPicture& p) { p.transparency = {0, 90, 255, 17}; }),
     4},
    {"GrayKey4",
     With(MakePng(9, 4, kGray, 4),
          [](PngPicture& p) { p.transparency = {0, std::uint8_t(p.samples[2])}; }),
     4},
    {"RgbKey16", With(MakePng(4, 3, kRgb, 16),
                      [](PngPicture& p) {
                        for (int c = 0; c < 3; ++c) {
                          p.transparency.push_back(std::uint8_t(p.samples[3 + c] >> 8));
                          p.transparency.push_back(std::uint8_t(p.samples[3 + c]));
                        }
                      }),
     48},
    // Adam7: sizes where some passes are empty, and where all hold pixels.
    {"InterlacedRgba", With(MakePng(13, 11, kRgba, 8), [](PngPicture& p) { p.interlaced = true; }),
     32},
    {"InterlacedGray2", With(MakePng(3, 2, kGray, 2), [](PngPicture& p) { p.interlaced = true; }),
     2},
    {"InterlacedPalette16Wide",
     With(MakePng(9, 17, kIndexed, 8, 60), [](PngPicture& p) { p.interlaced = true; }), 8},
    {"InterlacedOnePixel",
     With(MakePng(1, 1, kGrayAlpha, 16), [](PngPicture& p) { p.interlaced = true; }), 32},
};

class PngKinds : public ::testing::TestWithParam<PngCase> {
 protected:
  TempDir dir;
};

TEST_P(PngKinds, DecodeByTheRules) {
  const PngPicture& png = GetParam().png;
  WriteBytes(dir / "layer.png", EncodePng(png));
  const LayerSurvey survey = SurveyLayer(dir / "layer.png", Native());
  ASSERT_EQ(survey.fault, Fault::None);
  EXPECT_EQ(survey.bitCount, GetParam().bitCount);
  EXPECT_EQ(survey.size.width, std::int32_t(png.width));
  EXPECT_EQ(survey.size.height, std::int32_t(png.height));

  const Picture expected = FromTop(std::int32_t(png.width), std::int32_t(png.height),
                                   [&](int x, int y) { return OverWhite(PngPixel(png, x, y)); });
  EXPECT_EQ(ComposedAlone(dir, EncodePng(png)), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, PngKinds, ::testing::ValuesIn(kPngCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- GIF ----

Bytes GifPalette(int entries, int seed) {
  Bytes palette;
  for (int i = 0; i < entries; ++i) {
    palette.insert(palette.end(), {std::uint8_t(i * 53 + seed), std::uint8_t(255 - i * 7),
                                   std::uint8_t(i * 19 + 3 * seed)});
  }
  return palette;
}

GifPicture MakeGif(std::uint16_t width, std::uint16_t height, int entries) {
  GifPicture gif{.width = width, .height = height, .globalPalette = GifPalette(entries, 0),
                 .frameWidth = width, .frameHeight = height};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) gif.indices.push_back(std::uint8_t((3 * x + 5 * y) % entries));
  }
  return gif;
}

GifPicture With(GifPicture gif, std::function<void(GifPicture&)> change) {
  change(gif);
  return gif;
}

// Canvas pixel (x, y): the frame's index there, see-through at the transparency index and
// outside the frame.
Rgba GifPixel(const GifPicture& gif, int x, int y) {
  const int fx = x - gif.left, fy = y - gif.top;
  if (fx < 0 || fy < 0 || fx >= gif.frameWidth || fy >= gif.frameHeight) return {0, 0, 0, 0};
  const int index = gif.indices[std::size_t(fy) * gif.frameWidth + std::size_t(fx)];
  if (index == gif.transparent) return {0, 0, 0, 0};
  const Bytes& palette = gif.localPalette.empty() ? gif.globalPalette : gif.localPalette;
  return {palette[3 * index], palette[3 * index + 1], palette[3 * index + 2]};
}

struct GifCase {
  const char* name;
  GifPicture gif;
};

void PrintTo(const GifCase& c, std::ostream* out) { *out << c.name; }

const GifCase kGifCases[] = {
    {"GlobalPalette", MakeGif(7, 5, 4)},
    {"Version87a", With(MakeGif(5, 3, 2), [](GifPicture& g) { g.version = "87a"; })},
    {"LocalPalette",
     With(MakeGif(6, 4, 8), [](GifPicture& g) { g.localPalette = GifPalette(8, 100); })},
    {"Transparency", With(MakeGif(9, 4, 16), [](GifPicture& g) { g.transparent = 5; })},
    {"Interlaced", With(MakeGif(4, 19, 256), [](GifPicture& g) { g.interlaced = true; })},
    {"FrameInsideTheCanvas", With(MakeGif(10, 9, 4),
                                  [](GifPicture& g) {
                                    g.left = 2;
                                    g.top = 3;
                                    g.frameWidth = 5;
                                    g.frameHeight = 4;
                                    g.indices.resize(20);
                                    g.interlaced = true;
                                  })},
    // A frame beyond the canvas's right and bottom edges is cut to it.
    {"FrameBeyondTheCanvas", With(MakeGif(6, 5, 4),
                                  [](GifPicture& g) {
                                    g.left = 4;
                                    g.top = 2;
                                    g.indices.resize(std::size_t(g.frameWidth) * g.frameHeight, 1);
                                  })},
};

class GifKinds : public ::testing::TestWithParam<GifCase> {
 protected:
  TempDir dir;
};

TEST_P(GifKinds, FirstFrameOnItsCanvas) {
  const GifPicture& gif = GetParam().gif;
  WriteBytes(dir / "layer.gif", EncodeGif(gif));
  const LayerSurvey survey = SurveyLayer(dir / "layer.gif", Native());
  ASSERT_EQ(survey.fault, Fault::None);
  EXPECT_EQ(survey.bitCount, 8);
  EXPECT_EQ(survey.size.width, gif.width);
  EXPECT_EQ(survey.size.height, gif.height);
  const Picture expected = FromTop(gif.width, gif.height,
                                   [&](int x, int y) { return OverWhite(GifPixel(gif, x, y)); });
  EXPECT_EQ(ComposedAlone(dir, EncodeGif(gif)), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, GifKinds, ::testing::ValuesIn(kGifCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Photos among other layers ----

TEST(PhotoLayers, PngWithAlphaOverA24BitBmp) {
  TempDir dir;
  PngPicture png = MakePng(6, 5, kRgba, 8);
  WriteBytes(dir / "top.png", EncodePng(png));
  const Picture below = FromTop(6, 5, [](int x, int y) {
    return Pixel{std::uint8_t(30 * x), std::uint8_t(200 - 9 * y), std::uint8_t(x * y)};
  });
  WriteBytes(dir / "below.bmp", EncodeBmp(below));
  // The top layer at 40 %: P = L + (V - L) x 40 / 100, then its alpha, onto the BMP's pixels.
  const Picture expected = FromTop(6, 5, [&](int x, int y) {
    const Pixel v = below.at(x, 4 - y);
    const Rgba l = PngPixel(png, std::uint32_t(x), std::uint32_t(y));
    if (l.red == 255 && l.green == 255 && l.blue == 255) return v;
    auto mix = [&](int canvas, int layer) {
      const int p = layer + (canvas - layer) * 40 / 100;
      return std::uint8_t((canvas * (255 - l.alpha) + p * l.alpha + 127) / 255);
    };
    return Pixel{mix(v.blue, l.blue), mix(v.green, l.green), mix(v.red, l.red)};
  });
  EXPECT_EQ(Composed(dir, {{dir / "below.bmp"}, {dir / "top.png", 40}}), expected);
}

// A stop asked while a photo's rows are decoded ends the decoding there, in a run and in a
// preview alike: whether its rows come straight from the codec, or it is decoded whole into a
// scratch file at the first band (an interlaced PNG).
TEST(PhotoLayers, StopEndsTheDecodingOfAPhoto) {
  for (const bool interlaced : {false, true}) {
    SCOPED_TRACE(interlaced ? "interlaced" : "in order");
    TempDir dir;
    WriteBytes(dir / "layer.png",
               EncodePng(With(MakePng(30, 200, kRgb, 8),
                              [&](PngPicture& p) { p.interlaced = interlaced; })));
    WriteBytes(dir / "out.bmp", {'o', 'l', 'd'});
    const std::vector<LayerSource> layers = {{dir / "layer.png"}};
    {
      RowWatchingPlatform platform;
      std::atomic<bool> stop{false};
      int rowsGiven = 0;
      platform.onRow = [&] { stop = ++rowsGiven == 5 || stop; };
      const std::vector<LayerSurvey> surveys = SurveyLayers(layers, platform);
      const Outcome outcome = ComposeLayers(PictureSize(surveys), layers, surveys, dir / "out.bmp",
                                            platform, {.stop = &stop, .progress = {}});
      EXPECT_EQ(outcome.status.fault, Fault::Stopped);
      EXPECT_EQ(rowsGiven, 5);
      EXPECT_EQ(ReadBytes(dir / "out.bmp"), Bytes({'o', 'l', 'd'}));
      EXPECT_EQ(NamesIn(dir.path()), (std::set<std::string>{"layer.png", "out.bmp"}));
    }
    {
      RowWatchingPlatform platform;
      std::atomic<bool> stop{false};
      int rowsGiven = 0;
      platform.onRow = [&] { stop = ++rowsGiven == 5 || stop; };
      PreviewComposer composer({10, 10}, platform);
      PreviewPicture picture;
      EXPECT_TRUE(composer.ComposeSampled(layers, picture, stop).status.ok());
      EXPECT_EQ(rowsGiven, 5);
      EXPECT_TRUE(picture.pixels.empty());
    }
  }
}

}  // namespace
}  // namespace varnowel::test
