// PNG, JPEG and GIF layers: each kind decoded to the pixels a plain rule gives (JPEG: what the
// codec's own djpeg gives), turned as its EXIF orientation says, laid down with its alpha, and
// the scratch file of its rows gone after the run.
#include <gtest/gtest.h>
#include <dirent.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine_helpers.h"
#include "jpeg_tools.h"
#include "photo_fixture.h"
#include "test_host.h"
#include "varnowel/preview/preview.h"
#include "varnowel/run/composition.h"

namespace varnowel::test {
namespace {

std::string SizeText(Geometry size) {
  return std::to_string(size.width) + " x " + std::to_string(size.height);
}

// TMPDIR pointed at `folder` while it lives, where scratch files are made.
class ScratchFolderSet {
 public:
  explicit ScratchFolderSet(const std::string& folder) {
    if (const char* previous = std::getenv("TMPDIR")) previous_ = previous;
    setenv("TMPDIR", folder.c_str(), 1);
  }
  ~ScratchFolderSet() {
    if (previous_) {
      setenv("TMPDIR", previous_->c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
  }

 private:
  std::optional<std::string> previous_;
};

struct Rgba {
  std::uint8_t red = 0, green = 0, blue = 0, alpha = 255;
};

// A layer pixel laid alone onto the white canvas, opaque: pure white is see-through; else the
// canvas takes (255 x (255 - a) + L x a + 127) / 255 of each channel.
Pixel OverWhite(Rgba p) {
  if (p.red == 255 && p.green == 255 && p.blue == 255) return kWhite;
  auto mix = [&](std::uint8_t layer) {
    return std::uint8_t((255 * (255 - p.alpha) + layer * p.alpha + 127) / 255);
  };
  return {mix(p.blue), mix(p.green), mix(p.red)};
}

// The picture whose pixel (x, y), y counted from the top, is `pixel(x, y)`.
Picture FromTop(std::int32_t width, std::int32_t height,
                const std::function<Pixel(int x, int y)>& pixel) {
  Picture picture(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) picture.at(x, height - 1 - y) = pixel(x, y);
  }
  return picture;
}

// Composes the layer files in `paths`, opaque, and returns the result.
Picture Composed(const TempDir& dir, const std::vector<LayerSource>& layers) {
  TestHost host;
  const std::vector<LayerSurvey> surveys = SurveyLayers(layers, host);
  const Outcome outcome =
      ComposeLayers(PictureSize(surveys), layers, surveys, dir / "result.bmp", host);
  EXPECT_TRUE(outcome.status.ok()) << int(outcome.status.fault);
  if (!outcome.status.ok()) return {};
  return DecodeBmp(ReadBytes(dir / "result.bmp"));
}

Picture ComposedAlone(const TempDir& dir, const Bytes& file) {
  WriteBytes(dir / "layer", file);
  return Composed(dir, {{dir / "layer"}});
}

// ---- PNG ----

// A sample of `depth` bits as 8: v x 255 / (2^n - 1), 16-bit samples rounded to nearest.
std::uint8_t Scale(std::uint16_t value, int depth) {
  if (depth == 16) return std::uint8_t(std::lround(value * 255.0 / 65535.0));
  return std::uint8_t(value * 255 / ((1 << depth) - 1));
}

std::uint16_t Big16(const Bytes& bytes, std::size_t at) {
  return std::uint16_t(bytes[at] << 8 | bytes[at + 1]);
}

// Pixel (x, y) of `png` by the rules: samples scaled, a palette's entries, tRNS as alpha of
// palette entries or as a key compared with the samples as stored.
Rgba PngPixel(const PngPicture& png, std::uint32_t x, std::uint32_t y) {
  const int channels = PngChannels(png.colourType);
  const std::uint16_t* s = &png.samples[(std::size_t(y) * png.width + x) * channels];
  const int depth = png.bitDepth;
  const Bytes& key = png.transparency;
  Rgba p;
  switch (png.colourType) {
    case kGray:
      p.red = p.green = p.blue = Scale(s[0], depth);
      if (!key.empty() && Big16(key, 0) == s[0]) p.alpha = 0;
      break;
    case kRgb:
      p = {Scale(s[0], depth), Scale(s[1], depth), Scale(s[2], depth)};
      if (!key.empty() && Big16(key, 0) == s[0] && Big16(key, 2) == s[1] && Big16(key, 4) == s[2])
        p.alpha = 0;
      break;
    case kIndexed:
      p = {png.palette[3 * s[0]], png.palette[3 * s[0] + 1], png.palette[3 * s[0] + 2]};
      if (s[0] < key.size()) p.alpha = key[s[0]];
      break;
    case kGrayAlpha:
      p.red = p.green = p.blue = Scale(s[0], depth);
      p.alpha = Scale(s[1], depth);
      break;
    case kRgba:
      p = {Scale(s[0], depth), Scale(s[1], depth), Scale(s[2], depth), Scale(s[3], depth)};
      break;
  }
  return p;
}

// A picture of `width` x `height` whose samples run through the values of `depth` bits, every
// channel differently, with now and then the largest and the smallest value; palette indices
// stay below `entries`.
PngPicture MakePng(std::uint32_t width, std::uint32_t height, std::uint8_t colourType,
                   std::uint8_t depth, int entries = 0) {
  PngPicture png{.width = width, .height = height, .bitDepth = depth, .colourType = colourType};
  const int channels = PngChannels(colourType);
  const std::uint32_t top = (1u << depth) - 1;
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      for (int c = 0; c < channels; ++c) {
        std::uint32_t value = (x * 40503u + y * 9973u + std::uint32_t(c) * 30011u + 7) % (top + 1);
        if ((x + y + std::uint32_t(c)) % 7 == 0) value = top;
        if ((x + 2 * y + std::uint32_t(c)) % 11 == 0) value = 0;
        if (colourType == kIndexed) value %= std::uint32_t(entries);
        png.samples.push_back(std::uint16_t(value));
      }
    }
  }
  for (int i = 0; i < entries; ++i) {
    png.palette.insert(png.palette.end(), {std::uint8_t(i * 40 + 7), std::uint8_t(250 - i * 29),
                                           std::uint8_t(i * 11)});
  }
  return png;
}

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

// ---- JPEG ----

// Smooth ramps and sharp edges, every channel differently.
Picture JpegSource(std::int32_t width, std::int32_t height) {
  return FromTop(width, height, [](int x, int y) {
    if ((x / 4 + y / 4) % 5 == 0) return Pixel{20, 200, 90};
    return Pixel{std::uint8_t(x * 7 + y), std::uint8_t(255 - y * 5), std::uint8_t(x * y % 256)};
  });
}

struct JpegCase {
  const char* name;
  std::string options;
  Geometry size;
  bool gray = false;
};

void PrintTo(const JpegCase& c, std::ostream* out) { *out << c.name; }

const JpegCase kJpegCases[] = {
    {"Sampling444", "-sample 1x1", {16, 16}},
    {"Sampling422", "-sample 2x1", {37, 23}},
    {"Sampling420", "-sample 2x2", {33, 17}},
    {"Sampling440", "-sample 1x2", {20, 31}},
    {"Sampling411", "-sample 4x1", {45, 9}},
    {"Progressive420", "-progressive -sample 2x2", {41, 29}},
    {"ProgressiveGray", "-progressive", {19, 13}, true},
    {"RestartMarkers", "-restart 1B -sample 2x2", {50, 40}},
    {"OptimisedTables", "-optimize -quality 95", {23, 17}},
    {"Gray", "", {15, 7}, true},
    {"OnePixel", "", {1, 1}},
};

class JpegKinds : public ::testing::TestWithParam<JpegCase> {
 protected:
  TempDir dir;
};

TEST_P(JpegKinds, AsDjpegDecodesThem) {
  const JpegCase& c = GetParam();
  const Bytes jpeg = MakeJpeg(JpegSource(c.size.width, c.size.height), c.options, c.gray);
  ASSERT_FALSE(jpeg.empty());
  WriteBytes(dir / "layer.jpg", jpeg);
  const LayerSurvey survey = SurveyLayer(dir / "layer.jpg", Native());
  ASSERT_EQ(survey.fault, Fault::None);
  EXPECT_EQ(survey.bitCount, c.gray ? 8 : 24);
  EXPECT_EQ(SizeText(survey.size), SizeText(c.size));
  EXPECT_EQ(ComposedAlone(dir, jpeg), DjpegPicture(jpeg));
}

INSTANTIATE_TEST_SUITE_P(Cases, JpegKinds, ::testing::ValuesIn(kJpegCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The picture shown for EXIF orientation `o` of `stored` (x, y counted from the top).
Picture Turned(const Picture& stored, int o) {
  const int w = stored.width, h = stored.height;
  const bool sideways = o >= 5;
  auto at = [&](int x, int y) { return stored.at(x, h - 1 - y); };
  return FromTop(sideways ? h : w, sideways ? w : h, [&](int x, int y) {
    switch (o) {
      case 2: return at(w - 1 - x, y);
      case 3: return at(w - 1 - x, h - 1 - y);
      case 4: return at(x, h - 1 - y);
      case 5: return at(y, x);
      case 6: return at(y, h - 1 - x);
      case 7: return at(w - 1 - y, h - 1 - x);
      case 8: return at(w - 1 - y, x);
      default: return at(x, y);
    }
  });
}

struct TurnCase {
  const char* name;
  int orientation;
  Geometry stored;
  bool intelOrder = true;
};

void PrintTo(const TurnCase& c, std::ostream* out) { *out << c.name; }

const TurnCase kTurnCases[] = {
    {"AsStored", 1, {13, 7}},
    {"Mirrored", 2, {13, 7}},
    {"Rotated180", 3, {13, 7}, false},
    {"Flipped", 4, {13, 7}},
    {"Transposed", 5, {13, 7}},
    {"RotatedClockwise", 6, {13, 7}, false},
    {"Transversed", 7, {13, 7}},
    {"RotatedAnticlockwise", 8, {13, 7}},
    // Stored rows so wide that the turned picture is gathered in several blocks of columns.
    {"TransposedInBlocks", 5, {20000, 150}},
    {"RotatedClockwiseInBlocks", 6, {20000, 150}},
    {"TransversedInBlocks", 7, {20000, 150}, false},
    {"RotatedAnticlockwiseInBlocks", 8, {20000, 150}},
};

class Orientations : public ::testing::TestWithParam<TurnCase> {
 protected:
  TempDir dir;
};

TEST_P(Orientations, LaidDownUpright) {
  const TurnCase& c = GetParam();
  const Bytes plain = MakeJpeg(JpegSource(c.stored.width, c.stored.height), "-sample 2x2");
  ASSERT_FALSE(plain.empty());
  const Bytes jpeg = WithExifOrientation(plain, c.orientation, c.intelOrder);
  const Picture expected = Turned(DjpegPicture(plain), c.orientation);
  WriteBytes(dir / "layer.jpg", jpeg);
  const LayerSurvey survey = SurveyLayer(dir / "layer.jpg", Native());
  ASSERT_EQ(survey.fault, Fault::None);
  EXPECT_EQ(SizeText(survey.size), SizeText({expected.width, expected.height}));
  EXPECT_EQ(ComposedAlone(dir, jpeg), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, Orientations, ::testing::ValuesIn(kTurnCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Orientation, ValuesOutsideOneToEightLeaveThePictureAsStored) {
  TempDir dir;
  const Bytes plain = MakeJpeg(JpegSource(9, 4), "");
  ASSERT_FALSE(plain.empty());
  for (const int orientation : {0, 9, 300}) {
    SCOPED_TRACE(orientation);
    EXPECT_EQ(ComposedAlone(dir, WithExifOrientation(plain, orientation)), DjpegPicture(plain));
  }
}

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

// The files open in this process, to show that no scratch file outlives its run.
std::size_t OpenFiles() {
  std::size_t count = 0;
  DIR* fds = opendir("/proc/self/fd");
  while (fds && readdir(fds)) ++count;
  if (fds) closedir(fds);
  return count;
}

TEST(PhotoLayers, ScratchFilesAreGoneAfterEveryRun) {
  TempDir dir;
  TempDir scratch;
  const ScratchFolderSet scratchFolder(scratch.path().string());
  const Bytes png = EncodePng(MakePng(40, 30, kRgba, 8));
  WriteBytes(dir / "good.png", png);
  WriteBytes(dir / "cut.png", Bytes(png.begin(), png.end() - 40));
  const std::size_t before = OpenFiles();
  for (const char* name : {"good.png", "cut.png"}) {
    SCOPED_TRACE(name);
    TestHost host;
    const std::vector<LayerSource> layers = {{dir / name}};
    const std::vector<LayerSurvey> surveys = SurveyLayers(layers, host);
    const Outcome outcome =
        ComposeLayers(PictureSize(surveys), layers, surveys, dir / "result.bmp", host);
    EXPECT_EQ(outcome.status.fault,
              std::string(name) == "good.png" ? Fault::None : Fault::LayerDamaged);
    EXPECT_EQ(OpenFiles(), before);
    EXPECT_TRUE(NamesIn(scratch.path()).empty());
  }
}

// The native platform, whose photo decoders set `stop` once they have given `rowsBeforeStop`
// rows, and count the rows they give.
class StoppingPlatform final : public Platform {
 public:
  std::atomic<bool> stop{false};
  int rowsBeforeStop = 0;
  int rowsGiven = 0;

  std::optional<std::string> CurrentDirectory() override { return Native().CurrentDirectory(); }
  std::string PathIn(const std::string& folder, const std::string& name) override {
    return Native().PathIn(folder, name);
  }
  std::unique_ptr<ReadableFile> OpenForReading(const std::string& path) override {
    return Native().OpenForReading(path);
  }
  std::unique_ptr<WritableFile> CreateOutput(const std::string& target) override {
    return Native().CreateOutput(target);
  }
  std::unique_ptr<PhotoDecoder> OpenPhoto(PhotoFormat format, ReadableFile& file) override {
    return std::make_unique<Counted>(*this, Native().OpenPhoto(format, file));
  }
  std::unique_ptr<ScratchFile> CreateScratchFile() override {
    return Native().CreateScratchFile();
  }
  unsigned UsableProcessors() override { return Native().UsableProcessors(); }

 private:
  class Counted final : public PhotoDecoder {
   public:
    Counted(StoppingPlatform& owner, std::unique_ptr<PhotoDecoder> decoder)
        : owner_(owner), decoder_(std::move(decoder)) {}
    const PhotoHeader& Header() const override { return decoder_->Header(); }
    PhotoRow NextRow(std::uint8_t* bgra, RowPlace& place) override {
      if (++owner_.rowsGiven == owner_.rowsBeforeStop) owner_.stop = true;
      return decoder_->NextRow(bgra, place);
    }

   private:
    StoppingPlatform& owner_;
    std::unique_ptr<PhotoDecoder> decoder_;
  };
};

// A photo is decoded whole at the first band: a stop asked meanwhile ends it there, in a run
// and in a preview alike.
TEST(PhotoLayers, StopEndsTheDecodingOfAWholePhoto) {
  TempDir dir;
  WriteBytes(dir / "layer.png", EncodePng(MakePng(30, 200, kRgb, 8)));
  WriteBytes(dir / "out.bmp", {'o', 'l', 'd'});
  const std::vector<LayerSource> layers = {{dir / "layer.png"}};
  {
    StoppingPlatform platform;
    platform.rowsBeforeStop = 5;
    const std::vector<LayerSurvey> surveys = SurveyLayers(layers, platform);
    const Outcome outcome = ComposeLayers(PictureSize(surveys), layers, surveys, dir / "out.bmp",
                                          platform, {.stop = &platform.stop, .progress = {}});
    EXPECT_EQ(outcome.status.fault, Fault::Stopped);
    EXPECT_EQ(platform.rowsGiven, 5);
    EXPECT_EQ(ReadBytes(dir / "out.bmp"), Bytes({'o', 'l', 'd'}));
    EXPECT_EQ(NamesIn(dir.path()), (std::set<std::string>{"layer.png", "out.bmp"}));
  }
  {
    StoppingPlatform platform;
    platform.rowsBeforeStop = 5;
    PreviewComposer composer({10, 10}, platform);
    PreviewPicture picture;
    EXPECT_TRUE(composer.ComposeSampled(layers, picture, platform.stop).status.ok());
    EXPECT_EQ(platform.rowsGiven, 5);
    EXPECT_TRUE(picture.pixels.empty());
  }
}

TEST(PhotoLayers, ScratchFileThatCannotBeMadeIsToldAsSuch) {
  TempDir dir;
  const ScratchFolderSet scratchFolder(dir / "no-such-folder");
  WriteBytes(dir / "layer.png", EncodePng(MakePng(4, 3, kRgb, 8)));
  TestHost host;
  const std::vector<LayerSource> layers = {{dir / "layer.png"}};
  const std::vector<LayerSurvey> surveys = SurveyLayers(layers, host);
  const Outcome outcome =
      ComposeLayers(PictureSize(surveys), layers, surveys, dir / "result.bmp", host);
  EXPECT_EQ(outcome.status.fault, Fault::OutputOpenFailed);
  EXPECT_FALSE(std::filesystem::exists(dir / "result.bmp"));
}

}  // namespace
}  // namespace varnowel::test
