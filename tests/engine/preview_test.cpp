// The preview composer: fitted sizes, previews from samples and from every pixel held to the
// run's own result file, the sampled copies it keeps, and the faults it tells.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "engine_helpers.h"
#include "jpeg_tools.h"
#include "native_platform.h"
#include "photo_fixture.h"
#include "varnowel/run/composition.h"
#include "varnowel/preview/preview.h"

namespace varnowel::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// How a test layer file stores its picture.
enum class Kind { Rgb24, Palette8, Alpha32, TopDown24, Rle8, PngAlpha, Gif, JpegTurned };

std::size_t Stride(std::size_t bytesPerRow) { return (bytesPerRow + 3) / 4 * 4; }

// Pixel (x, row) of the picture of layer `seed`, row 0 at the bottom: every channel varies,
// and a diagonal stripe is pure white, which lets the layers below show through.
Pixel Shade(int x, int row, int seed) {
  if ((x + 2 * row + seed) % 5 == 0) return kWhite;
  return {std::uint8_t((37 * x + 11 * row + 50 * seed) % 251),
          std::uint8_t((13 * x + 29 * row + 90 * seed) % 256),
          std::uint8_t(200 - 7 * x + 3 * row * seed)};
}

// Palette index of (x, row) in a palette layer: runs of three, and now and then entry 255,
// which is white.
std::uint8_t IndexAt(int x, int row, int seed) {
  return (x + row + seed) % 7 == 0 ? 255 : std::uint8_t(x / 3 + 5 * row + 40 * seed);
}

// 256 entries of blue, green, red and an unused byte; the last one white.
Bytes Palette() {
  Bytes palette;
  for (int i = 0; i < 256; ++i) {
    if (i == 255) {
      palette.insert(palette.end(), {255, 255, 255, 0x77});
    } else {
      palette.insert(palette.end(),
                     {std::uint8_t(i), std::uint8_t(255 - i), std::uint8_t(i * 37), 0x77});
    }
  }
  return palette;
}

// Alpha of (x, row): fully clear and fully opaque pixels among partial ones.
std::uint8_t AlphaAt(int x, int row, int seed) {
  switch ((x + row) % 4) {
    case 0: return 255;
    case 1: return 0;
    default: return std::uint8_t(41 * x + 17 * row + 5 * seed);
  }
}

// One row of palette indices run-length encoded: runs of equal indices, the whole row as a
// literal on some rows, a delta over two pixels on others, and an early end of the line on
// others, which leaves the rest of the row white.
void EncodeRleRow(int width, int row, int seed, Bytes& out) {
  std::vector<std::uint8_t> indices;
  for (int x = 0; x < width; ++x) indices.push_back(IndexAt(x, row, seed));
  int end = width;
  if (row % 3 == 1 && width > 2) end = width - 2;
  int x = 0;
  if (row % 3 == 2 && width >= 3 && width <= 255) {
    out.push_back(0);
    out.push_back(std::uint8_t(width));
    out.insert(out.end(), indices.begin(), indices.end());
    if (width % 2 != 0) out.push_back(0);
    x = width;
  }
  while (x < end) {
    if (row % 5 == 3 && x == 2 && width >= 6) {
      out.insert(out.end(), {0, 2, 2, 0});  // two to the right, none up
      x = 4;
      continue;
    }
    int run = 1;
    while (x + run < end && run < 255 && indices[std::size_t(x + run)] == indices[std::size_t(x)])
      ++run;
    out.push_back(std::uint8_t(run));
    out.push_back(indices[std::size_t(x)]);
    x += run;
  }
}

Bytes RleStream(int width, int height, int seed) {
  Bytes out;
  for (int row = 0; row < height; ++row) {
    EncodeRleRow(width, row, seed, out);
    out.insert(out.end(), {0, std::uint8_t(row + 1 == height ? 1 : 0)});
  }
  return out;
}

