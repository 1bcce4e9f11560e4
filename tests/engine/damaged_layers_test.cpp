// Layers cut short or damaged, which a run reports as damaged (BMPs, and PNG, JPEG and GIF files
// whose codec finds them so), and run-length streams that stray past their picture, which it
// still composes, each stray pixel kept within bounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine_helpers.h"
#include "photo_fixture.h"
#include "test_host.h"
#include "varnowel/composite_job.h"
#include "varnowel/layers/layer_survey.h"
#include "varnowel/messages.h"
#ifdef _WIN32
#include "jpeg_fixtures.h"
#else
#include "jpeg_tools.h"
#endif

namespace varnowel::test {
namespace {

// The first `keep` bytes of `bytes`.
std::vector<std::uint8_t> Cut(std::vector<std::uint8_t> bytes, std::size_t keep) {
  bytes.resize(std::min(bytes.size(), keep));
  return bytes;
}

std::vector<std::uint8_t> CutLast(std::vector<std::uint8_t> bytes, std::size_t drop) {
  return Cut(bytes, bytes.size() - drop);
}

// Red, green and blue as a palette stores them: blue, green, red and a byte that is not used.
const std::vector<std::uint8_t> kColours = {0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0};
// Two 8-bit rows of 3 pixels and a fill byte; two 1-bit rows of 3 bits in 4 bytes.
const std::vector<std::uint8_t> kRows8 = {0, 1, 2, 0, 2, 1, 0, 0};
const std::vector<std::uint8_t> kRows1 = {0x40, 0, 0, 0, 0xA0, 0, 0, 0};

RawBmp Palette8(std::int32_t height = 2) {
  return {.width = 3, .height = height, .bitCount = 8, .coloursUsed = 3, .palette = kColours,
          .pixels = kRows8};
}

// A 3-wide run-length picture of the three colours coded by `stream`.
RawBmp RunLengths(int bitCount, std::vector<std::uint8_t> stream, std::int32_t height = 2) {
  return {.width = 3, .height = height, .bitCount = std::uint16_t(bitCount),
          .compression = bitCount == 8 ? 1u : 2u, .coloursUsed = 3, .palette = kColours,
          .pixels = stream};
}

std::vector<std::uint8_t> Rle8(std::vector<std::uint8_t> stream) {
  return AssembleBmp(RunLengths(8, stream));
}

// 50000 rows of 3 pixels, every row but the top one ended at once: more rows than a run
// decodes and writes at a time, so the stream ends after part of the picture is written.
std::vector<std::uint8_t> TallStreamWithoutItsTopRow() {
  std::vector<std::uint8_t> stream;
  for (int row = 0; row < 49999; ++row) stream.insert(stream.end(), {0, 0});
  return AssembleBmp(RunLengths(8, stream, 50000));
}

// ---- Photos ----

// A 5 x 4 RGB picture of 8 bits.
PngPicture SmallPng() {
  PngPicture png{.width = 5, .height = 4};
  for (int i = 0; i < 5 * 4 * 3; ++i) png.samples.push_back(std::uint16_t(i * 13 % 256));
  return png;
}

// SmallPng's chunks changed by `change`, each with its right CRC.
Bytes PngWith(const std::function<void(std::vector<PngChunk>&)>& change,
              PngPicture png = SmallPng()) {
  std::vector<PngChunk> chunks = PngChunks(png);
  change(chunks);
  return AssemblePng(chunks);
}

PngChunk& ChunkOf(std::vector<PngChunk>& chunks, const std::string& type) {
  return *std::find_if(chunks.begin(), chunks.end(),
                       [&](const PngChunk& chunk) { return chunk.type == type; });
}

// Where SmallPng's IDAT data starts: the signature, IHDR of 13 bytes, the IDAT's length and
// type.
constexpr std::size_t kIdatData = 8 + (12 + 13) + 8;

// SmallPng with the CRC of its IDAT chunk wrong.
Bytes PngWithWrongIdatCrc() {
  Bytes bytes = EncodePng(SmallPng());
  const std::size_t idatLength = PngChunks(SmallPng())[1].data.size();
  bytes[kIdatData + idatLength] ^= 0x01;
  return bytes;
}

Bytes Interlaced() {
  PngPicture png = SmallPng();
  png.interlaced = true;
  return EncodePng(png);
}

// A 32 x 32 baseline JPEG at 4:2:0 from cjpeg: made as the test runs, or by the build for the
// Windows build's tests, which cannot run cjpeg under Wine.
Bytes BaselineJpeg() {
#ifdef _WIN32
  return JpegFixture("Baseline32");
#else
  Picture picture(32, 32);
  for (std::size_t i = 0; i < picture.pixels.size(); ++i)
    picture.pixels[i] = {std::uint8_t(i * 7), std::uint8_t(i * 3), std::uint8_t(255 - i)};
  return MakeJpeg(picture, "-sample 2x2");
#endif
}

Bytes JpegCutInItsScan() {
  const Bytes jpeg = BaselineJpeg();
  return Cut(jpeg, jpeg.size() * 2 / 3);
}

// Bytes that belong to no marker, after the JFIF segment that follows SOI.
Bytes JpegWithGarbageBetweenMarkers() {
  Bytes jpeg = BaselineJpeg();
  const std::size_t afterApp0 = 4 + std::size_t(jpeg[4] << 8 | jpeg[5]);
  jpeg.insert(jpeg.begin() + std::ptrdiff_t(afterApp0), {'j', 'u', 'n', 'k'});
  return jpeg;
}

// The scan's data replaced by ones (0xFF 0x00 is a 0xFF data byte): no Huffman code is all ones.
Bytes JpegWithCorruptScan() {
  Bytes jpeg = BaselineJpeg();
  std::size_t scan = 2;
  while (scan + 4 < jpeg.size() && !(jpeg[scan] == 0xFF && jpeg[scan + 1] == 0xDA))
    scan += 2 + std::size_t(jpeg[scan + 2] << 8 | jpeg[scan + 3]);
  scan += 2 + std::size_t(jpeg[scan + 2] << 8 | jpeg[scan + 3]);
  for (std::size_t i = scan; i + 3 < jpeg.size(); i += 2) {
    jpeg[i] = 0xFF;
    jpeg[i + 1] = 0x00;
  }
  return jpeg;
}

GifPicture SmallGif() {
  GifPicture gif{.width = 6, .height = 5,
                 .globalPalette = {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255},
                 .frameWidth = 6, .frameHeight = 5, .indices = Bytes(30, 2)};
  for (std::size_t i = 0; i < gif.indices.size(); ++i) gif.indices[i] = std::uint8_t(i % 4);
  return gif;
}

// A layer file's bytes: given, or made when the test runs (by cjpeg).
struct LayerFile {
  LayerFile(std::vector<std::uint8_t> given) : bytes(std::move(given)) {}
  LayerFile(std::vector<std::uint8_t> (*maker)()) : make(maker) {}
  std::vector<std::uint8_t> Contents() const { return make ? make() : bytes; }

