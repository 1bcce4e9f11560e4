// Small BMP pictures made in the tests, and files and folders that clean up after themselves.
#include "bmp_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>

namespace varnowel::test {

namespace {

// Little-endian, low byte first: 0x0118 is stored as 0x18, then 0x01.
void PutU16(std::vector<std::uint8_t>& out, std::size_t at, std::uint16_t value) {
  out[at] = std::uint8_t(value);
  out[at + 1] = std::uint8_t(value >> 8);
}

// Byte i holds bits 8i to 8i+7, so 54 is stored as 0x36, 0, 0, 0; the caller keeps at + 4 within
// out.
void PutU32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out[at + i] = std::uint8_t(value >> (8 * i));
}

std::uint32_t GetU32(const std::vector<std::uint8_t>& in, std::size_t at) {
  return std::uint32_t(in[at]) | std::uint32_t(in[at + 1]) << 8 | std::uint32_t(in[at + 2]) << 16 |
         std::uint32_t(in[at + 3]) << 24;
}

}  // namespace

// The count is multiplied in size_t so a large width times height cannot overflow int32.
Picture::Picture(std::int32_t w, std::int32_t h, Pixel fill)
    : width(w), height(h), pixels(std::size_t(w) * std::size_t(h), fill) {}

std::vector<std::uint8_t> EncodeBmp(const Picture& picture, const BmpVariant& variant) {
  // Each row is padded to a multiple of four bytes: width 5 gives 15 bytes of pixels and a stride
  // of 16.
  const std::size_t stride = (std::size_t(picture.width) * 3 + 3) / 4 * 4;
  // The 14-byte file header, the info header and the gap come before the pixels: infoSize 40 with
  // no gap gives 54.
  const std::size_t offBits = 14 + variant.infoSize + variant.gapBytes;
  std::vector<std::uint8_t> out(offBits + stride * std::size_t(picture.height), 0);
  out[0] = std::uint8_t(variant.signature[0]);
  out[1] = std::uint8_t(variant.signature[1]);
  PutU32(out, 2, std::uint32_t(out.size()));
  PutU32(out, 10, std::uint32_t(offBits));
  PutU32(out, 14, variant.infoSize);
  PutU32(out, 18, std::uint32_t(picture.width));
  // A top-down file is marked by a negative height, stored as its two's complement.
  PutU32(out, 22, std::uint32_t(variant.topDown ? -picture.height : picture.height));
  PutU16(out, 26, 1);
  PutU16(out, 28, variant.bitCount);
  PutU32(out, 30, variant.compression);
  // Bytes of the gap and of the larger headers' extra fields are not zero, so a reader that
  // starts at byte 54 regardless of bfOffBits reads visibly wrong pixels.
  for (std::size_t i = 54; i < offBits; ++i) out[i] = std::uint8_t(0x5A + i);
  for (std::int32_t row = 0; row < picture.height; ++row) {
    // Picture row 0 is the first row stored in a bottom-up file; a top-down file stores the rows
    // reversed, so with height 3 its file row 0 takes picture row 2.
    const std::int32_t source = variant.topDown ? picture.height - 1 - row : row;
    for (std::int32_t x = 0; x < picture.width; ++x) {
      const Pixel p = picture.at(x, source);
      const std::size_t at = offBits + std::size_t(row) * stride + std::size_t(x) * 3;
      // Each pixel is stored blue, green, red.
      out[at] = p.blue;
      out[at + 1] = p.green;
      out[at + 2] = p.red;
    }
  }
  // The min keeps a cut larger than the file from wrapping around; it leaves an empty vector
  // instead.
  out.resize(out.size() - std::min(variant.cutBytes, out.size()));
  return out;
}