// Photos: a PNG with alpha, an interlaced GIF whose index 3 is see-through, a JPEG stored
// sideways with an EXIF orientation that turns it upright.
Bytes PhotoBytes(Kind kind, int width, int height, int seed) {
  switch (kind) {
    case Kind::PngAlpha: {
      PngPicture png{.width = std::uint32_t(width), .height = std::uint32_t(height),
                     .colourType = kRgba};
      for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
          const Pixel p = Shade(x, height - 1 - y, seed);
          png.samples.insert(png.samples.end(),
                             {p.red, p.green, p.blue, AlphaAt(x, height - 1 - y, seed)});
        }
      }
      return EncodePng(png);
    }
    case Kind::Gif: {
      GifPicture gif{.width = std::uint16_t(width), .height = std::uint16_t(height),
                     .frameWidth = std::uint16_t(width), .frameHeight = std::uint16_t(height),
                     .interlaced = true, .transparent = 3};
      const Bytes palette = Palette();
      for (int i = 0; i < 256; ++i) {
        gif.globalPalette.insert(gif.globalPalette.end(),
                                 {palette[4 * i + 2], palette[4 * i + 1], palette[4 * i]});
      }
      for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) gif.indices.push_back(IndexAt(x, height - 1 - y, seed));
      }
      return EncodeGif(gif);
    }
    default: {
      // Stored height x width; orientation 6 turns it clockwise to width x height.
      Picture stored(height, width);
      for (int y = 0; y < width; ++y) {
        for (int x = 0; x < height; ++x) stored.at(x, y) = Shade(x, y, seed);
      }
      return WithExifOrientation(MakeJpeg(stored, "-sample 2x2"), 6);
    }
  }
}

Bytes LayerBytes(Kind kind, int width, int height, int seed) {
  if (kind == Kind::PngAlpha || kind == Kind::Gif || kind == Kind::JpegTurned)
    return PhotoBytes(kind, width, height, seed);
  RawBmp raw{.width = width, .height = height};
  const std::size_t w = std::size_t(width);
  switch (kind) {
    case Kind::Rgb24:
    case Kind::TopDown24: {
      const std::size_t stride = Stride(3 * w);
      raw.pixels.assign(stride * std::size_t(height), 0);
      for (int stored = 0; stored < height; ++stored) {
        const int row = kind == Kind::TopDown24 ? height - 1 - stored : stored;
        for (int x = 0; x < width; ++x) {
          const Pixel p = Shade(x, row, seed);
          std::uint8_t* at = &raw.pixels[std::size_t(stored) * stride + 3 * std::size_t(x)];
          at[0] = p.blue;
          at[1] = p.green;
          at[2] = p.red;
        }
      }
      if (kind == Kind::TopDown24) raw.height = -height;
      break;
    }
    case Kind::Palette8: {
      raw.bitCount = 8;
      raw.palette = Palette();
      const std::size_t stride = Stride(w);
      raw.pixels.assign(stride * std::size_t(height), 0);
      for (int row = 0; row < height; ++row) {
        for (int x = 0; x < width; ++x)
          raw.pixels[std::size_t(row) * stride + std::size_t(x)] = IndexAt(x, row, seed);
      }
      break;
    }
    case Kind::Alpha32: {
      raw.infoSize = 124;
      raw.bitCount = 32;
      raw.compression = 3;  // BI_BITFIELDS with an alpha mask in the V5 header
      raw.masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
      raw.pixels.reserve(4 * w * std::size_t(height));
      for (int row = 0; row < height; ++row) {
        for (int x = 0; x < width; ++x) {
          const Pixel p = Shade(x, row, seed);
          raw.pixels.insert(raw.pixels.end(), {p.blue, p.green, p.red, AlphaAt(x, row, seed)});
        }
      }
      break;
    }
    case Kind::Rle8:
      raw.bitCount = 8;
      raw.compression = 1;
      raw.palette = Palette();
      raw.pixels = RleStream(width, height, seed);
      break;
    default:
      break;
  }
  return AssembleBmp(raw);
}

// A layer as a case states it: its kind and how it is laid down.
struct Layer {
  Kind kind;
  std::int32_t transparency = 0;
  bool grayscale = false;
};

