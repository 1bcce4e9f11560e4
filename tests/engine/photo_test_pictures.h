// What the photo tests compose and expect, worked out by plain rules: PNGs made from samples
// that run through every value of their depth, each pixel as the rules decode it, a picture
// turned as an EXIF orientation says, and a layer composed alone onto the white canvas.
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine_helpers.h"
#include "photo_fixture.h"
#include "test_host.h"
#include "varnowel/run/composition.h"

namespace varnowel::test {

inline std::string SizeText(Geometry size) {
  return std::to_string(size.width) + " x " + std::to_string(size.height);
}

struct Rgba {
  std::uint8_t red = 0, green = 0, blue = 0, alpha = 255;
};

// A layer pixel laid alone onto the white canvas, opaque: pure white is see-through; else the
// canvas takes (255 x (255 - a) + L x a + 127) / 255 of each channel.
inline Pixel OverWhite(Rgba p) {
  if (p.red == 255 && p.green == 255 && p.blue == 255) return kWhite;
  auto mix = [&](std::uint8_t layer) {
    return std::uint8_t((255 * (255 - p.alpha) + layer * p.alpha + 127) / 255);
  };
  return {mix(p.blue), mix(p.green), mix(p.red)};
}

// The picture whose pixel (x, y), y counted from the top, is `pixel(x, y)`.
inline Picture FromTop(std::int32_t width, std::int32_t height,
                       const std::function<Pixel(int x, int y)>& pixel) {
  Picture picture(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) picture.at(x, height - 1 - y) = pixel(x, y);
  }
  return picture;
}

// Composes the layer files in `paths`, opaque, and returns the result.
inline Picture Composed(const TempDir& dir, const std::vector<LayerSource>& layers) {
  TestHost host;
  const std::vector<LayerSurvey> surveys = SurveyLayers(layers, host);
  const Outcome outcome =
      ComposeLayers(PictureSize(surveys), layers, surveys, dir / "result.bmp", host);
  EXPECT_TRUE(outcome.status.ok()) << int(outcome.status.fault);
  if (!outcome.status.ok()) return {};
  return DecodeBmp(ReadBytes(dir / "result.bmp"));
}

inline Picture ComposedAlone(const TempDir& dir, const Bytes& file) {
  WriteBytes(dir / "layer", file);
  return Composed(dir, {{dir / "layer"}});
}

// A sample of `depth` bits as 8: v x 255 / (2^n - 1), 16-bit samples rounded to nearest.
inline std::uint8_t Scale(std::uint16_t value, int depth) {
  if (depth == 16) return std::uint8_t(std::lround(value * 255.0 / 65535.0));
  return std::uint8_t(value * 255 / ((1 << depth) - 1));
}

inline std::uint16_t Big16(const Bytes& bytes, std::size_t at) {
  return std::uint16_t(bytes[at] << 8 | bytes[at + 1]);
}

// Pixel (x, y) of `png` by the rules: samples scaled, a palette's entries, tRNS as alpha of
// palette entries or as a key compared with the samples as stored.
inline Rgba PngPixel(const PngPicture& png, std::uint32_t x, std::uint32_t y) {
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
inline PngPicture MakePng(std::uint32_t width, std::uint32_t height,
                          std::uint8_t colourType, std::uint8_t depth, int entries = 0) {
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

// The picture shown for EXIF orientation `o` of `stored` (x, y counted from the top).
inline Picture Turned(const Picture& stored, int o) {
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

// The native platform, whose photo decoders call `onRow` before each row they give: to stop a
// run at a row, or to look at the disk while a photo decodes.
class RowWatchingPlatform final : public Platform {
 public:
  std::function<void()> onRow;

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
    return std::make_unique<Watched>(*this, Native().OpenPhoto(format, file));
  }
  std::unique_ptr<ScratchFile> CreateScratchFile() override {
    return Native().CreateScratchFile();
  }
  unsigned UsableProcessors() override { return Native().UsableProcessors(); }

 private:
  class Watched final : public PhotoDecoder {
   public:
    Watched(RowWatchingPlatform& owner, std::unique_ptr<PhotoDecoder> decoder)
        : owner_(owner), decoder_(std::move(decoder)) {}
    const PhotoHeader& Header() const override { return decoder_->Header(); }
    PhotoRow NextRow(std::uint8_t* bgra, RowPlace& place) override {
      if (owner_.onRow) owner_.onRow();
      return decoder_->NextRow(bgra, place);
    }

   private:
    RowWatchingPlatform& owner_;
    std::unique_ptr<PhotoDecoder> decoder_;
  };
};

}  // namespace varnowel::test