std::vector<std::uint8_t> AssembleBmp(const RawBmp& raw) {
  // A 12-byte header holds width and height as 16-bit fields, so larger values are cut to their
  // low bits.
  const bool core = raw.infoSize == 12;
  // At least 18 bytes, so the infoSize field at byte 14 fits even when infoSize is smaller than 4.
  std::vector<std::uint8_t> out(std::max<std::size_t>(14 + raw.infoSize, 18), 0);
  out[0] = 'B';
  out[1] = 'M';
  PutU32(out, 14, raw.infoSize);
  if (core) {
    PutU16(out, 18, std::uint16_t(raw.width));
    PutU16(out, 20, std::uint16_t(raw.height));
    PutU16(out, 22, raw.planes);
    PutU16(out, 24, raw.bitCount);
  } else {
    // Fields that the header is too short for are left out.
    std::vector<std::uint8_t> fields(40, 0);
    PutU32(fields, 4, std::uint32_t(raw.width));
    PutU32(fields, 8, std::uint32_t(raw.height));
    PutU16(fields, 12, raw.planes);
    PutU16(fields, 14, raw.bitCount);
    PutU32(fields, 16, raw.compression);
    PutU32(fields, 32, raw.coloursUsed);
    // Copying starts at 4 because the first four header bytes already hold infoSize: infoSize 16
    // keeps only width, height, planes and bitCount.
    for (std::size_t i = 4; i < std::min<std::size_t>(raw.infoSize, 40); ++i)
      out[14 + i] = fields[i];
  }
  // Masks follow a 40-byte header at byte 54, growing the buffer when the header is shorter and
  // overwriting the later fields of a longer one.
  for (std::size_t i = 0; i < raw.masks.size(); ++i) {
    const std::size_t at = 14 + 40 + 4 * i;
    if (out.size() < at + 4) out.resize(at + 4);
    PutU32(out, at, raw.masks[i]);
  }
  out.insert(out.end(), raw.palette.begin(), raw.palette.end());
  out.insert(out.end(), raw.gap.begin(), raw.gap.end());
  // Without a given offset, the pixels start right after the palette and the gap.
  PutU32(out, 10, raw.pixelOffset.value_or(std::uint32_t(out.size())));
  out.insert(out.end(), raw.pixels.begin(), raw.pixels.end());
  // The file size is written last, once the pixels are in.
  PutU32(out, 2, std::uint32_t(out.size()));
  return out;
}

// Reads only uncompressed 24-bit bottom-up data; failed checks are recorded without stopping the
// test, and input too short gives an empty Picture.
Picture DecodeBmp(const std::vector<std::uint8_t>& bytes) {
  Picture picture;
  EXPECT_GE(bytes.size(), 54u);
  if (bytes.size() < 54) return picture;
  EXPECT_EQ(bytes[0], 'B');
  EXPECT_EQ(bytes[1], 'M');
  // Byte 28 is the bit count.
  EXPECT_EQ(bytes[28], 24);
  const std::uint32_t offBits = GetU32(bytes, 10);
  picture = Picture(std::int32_t(GetU32(bytes, 18)), std::int32_t(GetU32(bytes, 22)));
  const std::size_t stride = (std::size_t(picture.width) * 3 + 3) / 4 * 4;
  EXPECT_GE(bytes.size(), offBits + stride * std::size_t(picture.height));
  if (bytes.size() < offBits + stride * std::size_t(picture.height)) return Picture();
  for (std::int32_t row = 0; row < picture.height; ++row) {
    for (std::int32_t x = 0; x < picture.width; ++x) {
      const std::size_t at = offBits + std::size_t(row) * stride + std::size_t(x) * 3;
      picture.at(x, row) = {bytes[at], bytes[at + 1], bytes[at + 2]};
    }
  }
  return picture;
}

// A file that cannot be opened reads as no bytes.
std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  // In this void function the assertion ends only WriteBytes, not the calling test.
  ASSERT_TRUE(out.good()) << "cannot write " << path;
}

std::string ReadText(const std::filesystem::path& path) {
  const std::vector<std::uint8_t> bytes = ReadBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

std::set<std::string> NamesIn(const std::filesystem::path& folder) {
  std::set<std::string> names;
  // Only the folder's direct entries are listed, not those of its subfolders.
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.insert(entry.path().filename().string());
  return names;
}

TempDir::TempDir() : TempDir(std::filesystem::temp_directory_path()) {}

TempDir::TempDir(const std::filesystem::path& parent) {
  std::random_device random;
  for (;;) {
    path_ = parent / ("varnowel-test-" + std::to_string(random()));
    // create_directory gives false when the name is taken, so another random name is tried.
    if (std::filesystem::create_directory(path_)) break;
  }
}

TempDir::~TempDir() {
  std::error_code ignored;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace varnowel::test