std::vector<LayerSource> WriteLayers(const TempDir& dir, const std::vector<Layer>& layers,
                                     Geometry size) {
  std::vector<LayerSource> sources;
  for (std::size_t i = 0; i < layers.size(); ++i) {
    const std::string path = dir / ("layer" + std::to_string(i) + ".bmp");
    WriteBytes(path, LayerBytes(layers[i].kind, size.width, size.height, int(i)));
    sources.push_back({path, layers[i].transparency, layers[i].grayscale});
  }
  return sources;
}

// A 24-bit result file's rows as stored, bottom row first, fill bytes included.
struct StoredRows {
  std::size_t width = 0, height = 0, stride = 0;
  Bytes bytes;
  std::uint8_t At(std::size_t x, std::size_t row, std::size_t channel) const {
    return bytes[row * stride + 3 * x + channel];
  }
};

std::uint32_t U32At(const Bytes& bytes, std::size_t at) {
  return std::uint32_t(bytes[at]) | std::uint32_t(bytes[at + 1]) << 8 |
         std::uint32_t(bytes[at + 2]) << 16 | std::uint32_t(bytes[at + 3]) << 24;
}

StoredRows RowsOf(const std::string& path) {
  const Bytes file = ReadBytes(path);
  StoredRows rows;
  if (file.size() < 54) {
    ADD_FAILURE() << path << " is too short";
    return rows;
  }
  rows.width = U32At(file, 18);
  rows.height = U32At(file, 22);
  rows.stride = Stride(3 * rows.width);
  const std::size_t from = U32At(file, 10);
  if (file.size() < from + rows.stride * rows.height) {
    ADD_FAILURE() << path << " holds fewer rows than its header says";
    return rows;
  }
  rows.bytes.assign(file.begin() + std::ptrdiff_t(from),
                    file.begin() + std::ptrdiff_t(from + rows.stride * rows.height));
  return rows;
}

// The run's result of `layers`, as the file it writes holds it.
StoredRows RunResult(const TempDir& dir, Geometry size, const std::vector<LayerSource>& layers) {
  const std::string output = dir / "result.bmp";
  NativePlatform platform;
  const Status status =
      ComposeLayers(size, layers, SurveyLayers(layers, platform), output, platform).status;
  EXPECT_TRUE(status.ok()) << "the run failed: " << int(status.fault);
  return RowsOf(output);
}

// The run's result sampled two by two across each shown pixel: sample i of n across a side of
// s pixels stands for pixel (2i + 1) s / 2n, and a shown pixel is the rounded mean of its four.
Bytes SampledMeans(const StoredRows& full, Geometry shown) {
  const std::size_t w = std::size_t(shown.width), h = std::size_t(shown.height);
  const std::size_t across = 2 * w, up = 2 * h;
  const std::size_t stride = Stride(3 * w);
  Bytes out(stride * h, 0);
  for (std::size_t y = 0; y < h; ++y) {
    for (std::size_t x = 0; x < w; ++x) {
      for (std::size_t c = 0; c < 3; ++c) {
        unsigned sum = 0;
        for (std::size_t dy = 0; dy < 2; ++dy) {
          for (std::size_t dx = 0; dx < 2; ++dx) {
            const std::size_t column = (2 * (2 * x + dx) + 1) * full.width / (2 * across);
            const std::size_t row = (2 * (2 * y + dy) + 1) * full.height / (2 * up);
            sum += full.At(column, row, c);
          }
        }
        out[y * stride + 3 * x + c] = std::uint8_t((sum + 2) / 4);
      }
    }
  }
  return out;
}

// The run's result averaged over boxes: shown column s covers the picture's columns
// [s W / w, (s + 1) W / w), rows likewise, and takes their mean, rounded.
Bytes BoxMeans(const StoredRows& full, Geometry shown) {
  const std::size_t w = std::size_t(shown.width), h = std::size_t(shown.height);
  const std::size_t stride = Stride(3 * w);
  Bytes out(stride * h, 0);
  for (std::size_t y = 0; y < h; ++y) {
    const std::size_t rowBegin = y * full.height / h, rowEnd = (y + 1) * full.height / h;
    for (std::size_t x = 0; x < w; ++x) {
      const std::size_t colBegin = x * full.width / w, colEnd = (x + 1) * full.width / w;
      const std::uint64_t count = (rowEnd - rowBegin) * (colEnd - colBegin);
      for (std::size_t c = 0; c < 3; ++c) {
        std::uint64_t sum = 0;
        for (std::size_t row = rowBegin; row < rowEnd; ++row) {
          for (std::size_t column = colBegin; column < colEnd; ++column)
            sum += full.At(column, row, c);
        }
        out[y * stride + 3 * x + c] = std::uint8_t((sum + count / 2) / count);
      }
    }
  }
  return out;
}