  std::vector<std::uint8_t> bytes;
  std::vector<std::uint8_t> (*make)() = nullptr;
};

// Where a photo's damage is found, when the Windows build (headers read by itself, pixels by
// the Windows Imaging Component) finds it otherwise than the POSIX codecs: by the survey, by
// the run as it decodes, or not at all, the file composing as its codec decodes it. As under
// Wine, whose decoders pass over chunk CRCs, stop reading a PNG at its last row and paint
// over what libjpeg warns of.
enum class OnWindows { AsElsewhere, BySurvey, ByRun, NotFound };

struct DamagedCase {
  const char* name;
  LayerFile file;
  bool foundBySurvey;  // the survey tells; else only decoding the rows does
  Geometry size{3, 2};
  OnWindows onWindows = OnWindows::AsElsewhere;
};

void PrintTo(const DamagedCase& c, std::ostream* out) { *out << c.name; }

const DamagedCase kDamagedCases[] = {
    // Uncompressed rows: the file ends before the last stored row does.
    {"RowsOneByteShort", EncodeBmp(Picture(3, 2, kRed), {.cutBytes = 1}), true},
    {"HeaderWithoutRows", EncodeBmp(Picture(3, 2, kRed), {.cutBytes = 24}), true},
    {"RowsAfterAGapCutShort", EncodeBmp(Picture(3, 2, kRed), {.gapBytes = 100, .cutBytes = 30}),
     true},
    {"TopDownRowsCutShort", EncodeBmp(Picture(3, 2, kRed), {.topDown = true, .cutBytes = 10}),
     true},
    {"PaletteRowsOneByteShort", CutLast(AssembleBmp(Palette8()), 1), true},
    {"TopDownPaletteRowsOneByteShort", CutLast(AssembleBmp(Palette8(-2)), 1), true},
    {"TopDownPaletteRowMissing", CutLast(AssembleBmp(Palette8(-2)), 4), true},
    {"OneBitRowMissing",
     CutLast(AssembleBmp({.width = 3, .height = 2, .bitCount = 1, .palette = {0, 0, 255, 0,
                                                                               255, 0, 0, 0},
                          .pixels = kRows1}),
             4),
     true},
    // 16 bits, 5-5-5: rows of 6 bytes and 2 fill bytes.
    {"MaskRowsOneByteShort",
     CutLast(AssembleBmp({.width = 3, .height = 2, .bitCount = 16,
                          .pixels = std::vector<std::uint8_t>(16, 0x11)}),
             1),
     true},
    {"TopDownAlphaRowMissing",
     CutLast(AssembleBmp({.infoSize = 124, .width = 3, .height = -2, .bitCount = 32,
                          .compression = 3, .masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000},
                          .pixels = std::vector<std::uint8_t>(24, 0x80)}),
             12),
     true},
    {"RowsStartPastTheEnd",
     AssembleBmp({.width = 3, .height = 2, .pixels = std::vector<std::uint8_t>(24, 0x11),
                  .pixelOffset = 54 + 24 + 1}),
     true},

