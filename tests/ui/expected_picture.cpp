// What a composition must give, worked out here independently of the engine.
#include "expected_picture.h"

#include <cstddef>
#include <cstdint>

namespace varnowel::uitest {

using test::Pixel;

namespace {

// One channel: the layer seen through its transparency, then weighed against the canvas by
// its alpha.
std::uint8_t Blend(int layer, int canvas, int transparency, int alpha) {
  const int seen = layer + (canvas - layer) * transparency / 100;
  return std::uint8_t((canvas * (255 - alpha) + seen * alpha + 127) / 255);
}

Pixel Gray(Pixel p) {
  const auto mean = std::uint8_t((p.blue + p.green + p.red) / 3);
  return {mean, mean, mean};
}

}  // namespace

test::Picture ExpectedComposition(const std::vector<LayerSetting>& layers) {
  const int width = layers.empty() ? 0 : layers.front().picture.width;
  const int height = layers.empty() ? 0 : layers.front().picture.height;
  test::Picture canvas(width, height, test::kWhite);
  for (const LayerSetting& layer : layers) {
    for (int row = 0; row < height; ++row) {
      for (int x = 0; x < width; ++x) {
        Pixel l = layer.picture.at(x, row);
        if (l == test::kWhite) continue;
        if (layer.grayscale) l = Gray(l);
        const int t = layer.transparency;
        const int a = layer.alpha.empty() ? 255 : layer.alpha[std::size_t(row) * width + x];
        Pixel& v = canvas.at(x, row);
        v = {Blend(l.blue, v.blue, t, a), Blend(l.green, v.green, t, a),
             Blend(l.red, v.red, t, a)};
      }
    }
  }
  return canvas;
}

test::Picture CornerPicture(int width, int height) {
  test::Picture picture(width, height, test::kWhite);
  picture.at(0, 0) = test::kRed;
  picture.at(width - 1, height - 1) = test::kBlue;
  picture.at(width / 2, 0) = {10, 200, 30};
  return picture;
}

test::Picture SpeckledPicture(int width, int height) {
  test::Picture picture(width, height, test::kWhite);
  for (int row = 0; row < height; ++row) {
    for (int x = (row % 2); x < width; x += 2) {
      picture.at(x, row) = {std::uint8_t(40 * x + 7), std::uint8_t(250 - 30 * row), 99};
    }
  }
  picture.at(width - 1, 0) = {255, 255, 254};
  return picture;
}

}  // namespace varnowel::uitest