std::string SizeText(Geometry size) {
  return std::to_string(size.width) + " x " + std::to_string(size.height);
}

// Failure messages point at the first differing byte rather than printing whole pictures.
::testing::AssertionResult SamePixels(const Bytes& actual, const Bytes& expected,
                                      std::size_t stride) {
  if (actual.size() != expected.size()) {
    return ::testing::AssertionFailure()
           << actual.size() << " bytes where " << expected.size() << " were expected";
  }
  for (std::size_t i = 0; i < actual.size(); ++i) {
    if (actual[i] != expected[i]) {
      return ::testing::AssertionFailure()
             << "row " << i / stride << " byte " << i % stride << ": " << int(actual[i])
             << " where " << int(expected[i]) << " was expected";
    }
  }
  return ::testing::AssertionSuccess();
}

const std::atomic<bool> kGoOn{false};

// ---------------------------------------------------------------------------------------------

struct FitCase {
  const char* name;
  Geometry picture, area, shown;
};

class Fitted : public ::testing::TestWithParam<FitCase> {};

TEST_P(Fitted, KeepsProportionsWithinTheArea) {
  const FitCase& c = GetParam();
  const Geometry shown = FittedSize(c.picture, c.area);
  EXPECT_EQ(SizeText(shown), SizeText(c.shown))
      << SizeText(c.picture) << " in " << SizeText(c.area);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, Fitted,
    ::testing::Values(
        FitCase{"FitsOwnSize", {7, 5}, {10, 8}, {7, 5}},
        FitCase{"FitsExactly", {10, 8}, {10, 8}, {10, 8}},
        FitCase{"Wide", {200, 50}, {100, 100}, {100, 25}},
        FitCase{"Tall", {50, 200}, {100, 100}, {25, 100}},
        FitCase{"BothOverWidthBound", {400, 300}, {100, 100}, {100, 75}},
        FitCase{"BothOverHeightBound", {300, 400}, {100, 100}, {75, 100}},
        FitCase{"SameProportions", {200, 100}, {100, 50}, {100, 50}},
        FitCase{"HeightRoundedDown", {6, 5}, {4, 10}, {4, 3}},        // 3.33
        FitCase{"HeightHalfRoundedUp", {4, 3}, {2, 10}, {2, 2}},      // 1.5
        FitCase{"WidthRoundedUp", {4, 3}, {10, 2}, {3, 2}},           // 2.67
        FitCase{"DialogArea", {6000, 4000}, {721, 279}, {419, 279}},  // 418.5
        FitCase{"NoOverflow", {2000000000, 1000000000}, {721, 279}, {558, 279}},
        FitCase{"ThinLineKeepsOneRow", {1000, 1}, {10, 10}, {10, 1}},
        FitCase{"ThinColumnKeepsOneColumn", {1, 1000}, {10, 10}, {1, 10}},
        FitCase{"NoWidth", {0, 5}, {10, 10}, {0, 0}},
        FitCase{"NoHeight", {5, 0}, {10, 10}, {0, 0}},
        FitCase{"NoPixels", {0, 0}, {10, 10}, {0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------

struct LayersCase {
  const char* name;
  std::vector<Layer> layers;
};

const LayersCase kLayerSets[] = {
    {"Rgb24Alone", {{Kind::Rgb24}}},
    {"PaletteAlphaRgb", {{Kind::Palette8}, {Kind::Alpha32, 30, true}, {Kind::Rgb24, 100}}},
    {"TopDownRleAlpha", {{Kind::TopDown24, 30, true}, {Kind::Rle8}, {Kind::Alpha32}}},
    {"AlphaLowestGrayed", {{Kind::Alpha32, 0, true}, {Kind::Palette8, 30}, {Kind::TopDown24}}},
    {"RleLowestUnderRgb", {{Kind::Rle8, 30}, {Kind::Rgb24, 0, true}, {Kind::Palette8, 100, true}}},
    {"PhotosOverRgb", {{Kind::Rgb24}, {Kind::JpegTurned, 30}, {Kind::PngAlpha, 0, true}}},
    {"GifLowestUnderPng", {{Kind::Gif, 0, true}, {Kind::PngAlpha, 50}}},
};

class SampledWhole : public ::testing::TestWithParam<LayersCase> {
 protected:
  TempDir dir;
};

// A picture that fits the area is shown as the run writes it, byte for byte.
TEST_P(SampledWhole, EqualsTheRunsRows) {
  for (const Geometry size : {Geometry{7, 5}, Geometry{12, 9}, Geometry{1, 1}}) {
    SCOPED_TRACE(SizeText(size));
    const std::vector<LayerSource> layers = WriteLayers(dir, GetParam().layers, size);
    const StoredRows full = RunResult(dir, size, layers);
    PreviewComposer composer({20, 16}, Native());
    PreviewPicture picture;
    const Outcome outcome = composer.ComposeSampled(layers, picture, kGoOn);
    ASSERT_TRUE(outcome.status.ok()) << int(outcome.status.fault);
    EXPECT_EQ(SizeText(picture.size), SizeText(size));
    EXPECT_TRUE(SamePixels(picture.pixels, full.bytes, full.stride));
  }
}

INSTANTIATE_TEST_SUITE_P(Layers, SampledWhole, ::testing::ValuesIn(kLayerSets),
                         [](const auto& info) { return std::string(info.param.name); });

// Pictures larger than their area, with the size they are shown at.
const FitCase kScaledDown[] = {
    {"Wide", {53, 37}, {10, 8}, {10, 7}},
    {"Tall", {20, 61}, {16, 12}, {4, 12}},
    {"SquareArea", {97, 71}, {30, 30}, {30, 22}},
    // More samples than pixels: columns and rows are sampled twice.
    {"FewerPixelsThanSamples", {150, 12}, {100, 100}, {100, 8}},
};

class Scaled : public ::testing::TestWithParam<std::tuple<LayersCase, FitCase>> {
 protected:
  TempDir dir;
};

std::string ScaledName(const ::testing::TestParamInfo<std::tuple<LayersCase, FitCase>>& info) {
  return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
}

// From samples: the run's result sampled at the documented points, two by two averaged.
TEST_P(Scaled, SampledEqualsTheRunsResultSampled) {
  const auto& [set, fit] = GetParam();
  const std::vector<LayerSource> layers = WriteLayers(dir, set.layers, fit.picture);
  const StoredRows full = RunResult(dir, fit.picture, layers);
  PreviewComposer composer(fit.area, Native());
  PreviewPicture picture;
  const Outcome outcome = composer.ComposeSampled(layers, picture, kGoOn);
  ASSERT_TRUE(outcome.status.ok()) << int(outcome.status.fault);
  ASSERT_EQ(SizeText(picture.size), SizeText(fit.shown));
  EXPECT_TRUE(SamePixels(picture.pixels, SampledMeans(full, fit.shown),
                         Stride(3 * std::size_t(fit.shown.width))));
}

// From every pixel: what FitPicture makes of the run's result file, and both the plain mean of
// the boxes under each shown pixel.
TEST_P(Scaled, FullEqualsTheBoxMeansOfTheRunsResult) {
  const auto& [set, fit] = GetParam();
  const std::vector<LayerSource> layers = WriteLayers(dir, set.layers, fit.picture);
  const StoredRows full = RunResult(dir, fit.picture, layers);
  const Bytes expected = BoxMeans(full, fit.shown);
  const std::size_t stride = Stride(3 * std::size_t(fit.shown.width));

  PreviewComposer composer(fit.area, Native());
  PreviewPicture picture;
  const Outcome outcome = composer.ComposeFull(layers, picture, kGoOn);
  ASSERT_TRUE(outcome.status.ok()) << int(outcome.status.fault);
  ASSERT_EQ(SizeText(picture.size), SizeText(fit.shown));
  EXPECT_TRUE(SamePixels(picture.pixels, expected, stride)) << "ComposeFull";

  PreviewPicture fitted;
  ASSERT_TRUE(FitPicture(dir / "result.bmp", fit.area, Native(), fitted).ok());
  ASSERT_EQ(SizeText(fitted.size), SizeText(fit.shown));
  EXPECT_TRUE(SamePixels(fitted.pixels, expected, stride)) << "FitPicture";
}

INSTANTIATE_TEST_SUITE_P(Layers, Scaled,
                         ::testing::Combine(::testing::ValuesIn(kLayerSets),
                                            ::testing::ValuesIn(kScaledDown)),
                         ScaledName);

// A picture that fits comes through ComposeFull and FitPicture unchanged.
TEST(PreviewFull, PictureThatFitsIsShownAsItIs) {
  TempDir dir;
  const Geometry size{9, 4};
  const std::vector<LayerSource> layers =
      WriteLayers(dir, {{Kind::Palette8}, {Kind::Alpha32, 30}}, size);
  const StoredRows full = RunResult(dir, size, layers);
  PreviewComposer composer({9, 4}, Native());
  PreviewPicture picture;
  ASSERT_TRUE(composer.ComposeFull(layers, picture, kGoOn).status.ok());
  EXPECT_EQ(SizeText(picture.size), SizeText(size));
  EXPECT_TRUE(SamePixels(picture.pixels, full.bytes, full.stride));
  PreviewPicture fitted;
  ASSERT_TRUE(FitPicture(dir / "result.bmp", {9, 4}, Native(), fitted).ok());
  EXPECT_TRUE(SamePixels(fitted.pixels, full.bytes, full.stride));
}

// ---------------------------------------------------------------------------------------------

// One colour all over, as a 24-bit file; `extra` bytes after the rows change only its length.
Bytes Plain(Geometry size, Pixel colour, std::size_t extra = 0) {
  Bytes bytes = EncodeBmp(Picture(size.width, size.height, colour));
  bytes.resize(bytes.size() + extra, 0);
  return bytes;
}

// The colour of the bottom-left pixel of a preview.
Pixel FirstPixel(const PreviewPicture& picture) {
  if (picture.pixels.size() < 3) return {};
  return {picture.pixels[0], picture.pixels[1], picture.pixels[2]};
}

struct RewriteCase {
  const char* name;
  std::size_t extraBytes;            // the new file's length differs by this
  std::chrono::seconds timeShift;    // its modification time moves by this
  bool sampledAnew;
};

class Rewritten : public ::testing::TestWithParam<RewriteCase> {};

// A layer file is known by its length and modification time: a file that changed either is
// sampled anew, one that kept both is taken from the samples kept.
TEST_P(Rewritten, IsSampledAnewWhenItsStampChanges) {
  const RewriteCase& c = GetParam();
  TempDir dir;
  const std::string path = dir / "layer.bmp";
  for (const Geometry size : {Geometry{6, 4}, Geometry{60, 40}}) {  // shown whole; sampled
    SCOPED_TRACE(SizeText(size));
    const std::vector<LayerSource> layers{{path}};
    WriteBytes(path, Plain(size, kRed));
    const auto written = std::filesystem::last_write_time(path);
    PreviewComposer composer({30, 30}, Native());
    PreviewPicture picture;
    ASSERT_TRUE(composer.ComposeSampled(layers, picture, kGoOn).status.ok());
    ASSERT_EQ(FirstPixel(picture), kRed);

    WriteBytes(path, Plain(size, kBlue, c.extraBytes));
    std::filesystem::last_write_time(path, written + c.timeShift);
    ASSERT_TRUE(composer.ComposeSampled(layers, picture, kGoOn).status.ok());
    EXPECT_EQ(FirstPixel(picture), c.sampledAnew ? kBlue : kRed);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Stamps, Rewritten,
    ::testing::Values(RewriteCase{"OtherLength", 4, std::chrono::seconds(0), true},
                      RewriteCase{"OtherTime", 0, std::chrono::seconds(2), true},
                      RewriteCase{"SameLengthAndTime", 0, std::chrono::seconds(0), false}),
    [](const auto& info) { return std::string(info.param.name); });

// The samples kept follow the layers composed: they grow with each layer used and shrink when
// one leaves, and they depend on the area rather than on the layers' size.
TEST(PreviewCache, HoldsTheSamplesOfTheLayersInUse) {
  TempDir dir;
  const Geometry size{400, 300};
  const Geometry area{10, 10};  // shown at 10 x 8
  const std::vector<LayerSource> layers =
      WriteLayers(dir, {{Kind::Rgb24}, {Kind::Alpha32, 30}, {Kind::Palette8}}, size);
  PreviewComposer composer(area, Native());
  EXPECT_EQ(composer.CacheBytes(), 0u);
  PreviewPicture picture;
  const auto compose = [&](std::vector<LayerSource> used) {
    EXPECT_TRUE(composer.ComposeSampled(used, picture, kGoOn).status.ok());
    return composer.CacheBytes();
  };
  const std::size_t first = compose({layers[0]});
  const std::size_t second = compose({layers[1]});
  const std::size_t third = compose({layers[2]});
  EXPECT_GT(first, 0u);
  EXPECT_GT(second, 0u);
  EXPECT_GT(third, 0u);
  // At most 4 bytes (blue, green, red, alpha) for each of the 2 x 2 samples of a shown pixel.
  const std::size_t bound = 4 * 4 * 10 * 8;
  EXPECT_LE(first + second + third, 3 * bound);

  EXPECT_EQ(compose({layers[0], layers[1]}), first + second);
  EXPECT_EQ(compose({layers[0], layers[1], layers[2]}), first + second + third);
  EXPECT_EQ(compose({layers[2], layers[0]}), first + third);
  EXPECT_EQ(compose({layers[1]}), second);
}

// ---------------------------------------------------------------------------------------------

struct FaultCase {
  const char* name;
  std::size_t culprit;
  Fault fault;
  Refusal refusal;
};

// Writes the culprit layer of a case; the others are good 24-bit layers of 8 x 6.
std::string WriteCulprit(const TempDir& dir, const std::string& name) {
  const std::string path = dir / "culprit.bmp";
  const Geometry size{8, 6};
  if (name == "Missing") return dir / "nowhere.bmp";
  if (name == "Refused") {
    RawBmp raw{.width = size.width, .height = size.height, .compression = 4};  // BI_JPEG
    raw.pixels.assign(64, 0xD8);
    WriteBytes(path, AssembleBmp(raw));
  } else if (name == "OtherSize") {
    WriteBytes(path, Plain({8, 5}, kRed));
  } else if (name == "CutShort") {
    WriteBytes(path, EncodeBmp(Picture(size.width, size.height, kRed), {.cutBytes = 30}));
  } else if (name == "RleCutShort") {
    // Found only while the rows decode: the stream ends inside its top row.
    Bytes bytes = LayerBytes(Kind::Rle8, size.width, size.height, 1);
    bytes.erase(bytes.end() - 4, bytes.end());
    WriteBytes(path, bytes);
  }
  return path;
}

// Three layers of 8 x 6 at 30 %, the culprit named in its place.
std::vector<LayerSource> LayersWithCulprit(const TempDir& dir, const std::string& name,
                                           std::size_t culprit) {
  std::vector<LayerSource> layers;
  for (std::size_t i = 0; i < 3; ++i) {
    const std::string path = dir / ("good" + std::to_string(i) + ".bmp");
    WriteBytes(path, LayerBytes(Kind::Rgb24, 8, 6, int(i)));
    layers.push_back({path, 30});
  }
  layers[culprit].path = WriteCulprit(dir, name);
  return layers;
}

void ExpectFault(const Outcome& outcome, const PreviewPicture& picture,
                 const FaultCase& c, const std::string& culpritPath) {
  EXPECT_EQ(int(outcome.status.fault), int(c.fault));
  EXPECT_EQ(int(outcome.status.refusal), int(c.refusal));
  EXPECT_EQ(outcome.status.path, culpritPath);
  EXPECT_EQ(outcome.culprit, c.culprit);
  EXPECT_EQ(SizeText(picture.size), SizeText({}));
  EXPECT_TRUE(picture.pixels.empty());
}

// A picture of 8 x 6 shown whole, from 2 x 2 samples of every pixel (4 x 3), and from samples
// of rows 1 and 4 only (1 x 1).
const Geometry kFaultAreas[] = {{20, 20}, {4, 3}, {1, 1}};

class Faults : public ::testing::TestWithParam<FaultCase> {
 protected:
  TempDir dir;
};

TEST_P(Faults, SampledTellsTheCulpritAndShowsNothing) {
  const std::vector<LayerSource> layers =
      LayersWithCulprit(dir, GetParam().name, GetParam().culprit);
  for (const Geometry area : kFaultAreas) {
    SCOPED_TRACE(SizeText(area));
    PreviewComposer composer(area, Native());
    PreviewPicture picture{{1, 1}, Bytes(4, 9)};
    const Outcome outcome = composer.ComposeSampled(layers, picture, kGoOn);
    ExpectFault(outcome, picture, GetParam(), layers[GetParam().culprit].path);
  }
}

TEST_P(Faults, FullTellsTheCulpritAndShowsNothing) {
  const std::vector<LayerSource> layers =
      LayersWithCulprit(dir, GetParam().name, GetParam().culprit);
  PreviewComposer composer({4, 3}, Native());
  PreviewPicture picture{{1, 1}, Bytes(4, 9)};
  const Outcome outcome = composer.ComposeFull(layers, picture, kGoOn);
  ExpectFault(outcome, picture, GetParam(), layers[GetParam().culprit].path);
}

INSTANTIATE_TEST_SUITE_P(
    Layers, Faults,
    ::testing::Values(FaultCase{"Missing", 1, Fault::LayerNotFound, Refusal::None},
                      FaultCase{"Refused", 2, Fault::LayerUnsupported, Refusal::Jpeg},
                      FaultCase{"OtherSize", 1, Fault::SizesDiffer, Refusal::None},
                      FaultCase{"CutShort", 2, Fault::LayerDamaged, Refusal::None}),
    [](const auto& info) { return std::string(info.param.name); });

// A run-length stream that ends inside its top row: the run finds it only as it decodes.
const FaultCase kRleCut{"RleCutShort", 1, Fault::LayerDamaged, Refusal::None};

TEST(DecodingFaults, SampledTellsTheCulpritWhenEveryRowIsSampled) {
  TempDir dir;
  const std::vector<LayerSource> layers = LayersWithCulprit(dir, kRleCut.name, kRleCut.culprit);
  for (const Geometry area : {kFaultAreas[0], kFaultAreas[1]}) {
    SCOPED_TRACE(SizeText(area));
    PreviewComposer composer(area, Native());
    PreviewPicture picture;
    const Outcome outcome = composer.ComposeSampled(layers, picture, kGoOn);
    ExpectFault(outcome, picture, kRleCut, layers[kRleCut.culprit].path);
  }
}

TEST(DecodingFaults, FullTellsTheCulprit) {
  TempDir dir;
  const std::vector<LayerSource> layers = LayersWithCulprit(dir, kRleCut.name, kRleCut.culprit);
  PreviewComposer composer({4, 3}, Native());
  PreviewPicture picture;
  const Outcome outcome = composer.ComposeFull(layers, picture, kGoOn);
  ExpectFault(outcome, picture, kRleCut, layers[kRleCut.culprit].path);
}

// The top row is not sampled, yet the run would fail there: so does the preview.
TEST(DecodingFaults, SampledTellsDamageAboveItsTopSample) {
  TempDir dir;
  const std::vector<LayerSource> layers = LayersWithCulprit(dir, kRleCut.name, kRleCut.culprit);
  PreviewComposer composer(kFaultAreas[2], Native());
  PreviewPicture picture;
  const Outcome outcome = composer.ComposeSampled(layers, picture, kGoOn);
  ExpectFault(outcome, picture, kRleCut, layers[kRleCut.culprit].path);
}

}  // namespace
}  // namespace varnowel::test