    // Palettes: the file ends inside the entries the header counts.
    {"CutInThePalette", Cut(AssembleBmp(Palette8()), 54 + 6), true},
    // No count given: 2^8 entries, all of which lie before the rows, but the file holds two.
    {"CutInAPaletteOf256Colours",
     AssembleBmp({.width = 3, .height = 2, .bitCount = 8, .palette = Cut(kColours, 8),
                  .pixels = kRows8, .pixelOffset = 54 + 1024}),
     true},
    // OS/2 1.x: entries of 3 bytes after a 12-byte header; the second is cut.
    {"CutInAnOs2CorePalette",
     Cut(AssembleBmp({.infoSize = 12, .width = 3, .height = 2, .bitCount = 1,
                      .palette = {0, 0, 255, 255, 0, 0}, .pixels = kRows1}),
         14 + 12 + 4),
     true},

    // Masks: after a 40-byte header, or an alpha mask after a 52-byte one that holds the rest.
    {"CutInTheMasks",
     Cut(AssembleBmp({.width = 3, .height = 2, .bitCount = 16, .compression = 3,
                      .masks = {0x7C00, 0x03E0, 0x001F},
                      .pixels = std::vector<std::uint8_t>(16, 0x11)}),
         54 + 8),
     true},
    {"CutBeforeTheAlphaMask",
     Cut(AssembleBmp({.width = 3, .height = 2, .bitCount = 32, .compression = 6,
                      .masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000},
                      .pixels = std::vector<std::uint8_t>(24, 0x80)}),
         54 + 12),
     true},
    {"CutBeforeTheAlphaMaskAfterA52ByteHeader",
     Cut(AssembleBmp({.infoSize = 52, .width = 3, .height = 2, .bitCount = 32,
                      .compression = 6, .masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000},
                      .pixels = std::vector<std::uint8_t>(24, 0x80)}),
         14 + 52),
     true},

    // Run lengths: the stream ends before the picture does.
    {"StreamStartsPastTheEnd",
     AssembleBmp({.width = 3, .height = 2, .bitCount = 8, .compression = 1, .coloursUsed = 3,
                  .palette = kColours, .pixels = {3, 0, 0, 1}, .pixelOffset = 54 + 12 + 5}),
     true},
    {"EmptyStream", Rle8({}), false},
    {"StreamCutInARun", Rle8({3, 0, 0, 0, 3}), false},
    {"StreamCutInALiteral", Rle8({3, 0, 0, 0, 0, 3, 1, 0}), false},
    {"StreamCutInAnEscape", Rle8({3, 0, 0}), false},
    {"StreamCutInADelta", Rle8({3, 0, 0, 2, 1}), false},
    {"StreamWithoutItsTopRow", Rle8({3, 0, 0, 0}), false},
    // Every pixel is there, but neither an end of picture nor an end of line past the top.
    {"StreamWithoutAnEndCode", Rle8({3, 0, 0, 0, 3, 1}), false},
    // Three indices take two bytes; the second is missing.
    {"Rle4StreamCutInALiteral", AssembleBmp(RunLengths(4, {3, 0x01, 0, 0, 0, 3, 0x12})), false},
    {"TallStreamWithoutItsTopRow", TallStreamWithoutItsTopRow(), false, {3, 50000}},

    // PNG: a chunk's CRC or the zlib stream wrong, the file cut in its pixel data or without
    // its last chunk; IDAT missing, or a chunk longer than the file.
    {"PngWithWrongIdatCrc", PngWithWrongIdatCrc(), false, {5, 4}, OnWindows::NotFound},
    {"PngWithWrongChunkCrcBeforeIdat",
     [] {
       Bytes bytes = PngWith([](auto& chunks) {
         chunks.insert(chunks.begin() + 1, {"tEXt", {'a', 0, 'b'}});
       });
       bytes[8 + 25 + 8 + 3] ^= 0x01;  // after the signature, IHDR, tEXt's length, type, data
       return bytes;
     }(),
     true, {5, 4}, OnWindows::NotFound},
    {"PngWithABrokenStoredBlock",
     PngWith([](auto& chunks) { ChunkOf(chunks, "IDAT").data[5] ^= 0xFF; }), false, {5, 4}},
    {"PngWithAWrongAdler32",
     PngWith([](auto& chunks) { ChunkOf(chunks, "IDAT").data.back() ^= 0x01; }), false, {5, 4}},
    {"PngCutInsideIdat", Cut(EncodePng(SmallPng()), kIdatData + 20), false, {5, 4},
     OnWindows::BySurvey},
    {"InterlacedPngCutInsideIdat", Cut(Interlaced(), kIdatData + 30), false, {5, 4},
     OnWindows::BySurvey},
    {"PngWithoutIend", CutLast(EncodePng(SmallPng()), 12), false, {5, 4}, OnWindows::NotFound},
    {"PngWithoutIdat", PngWith([](auto& chunks) { chunks.erase(chunks.begin() + 1); }), true,
     {5, 4}},
    {"PngWithAChunkLongerThanTheFile",
     [] {
       Bytes bytes = PngWith([](auto& chunks) {
         chunks.insert(chunks.begin() + 1, {"tEXt", {'a', 0, 'b'}});
       });
       bytes[8 + 25 + 0] = 0x7F;  // the tEXt chunk's length: 2 GiB
       return bytes;
     }(),
     true, {5, 4}},

    // JPEG: cut short in its scan, codes that do not decode, bytes between markers.
    {"JpegCutInItsScan", JpegCutInItsScan, false, {32, 32}},
    {"JpegWithACorruptScan", JpegWithCorruptScan, false, {32, 32}, OnWindows::NotFound},
    {"JpegWithGarbageBetweenMarkers", JpegWithGarbageBetweenMarkers, true, {32, 32}},

    // GIF: cut in the pixel codes, or without a frame.
    {"GifCutInItsCodes", CutLast(EncodeGif(SmallGif()), 8), false, {6, 5}},
    {"GifWithoutAFrame", [] {
       Bytes bytes = Cut(EncodeGif(SmallGif()), 13 + 12);  // the headers and the palette
       bytes.push_back(0x3B);
       return bytes;
     }(),
     true, {6, 5}},
};

