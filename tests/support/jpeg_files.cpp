// JPEG test files as bytes: the pictures djpeg writes, and an EXIF block put into a JPEG; and
// pictures compared within a few levels.
#include "jpeg_files.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>

namespace varnowel::test {

Picture DecodePnm(const Bytes& bytes) {
  std::size_t at = 0;
  auto token = [&] {
    while (at < bytes.size() && std::isspace(bytes[at])) ++at;
    std::string word;
    while (at < bytes.size() && !std::isspace(bytes[at])) word += char(bytes[at++]);
    return word;
  };
  const std::string magic = token();
  const int width = std::stoi(token()), height = std::stoi(token());
  token();  // the largest value, 255
  ++at;     // the one white-space byte before the samples
  const int channels = magic == "P6" ? 3 : 1;
  Picture picture(width, height);
  if (bytes.size() < at + std::size_t(width) * height * channels) {
    ADD_FAILURE() << "djpeg wrote too few samples";
    return picture;
  }
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::uint8_t* s = &bytes[at + (std::size_t(y) * width + x) * channels];
      const std::uint8_t red = s[0], green = s[channels > 1 ? 1 : 0], blue = s[channels - 1];
      picture.at(x, height - 1 - y) = {blue, green, red};
    }
  }
  return picture;
}

Bytes WithExifOrientation(const Bytes& jpeg, int orientation, bool intelOrder) {
  auto u16 = [&](Bytes& out, unsigned value) {
    const std::uint8_t high = std::uint8_t(value >> 8), low = std::uint8_t(value);
    out.insert(out.end(), intelOrder ? std::initializer_list<std::uint8_t>{low, high}
                                     : std::initializer_list<std::uint8_t>{high, low});
  };
  auto u32 = [&](Bytes& out, std::uint32_t value) {
    if (intelOrder) {
      u16(out, value & 0xFFFF);
      u16(out, value >> 16);
    } else {
      u16(out, value >> 16);
      u16(out, value & 0xFFFF);
    }
  };
  // "Exif\0\0", a TIFF header, and a first directory of two entries: a resolution unit before
  // the orientation, as cameras write more than one.
  Bytes tiff = {'E', 'x', 'i', 'f', 0, 0};
  tiff.insert(tiff.end(), intelOrder ? std::initializer_list<std::uint8_t>{'I', 'I'}
                                     : std::initializer_list<std::uint8_t>{'M', 'M'});
  u16(tiff, 42);
  u32(tiff, 8);
  u16(tiff, 2);
  u16(tiff, 0x0128);  // resolution unit: inches
  u16(tiff, 3);
  u32(tiff, 1);
  u16(tiff, 2);
  u16(tiff, 0);
  u16(tiff, 0x0112);  // orientation
  u16(tiff, 3);
  u32(tiff, 1);
  u16(tiff, unsigned(orientation));
  u16(tiff, 0);
  u32(tiff, 0);  // no next directory
  Bytes out = {jpeg[0], jpeg[1], 0xFF, 0xE1};
  const std::size_t length = tiff.size() + 2;
  out.push_back(std::uint8_t(length >> 8));
  out.push_back(std::uint8_t(length));
  out.insert(out.end(), tiff.begin(), tiff.end());
  out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
  return out;
}

testing::AssertionResult WithinLevels(const Picture& actual, const Picture& expected,
                                      int levels) {
  if (actual.width != expected.width || actual.height != expected.height) {
    return testing::AssertionFailure() << actual.width << " x " << actual.height << " where "
                                       << expected.width << " x " << expected.height;
  }
  for (std::int32_t row = 0; row < actual.height; ++row) {
    for (std::int32_t x = 0; x < actual.width; ++x) {
      const Pixel a = actual.at(x, row), e = expected.at(x, row);
      const int off = std::max({std::abs(a.blue - e.blue), std::abs(a.green - e.green),
                                std::abs(a.red - e.red)});
      if (off > levels) {
        return testing::AssertionFailure()
               << "pixel " << x << ", row " << row << " from the bottom is (" << int(a.blue)
               << ", " << int(a.green) << ", " << int(a.red) << "), expected (" << int(e.blue)
               << ", " << int(e.green) << ", " << int(e.red) << ")";
      }
    }
  }
  return testing::AssertionSuccess();
}

}  // namespace varnowel::test
