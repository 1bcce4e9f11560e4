// A JPEG's header: the markers after SOI, each skipped by its length, up to the frame (SOF).
#include "header_bytes.h"
#include "photo_headers.h"

namespace varnowel {

namespace {

constexpr std::uint8_t kSoi = 0xD8;
constexpr std::uint8_t kEoi = 0xD9;
constexpr std::uint8_t kSos = 0xDA;
constexpr std::uint8_t kTem = 0x01;

// SOF0 to SOF15 but DHT (0xC4), JPG (0xC8) and DAC (0xCC).
bool IsFrame(std::uint8_t marker) {
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// Lossless (SOF3, 7, 11, 15) and hierarchical (SOF5 to 7, 13 to 15) codings.
bool IsReadCoding(std::uint8_t marker) {
  const unsigned kind = marker & 0x03u, hierarchical = marker & 0x04u;
  return kind != 3 && hierarchical == 0;
}

// Markers without a length: TEM and the restart markers.
bool StandsAlone(std::uint8_t marker) {
  return marker == kTem || (marker >= 0xD0 && marker <= 0xD7);
}

}  // namespace

PhotoHeader ReadJpegHeader(ReadableFile& file) {
  PhotoHeader header;
  header.fault = Fault::LayerDamaged;
  HeaderBytes in(file);
  if (!in.Skip(2)) return header;  // SOI, which the survey has seen
  // Bytes where a marker must be are damage; the frame after them still gives the size, as
  // decoders skip such bytes.
  bool strayBytes = false;
  for (;;) {
    std::uint8_t marker = 0;
    if (!in.Byte(marker)) return header;
    // A marker is 0xFF, any number of fill bytes 0xFF, and its code.
    while (marker != 0xFF) {
      strayBytes = true;
      if (!in.Byte(marker)) return header;
    }
    while (marker == 0xFF) {
      if (!in.Byte(marker)) return header;
    }
    if (marker == kSoi || marker == kEoi || marker == kSos || marker == 0x00) return header;
    if (StandsAlone(marker)) continue;
    std::uint8_t length[2];
    if (!in.Read(length, 2) || Big16(length) < 2) return header;
    if (!IsFrame(marker)) {
      if (!in.Skip(Big16(length) - 2)) return header;
      continue;
    }
    // Sample precision, height, width, component count.
    std::uint8_t frame[6];
    if (Big16(length) < 2 + sizeof frame || !in.Read(frame, sizeof frame)) return header;
    const std::uint32_t height = Big16(frame + 1), width = Big16(frame + 3), components = frame[5];
    header.size = {std::int32_t(width), std::int32_t(height)};
    header.bitCount = std::int32_t(8 * components);
    // A height of 0 is given by a DNL marker after the first scan, which no decoder reads.
    if (strayBytes || width == 0 || height == 0 || components == 0) return header;
    if (!IsReadCoding(marker) || frame[0] != 8) {
      header.fault = Fault::LayerUnsupported;
      header.refusal = Refusal::JpegCoding;
    } else if (components != 1 && components != 3) {
      header.fault = Fault::LayerUnsupported;
      header.refusal = Refusal::JpegColours;
    } else {
      header.fault = Fault::None;
    }
    return header;
  }
}

}  // namespace varnowel