// The result of an earlier run, which a failed run leaves as it was.
std::vector<std::uint8_t> EarlierResult() { return EncodeBmp(Picture(2, 2, kRed)); }

// Whether this build finds the damage of `c` by the survey (true) or only by the run (false);
// nothing where it does not find it.
std::optional<bool> FoundBySurvey(const DamagedCase& c) {
#ifdef _WIN32
  switch (c.onWindows) {
    case OnWindows::BySurvey: return true;
    case OnWindows::ByRun: return false;
    case OnWindows::NotFound: return std::nullopt;
    case OnWindows::AsElsewhere: break;
  }
#endif
  return c.foundBySurvey;
}

class DamagedLayers : public ::testing::TestWithParam<DamagedCase> {};

// The damaged layer alone, which the run decodes straight into its canvas, and above two good
// layers, which it blends onto.
TEST_P(DamagedLayers, MessageAndEarlierResultKept) {
  const DamagedCase& c = GetParam();
  const std::optional<bool> foundBySurvey = FoundBySurvey(c);
  for (const int culprit : {0, 2}) {
    SCOPED_TRACE("layer " + std::to_string(culprit));
    TempDir dir;
    TestHost host;
    host.currentDirectory = dir.path().string();
    CompositeJob job{};
    for (int i = 0; i < culprit; ++i) {
      const std::string name = "good" + std::to_string(i) + ".bmp";
      EnableLayer(job, i, WriteLayer(dir, name, Picture(c.size.width, c.size.height, kBlue)));
    }
    WriteBytes(dir / "damaged.bmp", c.file.Contents());
    EnableLayer(job, culprit, dir / "damaged.bmp");
    const std::string result = dir / "fwrite.bmp";
    WriteBytes(result, EarlierResult());
    const auto namesBefore = NamesIn(dir.path());

    const JobSurvey survey = SurveyJob(job, Native());
    EXPECT_EQ(survey[culprit].fault, foundBySurvey.value_or(false) ? Fault::LayerDamaged
                                                                   : Fault::None);
    EXPECT_TRUE(survey[culprit].hasSize);
    EXPECT_EQ(survey[culprit].size.width, c.size.width);
    EXPECT_EQ(survey[culprit].size.height, c.size.height);
    const Status status = RunComposition(c.size.width, c.size.height, job, survey, {}, host);
    if (!foundBySurvey) {
      // Composed as the codec decodes it.
      EXPECT_EQ(status.fault, Fault::None);
      EXPECT_TRUE(host.messages.empty());
      EXPECT_EQ(DecodeBmp(ReadBytes(result)).width, c.size.width);
      continue;
    }

    EXPECT_EQ(status.fault, Fault::LayerDamaged);
    EXPECT_EQ(status.refusal, Refusal::None);
    EXPECT_EQ(status.path, dir / "damaged.bmp");
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, "%sの読み込みに失敗しました。");
    EXPECT_EQ(host.messages[0].caption, "File Error");
    EXPECT_EQ(FormatMessageText(host.messages[0]),
              dir / "damaged.bmp" + "の読み込みに失敗しました。");
    if (*foundBySurvey) {
      EXPECT_EQ(host.temporaryFilesCreated, 0) << "output begun before every layer was checked";
    }
    EXPECT_EQ(ReadBytes(result), EarlierResult());
    EXPECT_EQ(NamesIn(dir.path()), namesBefore);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedLayers, ::testing::ValuesIn(kDamagedCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Run-length streams that code pixels past the end of a row, move past the picture, go on after
// its end or index past the palette: each composes. A run or literal never spills into the next
// row; the palette's three colours are red, green and blue, and indices past them black.
struct StrayCase {
  const char* name;
  RawBmp layer;
  // The expected picture, bottom row first: R, G, B, K (black), and '.' where the stream
  // skips a pixel and the layer is see-through.
  std::vector<std::string> rows;
};

void PrintTo(const StrayCase& c, std::ostream* out) { *out << c.name; }

// A 4 x 3 picture coded in RLE8.
RawBmp Rle8Of4By3(std::vector<std::uint8_t> stream) {
  RawBmp raw = RunLengths(8, stream, 3);
  raw.width = 4;
  return raw;
}

const StrayCase kStrayCases[] = {
    // Six of red on a row of four, then one green more: both past the end, dropped.
    {"RunPastTheRowsEnd", Rle8Of4By3({6, 0, 1, 1, 0, 0, 2, 1, 0, 1}), {"RRRR", "GG..", "...."}},
    // Five indices, the last dropped, and the byte that pads the literal to two-byte units.
    {"LiteralPastTheRowsEnd", Rle8Of4By3({0, 5, 1, 1, 1, 1, 2, 0, 0, 0, 1, 2, 0, 1}),
     {"GGGG", "B...", "...."}},
    // Nine right and one up from (1, 0): past the row's end, so the green run is dropped.
    {"DeltaPastTheRowsEnd", Rle8Of4By3({1, 0, 0, 2, 9, 1, 1, 1, 0, 0, 1, 2, 0, 1}),
     {"R...", "....", "B..."}},
    // From (1, 0) one right and one up, a green; then two up, to just past the top row: the
    // picture ends there, and the blue run after it is not read.
    {"DeltaPastTheTop", Rle8Of4By3({1, 0, 0, 2, 1, 1, 1, 1, 0, 2, 0, 2, 2, 2}),
     {"R...", "..G.", "...."}},
    // The third end of line moves past the top: that ends the picture, with no end code.
    {"EndOfLinePastTheTop", Rle8Of4By3({4, 0, 0, 0, 4, 1, 0, 0, 4, 2, 0, 0}),
     {"RRRR", "GGGG", "BBBB"}},
    {"DataAfterTheEndOfPicture", Rle8Of4By3({2, 0, 0, 1, 4, 1, 0, 0, 4, 2}),
     {"RR..", "....", "...."}},
    // 7, 3 and 255 lie past the three colours.
    {"IndexPastThePalette", Rle8Of4By3({2, 7, 2, 1, 0, 0, 0, 3, 3, 2, 255, 0, 0, 1}),
     {"KKGG", "KBK.", "...."}},
    // RLE4 on a row of three: a run of five alternating green and blue; a literal of five,
    // 7 1 2 0 0, in three bytes and one of padding.
    {"Rle4RunAndLiteralPastTheRowsEnd",
     RunLengths(4, {5, 0x12, 0, 0, 0, 5, 0x71, 0x20, 0x00, 0, 0, 1}), {"GBG", "KGB"}},
};

constexpr Pixel kGreen{0, 255, 0};
constexpr Pixel kBlack{0, 0, 0};
constexpr Pixel kUnder{40, 80, 120};  // the layer below, where the stray layer is see-through

// The picture `rows` describe, '.' showing `seeThrough`.
Picture Expected(const std::vector<std::string>& rows, Pixel seeThrough) {
  Picture picture(std::int32_t(rows[0].size()), std::int32_t(rows.size()));
  for (std::int32_t y = 0; y < picture.height; ++y) {
    for (std::int32_t x = 0; x < picture.width; ++x) {
      switch (rows[std::size_t(y)][std::size_t(x)]) {
        case 'R': picture.at(x, y) = kRed; break;
        case 'G': picture.at(x, y) = kGreen; break;
        case 'B': picture.at(x, y) = kBlue; break;
        case 'K': picture.at(x, y) = kBlack; break;
        default: picture.at(x, y) = seeThrough; break;
      }
    }
  }
  return picture;
}

class StrayRunLengths : public ::testing::TestWithParam<StrayCase> {
 protected:
  // Composes the record's layers into fwrite.bmp in `dir`; expects success.
  Picture Compose(CompositeJob& job) {
    TestHost host;
    host.currentDirectory = dir.path().string();
    const RawBmp& layer = GetParam().layer;
    const Status status =
        RunComposition(layer.width, layer.height, job, SurveyJob(job, host), {}, host);
    EXPECT_EQ(status.fault, Fault::None);
    EXPECT_TRUE(host.messages.empty());
    return DecodeBmp(ReadBytes(dir / "fwrite.bmp"));
  }

  TempDir dir;
};

TEST_P(StrayRunLengths, ComposeWithinBounds) {
  const StrayCase& c = GetParam();
  const std::string stray = dir / "stray.bmp";
  WriteBytes(stray, AssembleBmp(c.layer));

  CompositeJob alone{};
  EnableLayer(alone, 0, stray);
  EXPECT_EQ(Compose(alone), Expected(c.rows, kWhite)) << "alone on the canvas";

  CompositeJob above{};
  EnableLayer(above, 0, WriteLayer(dir, "under.bmp",
                                   Picture(c.layer.width, c.layer.height, kUnder)));
  EnableLayer(above, 1, stray);
  EXPECT_EQ(Compose(above), Expected(c.rows, kUnder)) << "above another layer";
}

INSTANTIATE_TEST_SUITE_P(Cases, StrayRunLengths, ::testing::ValuesIn(kStrayCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace varnowel::test
