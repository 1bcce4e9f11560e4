// Small BMP pictures made in the tests, and files and folders that clean up after themselves.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace varnowel::test {

struct Pixel {
  std::uint8_t blue = 0, green = 0, red = 0;
  bool operator==(const Pixel&) const = default;
};

inline constexpr Pixel kWhite{255, 255, 255};
inline constexpr Pixel kRed{0, 0, 255};
inline constexpr Pixel kBlue{255, 0, 0};

// A picture in stored row order: row 0 is the bottom row, as a bottom-up BMP stores it.
struct Picture {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<Pixel> pixels;  // width x height, row after row

  Picture() = default;
  Picture(std::int32_t w, std::int32_t h, Pixel fill = kWhite);
  Pixel& at(std::int32_t x, std::int32_t row) { return pixels[std::size_t(row) * width + x]; }
  Pixel at(std::int32_t x, std::int32_t row) const { return pixels[std::size_t(row) * width + x]; }
  bool operator==(const Picture&) const = default;
};

// How a layer file departs from the plain 54-byte-header 24-bit BMP.
struct BmpVariant {
  std::uint32_t infoSize = 40;     // 108 or 124 for the larger headers of common tools
  std::uint32_t gapBytes = 0;      // bytes between the headers and the rows (bfOffBits grows)
  std::uint16_t bitCount = 24;
  std::uint32_t compression = 0;
  bool topDown = false;            // store a negative height
  char signature[2] = {'B', 'M'};
  std::size_t cutBytes = 0;        // bytes dropped from the end of the file
};

std::vector<std::uint8_t> EncodeBmp(const Picture& picture, const BmpVariant& variant = {});

// A layer file put together field by field, for the kinds of BMP that EncodeBmp does not make:
// the test writes the palette, masks and pixel bytes exactly as the file stores them. Every
// field has a default, so that designated initializers may leave any out without a warning.
struct RawBmp {
  std::uint32_t infoSize = 40;  // 12 writes an OS/2 1.x header (16-bit sizes)
  std::int32_t width = 0;
  std::int32_t height = 0;  // negative for rows stored top row first
  std::uint16_t planes = 1;
  std::uint16_t bitCount = 24;
  std::uint32_t compression = 0;
  std::uint32_t coloursUsed = 0;
  // Red, green, blue (and alpha) masks: inside a header of 52 bytes or more, after a smaller
  // one, in that order.
  std::vector<std::uint32_t> masks{};
  std::vector<std::uint8_t> palette{};  // the entries' bytes as stored (3 or 4 a colour)
  std::vector<std::uint8_t> gap{};      // bytes after the palette that belong to nothing
  std::vector<std::uint8_t> pixels{};   // the pixel data as stored, rows and fill bytes included
  // bfOffBits; by default where the pixels follow the palette.
  std::optional<std::uint32_t> pixelOffset{};
};

std::vector<std::uint8_t> AssembleBmp(const RawBmp& raw);

// Decodes a plain 24-bit bottom-up BMP with rows from bfOffBits; fails the test otherwise.
Picture DecodeBmp(const std::vector<std::uint8_t>& bytes);

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path);
std::string ReadText(const std::filesystem::path& path);
void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

// The names of the entries of a folder, to show that a run left no stray file behind.
std::set<std::string> NamesIn(const std::filesystem::path& folder);

// A fresh folder under the system's temporary folder, or under `parent`, removed with everything
// in it.
class TempDir {
 public:
  TempDir();
  explicit TempDir(const std::filesystem::path& parent);
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

}  // namespace varnowel::test
