// What a composition of layer files must end with, worked out from the layers' surveys and the
// reference reading of their bytes: the fault it stops at, or the picture, pixel by pixel.
#include "expected_composition.h"

#include <algorithm>

#include "scratch_folder.h"
#include "varnowel/layers/bmp_layout.h"

namespace varnowel::fuzz {

namespace {

constexpr std::uint64_t kResultHeader = 54;

bool SameSize(const LayerSurvey& a, const LayerSurvey& b) {
  return a.size.width == b.size.width && a.size.height == b.size.height;
}

// Bytes of one row of the result: three a pixel, filled to a multiple of four.
std::uint64_t ResultStride(std::int32_t width) { return (3 * std::uint64_t(width) + 3) / 4 * 4; }

std::uint32_t U32At(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | std::uint32_t(bytes[at + 3]) << 24;
}

// The canvas byte `v` with the layer's byte `l` over it, at transparency `t` and alpha `a`.
int Blend(int v, int l, int t, int a) {
  const int p = l + (v - l) * t / 100;
  return (v * (255 - a) + p * a + 127) / 255;
}

void ExpectResultHeader(Geometry size, const std::vector<std::uint8_t>& result) {
  const std::uint64_t length =
      kResultHeader + ResultStride(size.width) * std::uint64_t(size.height);
  if (result.size() != length) Broken("the result is not a whole BMP file of the picture's size");
  const bool plain = result[0] == 'B' && result[1] == 'M' && U32At(result, 2) == length &&
                     U32At(result, 10) == kResultHeader && U32At(result, 14) == 40 &&
                     U32At(result, 18) == std::uint32_t(size.width) &&
                     U32At(result, 22) == std::uint32_t(size.height) &&
                     U32At(result, 26) == (1u | 24u << 16) && U32At(result, 30) == 0;
  const auto header = bmp::MakeHeader(size.width, size.height);
  if (!plain || !std::equal(header.begin(), header.end(), result.begin()))
    Broken("the result's header is not that of a 24-bit picture of its size");
}

}  // namespace

bool SameStatus(const Status& a, const Status& b) {
  return a.fault == b.fault && a.refusal == b.refusal && a.path == b.path;
}

ExpectedEnd ExpectedEndOf(std::span<const FuzzLayer> layers, EntryKind entry) {
  ExpectedEnd end;
  const bool record = entry == EntryKind::Record;
  const auto stop = [&](const Status& status, bool inGeometry = false) {
    end.statuses = {status};
    end.geometryRefuses = record && inGeometry;
    return end;
  };
  // Both entries stop first at any layer not supported, then at sizes that differ: the
  // record's geometry check as the general run.
  for (const FuzzLayer& layer : layers) {
    if (layer.survey.fault == Fault::LayerUnsupported) return stop(layer.survey.status(), true);
  }
  for (const FuzzLayer& layer : layers) {
    if (!SameSize(layer.survey, layers[0].survey))
      return stop({Fault::SizesDiffer, layer.source.path}, true);
  }
  end.size = layers[0].survey.size;
  for (const FuzzLayer& layer : layers) {
    if (layer.survey.fault == Fault::LayerDamaged) return stop(layer.survey.status());
  }
  const std::uint64_t length =
      kResultHeader + ResultStride(end.size.width) * std::uint64_t(end.size.height);
  if (length > 0xFFFFFFFFu) return stop({Fault::TooLarge, layers[0].source.path});

  // Run lengths are checked as they are decoded, band by band: a stream cut short stops the
  // run at whichever such layer is found first.
  for (const FuzzLayer& layer : layers) {
    if (layer.reference.streamCutShort.value_or(false))
      end.statuses.push_back({Fault::LayerDamaged, layer.source.path});
  }
  if (!end.statuses.empty()) return end;
  end.statuses.push_back({});
  // A picture without pixels: whether its streams are read at all is left open.
  for (const FuzzLayer& layer : layers) {
    if (layer.reference.runLengths && !layer.reference.streamCutShort)
      end.statuses.push_back({Fault::LayerDamaged, layer.source.path});
  }
  return end;
}

void ExpectComposedAsDescribed(std::span<const FuzzLayer> layers, Geometry size,
                               const std::vector<std::uint8_t>& result) {
  ExpectResultHeader(size, result);
  const std::uint64_t width = std::uint64_t(size.width), rows = std::uint64_t(size.height);
  const std::uint64_t stride = ResultStride(size.width);
  if (width == 0) return;  // no pixels, however many rows
  for (const FuzzLayer& layer : layers) {
    if (layer.reference.pixels.size() != width * rows)
      Broken("a layer was composed whose pixels the reference does not read");
  }
  for (std::uint64_t row = 0; row < rows; ++row) {
    const std::uint8_t* stored = result.data() + kResultHeader + row * stride;
    for (std::uint64_t x = 0; x < width; ++x) {
      int canvas[3] = {255, 255, 255};
      for (const FuzzLayer& layer : layers) {
        const RefPixel pixel = layer.reference.pixels[row * width + x];
        int colour[3] = {pixel.blue, pixel.green, pixel.red};
        if (layer.source.grayscale)
          colour[0] = colour[1] = colour[2] = (colour[0] + colour[1] + colour[2]) / 3;
        if (colour[0] == 255 && colour[1] == 255 && colour[2] == 255) continue;  // see-through
        const int t = std::clamp(layer.source.transparency, 0, 100);
        for (int c = 0; c < 3; ++c) canvas[c] = Blend(canvas[c], colour[c], t, pixel.alpha);
      }
      for (int c = 0; c < 3; ++c) {
        if (stored[3 * x + std::uint64_t(c)] != canvas[c])
          Broken("the result's pixels are not those of the layers composed");
      }
    }
    for (std::uint64_t fill = 3 * width; fill < stride; ++fill) {
      if (stored[fill] != 0) Broken("a fill byte of the result is not zero");
    }
  }
}

}  // namespace varnowel::fuzz
