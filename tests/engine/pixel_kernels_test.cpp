// Every set of vector kernels the CPU runs against the one-pixel references: every input they
// can meet; and whole compositions, band by band, against the reference over the whole picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine_helpers.h"
#include "native_platform.h"
#include "varnowel/run/composition.h"
#include "varnowel/pixels/pixel_kernels.h"
#include "varnowel/pixels/pixel_ops.h"

namespace varnowel::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Each test below runs once for each set of kernels this CPU runs (SSE2, and AVX2 where the CPU
// has it).
class Kernels : public ::testing::TestWithParam<const PixelKernels*> {
 protected:
  const PixelKernels& kernels = *GetParam();
};

// Where two equally long buffers first differ, for the failure message; empty when equal.
std::string FirstDifference(const Bytes& fast, const Bytes& reference) {
  for (std::size_t i = 0; i < fast.size(); ++i) {
    if (fast[i] != reference[i])
      return "byte " + std::to_string(i) + " (pixel " + std::to_string(i / 3) + "): " +
             std::to_string(fast[i]) + ", reference " + std::to_string(reference[i]);
  }
  return {};
}

// Random bytes, with pure white pixels and bytes of 255 in non-white pixels common enough
// that every block mixes see-through and blended pixels in all its places.
Bytes RandomLayer(std::size_t pixels, std::mt19937& random) {
  Bytes bytes(3 * pixels);
  for (std::size_t i = 0; i < pixels; ++i) {
    const unsigned kind = random() % 4;
    for (std::size_t c = 0; c < 3; ++c) {
      if (kind == 0) bytes[3 * i + c] = 0xFF;
      else if (kind == 1) bytes[3 * i + c] = random() % 3 ? 0xFF : std::uint8_t(random());
      else bytes[3 * i + c] = std::uint8_t(random());
    }
  }
  return bytes;
}

Bytes RandomBytes(std::size_t count, std::mt19937& random) {
  Bytes bytes(count);
  for (auto& byte : bytes) byte = std::uint8_t(random());
  return bytes;
}

// Every (L, V) pair in every channel: pixel i holds pair i in blue, pair i + 21845 in green
// and pair i + 43690 in red (L the high byte of the pair, V the low), so no pixel is white
// and L = 255 is blended too.
TEST_P(Kernels, BlendEveryLayerAndCanvasByteAtEveryTransparency) {
  constexpr std::size_t kPairs = 65536;
  Bytes layer(3 * kPairs), canvas(3 * kPairs);
  for (std::size_t i = 0; i < kPairs; ++i) {
    for (std::size_t c = 0; c < 3; ++c) {
      const std::size_t pair = (i + c * 21845) % kPairs;
      layer[3 * i + c] = std::uint8_t(pair >> 8);
      canvas[3 * i + c] = std::uint8_t(pair);
    }
  }
  // -1 and 101 stand for the clamped values beyond the range.
  for (std::int32_t t = -1; t <= 101; ++t) {
    Bytes fast = canvas, reference = canvas;
    kernels.blendLayer(fast.data(), layer.data(), 256, 256, t);
    BlendLayerReference(reference.data(), layer.data(), 256, 256, t);
    ASSERT_EQ(FirstDifference(fast, reference), "") << "T=" << t;
  }
}

TEST_P(Kernels, BlendSeeThroughPixelsMixedIntoBlocks) {
  std::mt19937 random(1);
  constexpr std::size_t kPixels = 4096;
  const Bytes layer = RandomLayer(kPixels, random);
  const Bytes canvas = RandomBytes(3 * kPixels, random);
  for (std::int32_t t = 0; t <= 100; ++t) {
    Bytes fast = canvas, reference = canvas;
    kernels.blendLayer(fast.data(), layer.data(), 64, 64, t);
    BlendLayerReference(reference.data(), layer.data(), 64, 64, t);
    ASSERT_EQ(FirstDifference(fast, reference), "") << "T=" << t;
  }
}

// Every (L, V, a) triple: pixel 256q + a has alpha a and holds pair q in blue, q + 21845 in
// green and q + 43690 in red (L the high byte of the pair, V the low), so every alpha meets
// every pair in some channel, the alphas in a block all differ, and no pixel is white.
TEST_P(Kernels, BlendWithAlphaEveryLayerCanvasAndAlphaByte) {
  constexpr std::size_t kPairs = 65536;
  constexpr std::size_t kPerAlpha = 21846;  // 3 x 21846 >= 65536: every pair in one channel
  constexpr std::size_t kPixels = 256 * kPerAlpha;
  Bytes layer(3 * kPixels), canvas(3 * kPixels), alpha(kPixels);
  for (std::size_t q = 0; q < kPerAlpha; ++q) {
    for (std::size_t a = 0; a < 256; ++a) {
      const std::size_t pixel = 256 * q + a;
      alpha[pixel] = std::uint8_t(a);
      for (std::size_t c = 0; c < 3; ++c) {
        const std::size_t pair = (q + c * 21845) % kPairs;
        layer[3 * pixel + c] = std::uint8_t(pair >> 8);
        canvas[3 * pixel + c] = std::uint8_t(pair);
      }
    }
  }
  // -1 and 101 stand for the clamped values beyond the range.
  for (std::int32_t t : {-1, 0, 1, 2, 30, 33, 50, 67, 98, 99, 100, 101}) {
    Bytes fast = canvas, reference = canvas;
    kernels.blendLayerWithAlpha(fast.data(), layer.data(), alpha.data(), 256, kPerAlpha, t);
    BlendLayerWithAlphaReference(reference.data(), layer.data(), alpha.data(), 256, kPerAlpha, t);
    if (fast != reference) FAIL() << "T=" << t << ": " << FirstDifference(fast, reference);
  }
}

// Alpha bytes in runs of 32, the AVX2 blocks (and two SSE2 blocks) when a buffer starts at a
// run: all 0, all
// 255, all 0 or all 255 but one, or random with 0 and 255 common.
Bytes RandomAlpha(std::size_t pixels, std::mt19937& random) {
  Bytes alpha(pixels);
  for (std::size_t run = 0; run < pixels; run += 32) {
    const unsigned kind = random() % 5;
    const std::size_t odd = run + random() % 32;
    for (std::size_t i = run; i < std::min(run + 32, pixels); ++i) {
      const unsigned other = random() % 3;
      if (kind == 0) alpha[i] = i == odd ? std::uint8_t(random()) : 0;
      else if (kind == 1) alpha[i] = i == odd ? std::uint8_t(random()) : 255;
      else if (kind == 2) alpha[i] = 0;
      else if (kind == 3) alpha[i] = 255;
      else alpha[i] = other == 0 ? 0 : other == 1 ? 255 : std::uint8_t(random());
    }
  }
  return alpha;
}

// RandomLayer with every fifth run of 32 pixels all white.
Bytes RandomLayerWithWhiteRuns(std::size_t pixels, std::mt19937& random) {
  Bytes layer = RandomLayer(pixels, random);
  for (std::size_t i = 0; i < pixels; ++i)
    if ((i / 32) % 5 == 4) layer[3 * i] = layer[3 * i + 1] = layer[3 * i + 2] = 0xFF;
  return layer;
}

TEST_P(Kernels, BlendWithAlphaSeeThroughPixelsAndPlainAlphasMixedIntoBlocks) {
  std::mt19937 random(4);
  constexpr std::size_t kPixels = 4096;
  const Bytes layer = RandomLayerWithWhiteRuns(kPixels, random);
  const Bytes alpha = RandomAlpha(kPixels, random);
  const Bytes canvas = RandomBytes(3 * kPixels, random);
  for (std::int32_t t = 0; t <= 100; ++t) {
    Bytes fast = canvas, reference = canvas;
    kernels.blendLayerWithAlpha(fast.data(), layer.data(), alpha.data(), 64, 64, t);
    BlendLayerWithAlphaReference(reference.data(), layer.data(), alpha.data(), 64, 64, t);
    ASSERT_EQ(FirstDifference(fast, reference), "") << "T=" << t;
  }
}

// Every colour once, 65536 at a time, so every sum 0..765 meets every place in a block.
TEST_P(Kernels, GrayscaleEveryColour) {
  constexpr std::size_t kPixels = 65536;
  Bytes colours(3 * kPixels);
  for (std::size_t red = 0; red < 256; ++red) {
    for (std::size_t i = 0; i < kPixels; ++i) {
      colours[3 * i] = std::uint8_t(i);
      colours[3 * i + 1] = std::uint8_t(i >> 8);
      colours[3 * i + 2] = std::uint8_t(red + i);  // red runs through every place too
    }
    Bytes fast = colours, reference = colours;
    kernels.grayscaleLayer(fast.data(), 256, 256);
    GrayscaleLayerReference(reference.data(), 256, 256);
    ASSERT_EQ(FirstDifference(fast, reference), "") << "chunk " << red;
  }
}

// Buffers of every length up to a few blocks, at every alignment, with guard bytes around
// them: the vector parts and the pixels left over meet exactly, and nothing outside changes.
TEST_P(Kernels, EveryLengthAndAlignment) {
  std::mt19937 random(2);
  constexpr std::size_t kGuard = 64;
  for (std::size_t pixels = 0; pixels <= 140; ++pixels) {
    for (std::size_t offset = 0; offset < 16; ++offset) {
      const std::size_t bytes = 3 * pixels;
      const Bytes layer = RandomLayer(pixels + kGuard, random);
      const Bytes canvas = RandomBytes(bytes + 2 * kGuard, random);
      const std::string where = std::to_string(pixels) + " pixels at +" + std::to_string(offset);

      Bytes fastLayer = layer, referenceLayer = layer;
      kernels.grayscaleLayer(fastLayer.data() + offset, std::int32_t(pixels), 1);
      GrayscaleLayerReference(referenceLayer.data() + offset, std::int32_t(pixels), 1);
      ASSERT_EQ(FirstDifference(fastLayer, referenceLayer), "") << "gray, " << where;

      for (std::int32_t t : {0, 30, 99}) {
        Bytes fast = canvas, reference = canvas;
        kernels.blendLayer(fast.data() + kGuard, layer.data() + offset, std::int32_t(pixels), 1,
                           t);
        BlendLayerReference(reference.data() + kGuard, layer.data() + offset,
                            std::int32_t(pixels), 1, t);
        ASSERT_EQ(FirstDifference(fast, reference), "") << "blend at T=" << t << ", " << where;
      }
    }
  }
}

// As above for the blend through alpha. The layer and alpha buffers end where the pixels do,
// so a read beyond them shows under AddressSanitizer; the canvas has guard bytes on both sides.
TEST_P(Kernels, BlendWithAlphaEveryLengthAndAlignment) {
  std::mt19937 random(5);
  constexpr std::size_t kGuard = 64;
  for (std::size_t pixels = 0; pixels <= 140; ++pixels) {
    for (std::size_t offset = 0; offset < 16; ++offset) {
      const Bytes layerPixels = RandomLayerWithWhiteRuns(pixels, random);
      const Bytes alphaPixels = RandomAlpha(pixels, random);
      Bytes layer(offset), alpha(offset);
      layer.insert(layer.end(), layerPixels.begin(), layerPixels.end());
      alpha.insert(alpha.end(), alphaPixels.begin(), alphaPixels.end());
      const Bytes canvas = RandomBytes(3 * pixels + 2 * kGuard, random);
      const std::string where = std::to_string(pixels) + " pixels at +" + std::to_string(offset);
      for (std::int32_t t : {0, 30, 99}) {
        Bytes fast = canvas, reference = canvas;
        kernels.blendLayerWithAlpha(fast.data() + kGuard, layer.data() + offset,
                                    alpha.data() + offset, std::int32_t(pixels), 1, t);
        BlendLayerWithAlphaReference(reference.data() + kGuard, layer.data() + offset,
                                     alpha.data() + offset, std::int32_t(pixels), 1, t);
        ASSERT_EQ(FirstDifference(fast, reference), "") << "T=" << t << ", " << where;
      }
    }
  }
}

// The plain rules of the two decoding steps, for the tests below.
void SplitQuadsPlainly(const Bytes& quads, std::size_t at, std::size_t count, Bytes& pixels,
                       Bytes* alpha, std::size_t guard) {
  for (std::size_t x = 0; x < count; ++x) {
    for (std::size_t c = 0; c < 3; ++c) pixels[guard + 3 * x + c] = quads[at + 4 * x + c];
    if (alpha) (*alpha)[guard + x] = quads[at + 4 * x + 3];
  }
}

// Four-byte pixels split into three bytes and an alpha, with or without the alphas kept, at
// every length up to a few blocks and every alignment; nothing outside the pixels changes.
TEST_P(Kernels, SplitQuadsEveryLengthAndAlignment) {
  std::mt19937 random(6);
  constexpr std::size_t kGuard = 64;
  for (std::size_t count = 0; count <= 80; ++count) {
    for (std::size_t offset = 0; offset < 32; ++offset) {
      const Bytes quads = RandomBytes(offset + 4 * count, random);
      const Bytes pixelsBefore = RandomBytes(3 * count + 2 * kGuard, random);
      const Bytes alphaBefore = RandomBytes(count + 2 * kGuard, random);
      for (const bool withAlpha : {false, true}) {
        Bytes pixels = pixelsBefore, alpha = alphaBefore;
        Bytes expectedPixels = pixelsBefore, expectedAlpha = alphaBefore;
        kernels.splitQuads(quads.data() + offset, pixels.data() + kGuard,
                           withAlpha ? alpha.data() + kGuard : nullptr, count);
        SplitQuadsPlainly(quads, offset, count, expectedPixels,
                          withAlpha ? &expectedAlpha : nullptr, kGuard);
        const std::string where = std::to_string(count) + " at +" + std::to_string(offset);
        ASSERT_EQ(FirstDifference(pixels, expectedPixels), "") << where;
        ASSERT_EQ(FirstDifference(alpha, expectedAlpha), "") << where;
      }
    }
  }
}

// Palette indices through a table of 256 colours, every index in every place.
TEST_P(Kernels, ExpandIndicesEveryIndexLengthAndAlignment) {
  std::mt19937 random(7);
  constexpr std::size_t kGuard = 64;
  std::uint32_t colours[256];
  for (std::uint32_t& colour : colours) colour = random() & 0xFFFFFF;
  for (std::size_t count = 0; count <= 300; ++count) {
    const std::size_t offset = count % 32;
    Bytes indices(offset);
    for (std::size_t x = 0; x < count; ++x) indices.push_back(std::uint8_t(x * 7 + count));
    const Bytes before = RandomBytes(3 * count + 2 * kGuard, random);
    Bytes pixels = before, expected = before;
    kernels.expandIndices(indices.data() + offset, colours, pixels.data() + kGuard, count);
    for (std::size_t x = 0; x < count; ++x) {
      const std::uint32_t colour = colours[indices[offset + x]];
      for (std::size_t c = 0; c < 3; ++c)
        expected[kGuard + 3 * x + c] = std::uint8_t(colour >> (8 * c));
    }
    ASSERT_EQ(FirstDifference(pixels, expected), "") << count << " indices";
  }
}

INSTANTIATE_TEST_SUITE_P(Sets, Kernels, ::testing::ValuesIn(RunnableKernels()),
                         [](const auto& info) { return std::string(info.param->name); });

struct LayerSetting {
  std::int32_t transparency;
  bool grayscale;
};

struct CompositionCase {
  const char* name;
  std::int32_t width, height;
  std::vector<LayerSetting> layers;
};

void PrintTo(const CompositionCase& c, std::ostream* out) { *out << c.name; }

class Composition : public ::testing::TestWithParam<CompositionCase> {};

// The run reads the lowest opaque layer straight into the canvas, blends row by row where rows
// have fill bytes and whole bands where they have none: none of it may show in the result.
TEST_P(Composition, EqualsTheReferenceOverTheWholePicture) {
  const CompositionCase& c = GetParam();
  std::mt19937 random(3);
  TempDir dir;
  const std::size_t pixels = std::size_t(c.width) * std::size_t(c.height);
  Bytes expected(3 * pixels, 0xFF);
  std::vector<LayerSource> sources;
  for (std::size_t i = 0; i < c.layers.size(); ++i) {
    Bytes bytes = RandomLayer(pixels, random);
    Picture picture(c.width, c.height);
    for (std::size_t p = 0; p < pixels; ++p)
      picture.pixels[p] = {bytes[3 * p], bytes[3 * p + 1], bytes[3 * p + 2]};
    sources.push_back({WriteLayer(dir, "layer" + std::to_string(i) + ".bmp", picture),
                       c.layers[i].transparency, c.layers[i].grayscale});
    if (c.layers[i].grayscale) GrayscaleLayerReference(bytes.data(), c.width, c.height);
    BlendLayerReference(expected.data(), bytes.data(), c.width, c.height,
                        c.layers[i].transparency);
  }
  NativePlatform platform;
  ASSERT_TRUE(ComposeLayers({c.width, c.height}, sources, SurveyLayers(sources, Native()),
                            dir / "out.bmp", platform)
                  .status.ok());
  const Picture written = DecodeBmp(ReadBytes(dir / "out.bmp"));
  Bytes result;
  for (const Pixel& p : written.pixels) result.insert(result.end(), {p.blue, p.green, p.red});
  EXPECT_EQ(FirstDifference(result, expected), "");
}

INSTANTIATE_TEST_SUITE_P(
    Bands, Composition,
    ::testing::Values(
        // Rows of 3003 bytes and a fill byte, several bands.
        CompositionCase{
            "LowestOpaqueAndGrayWithFill", 1001, 700, {{0, true}, {30, true}, {50, false}}},
        // Rows without fill bytes, blended a band at a time; the lowest onto the white canvas.
        CompositionCase{
            "LowestHalfSeeThroughNoFill", 1000, 600, {{25, false}, {0, true}, {99, false}}},
        CompositionCase{"OneNarrowOpaqueGrayLayer", 17, 3, {{0, true}}},
        CompositionCase{"LowestInvisible", 5, 2, {{100, false}, {40, false}}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace varnowel::test
