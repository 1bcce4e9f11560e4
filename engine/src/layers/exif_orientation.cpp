// Reading the EXIF orientation from a JPEG's markers, as browsers and Explorer show the picture.
#include "exif_orientation.h"

#include <cstring>
#include <vector>

#include "layer_file.h"

namespace varnowel {

namespace {

constexpr std::uint8_t kMarkerStart = 0xFF;
constexpr std::uint8_t kApp1 = 0xE1;
constexpr std::uint8_t kStartOfScan = 0xDA;
constexpr std::uint8_t kEndOfImage = 0xD9;
constexpr std::uint16_t kOrientationTag = 0x0112;
constexpr std::uint16_t kShortType = 3;
// Markers looked at before giving up: a camera's file has a handful before its frame.
constexpr int kMostMarkers = 64;

// A frame header (SOF0 to SOF15 less DHT, JPG and DAC): the picture's data begins.
bool StartsFrame(std::uint8_t marker) {
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// A marker without a length: RST0 to RST7, TEM.
bool StandsAlone(std::uint8_t marker) { return (marker >= 0xD0 && marker <= 0xD7) || marker == 1; }

// The TIFF structure after "Exif\0\0": its byte order, then the first directory's entries.
class TiffReader {
 public:
  explicit TiffReader(const std::vector<std::uint8_t>& bytes)
      : bytes_(bytes), little_(bytes.size() >= 2 && bytes[0] == 'I' && bytes[1] == 'I') {}

  Orientation Read() const {
    if (bytes_.size() < 8) return kAsStored;
    const bool big = bytes_[0] == 'M' && bytes_[1] == 'M';
    if ((!little_ && !big) || U16(2) != 42) return kAsStored;
    const std::uint64_t directory = U32(4);
    if (directory + 2 > bytes_.size()) return kAsStored;
    const unsigned entries = U16(std::size_t(directory));
    for (unsigned i = 0; i < entries; ++i) {
      const std::uint64_t entry = directory + 2 + 12 * std::uint64_t(i);
      if (entry + 12 > bytes_.size()) return kAsStored;
      const std::size_t at = std::size_t(entry);
      if (U16(at) != kOrientationTag) continue;
      if (U16(at + 2) != kShortType || U32(at + 4) != 1) return kAsStored;
      const unsigned value = U16(at + 8);
      return value >= 1 && value <= 8 ? Orientation(value) : kAsStored;
    }
    return kAsStored;
  }

 private:
  unsigned U16(std::size_t at) const {
    return little_ ? bytes_[at] | bytes_[at + 1] << 8 : bytes_[at] << 8 | bytes_[at + 1];
  }
  std::uint32_t U32(std::size_t at) const {
    const std::uint32_t low = U16(at), high = U16(at + 2);
    return little_ ? low | high << 16 : low << 16 | high;
  }

  const std::vector<std::uint8_t>& bytes_;
  const bool little_;  // Intel's byte order, "II"; else Motorola's, "MM"
};

}  // namespace

Orientation ReadExifOrientation(ReadableFile& file) {
  std::uint64_t at = 2;  // after SOI
  for (int markers = 0; markers < kMostMarkers; ++markers) {
    if (!file.Seek(at)) return kAsStored;
    std::uint8_t code[2];
    if (!ReadExactly(file, code, 2) || code[0] != kMarkerStart) return kAsStored;
    at += 2;
    // Fill bytes: any number of 0xFF before a marker's code.
    while (code[1] == kMarkerStart) {
      if (!ReadExactly(file, &code[1], 1)) return kAsStored;
      ++at;
    }
    const std::uint8_t marker = code[1];
    if (marker == kStartOfScan || marker == kEndOfImage || StartsFrame(marker)) return kAsStored;
    if (StandsAlone(marker)) continue;
    std::uint8_t lengthBytes[2];
    if (!ReadExactly(file, lengthBytes, 2)) return kAsStored;
    const unsigned length = unsigned(lengthBytes[0]) << 8 | lengthBytes[1];
    if (length < 2) return kAsStored;
    constexpr char kExif[] = {'E', 'x', 'i', 'f', 0, 0};
    if (marker == kApp1 && length >= 2 + sizeof kExif) {
      std::vector<std::uint8_t> segment(length - 2);
      if (!ReadExactly(file, segment.data(), segment.size())) return kAsStored;
      if (std::memcmp(segment.data(), kExif, sizeof kExif) == 0) {
        segment.erase(segment.begin(), segment.begin() + sizeof kExif);
        return TiffReader(segment).Read();
      }
    }
    at += length;
  }
  return kAsStored;
}

}  // namespace varnowel
