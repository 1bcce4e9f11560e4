// Every text varnowel-compose prints: help, version, usage errors, failures, success,
// progress.
#include "texts.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

namespace varnowel::cli {

namespace {

constexpr std::string_view kProgram = "varnowel-compose";

constexpr std::string_view kHelp =
    "Usage: varnowel-compose [-o FILE] [[-t N] [-g] LAYER]...\n"
    "Lays picture layers onto a white canvas, the first LAYER lowest, and writes the\n"
    "result as a 24-bit BMP file. Pure white pixels of a layer are see-through, and\n"
    "a layer with alpha shows as much as its alpha says. Layers may be BMP, PNG, JPEG\n"
    "or GIF files, in any mix, told apart by their first bytes: BMPs of 1, 2, 4, 8,\n"
    "16, 24 or 32 bits per pixel, with palettes, bit masks, run lengths (RLE4, RLE8)\n"
    "or the top row first; PNGs of every kind; baseline and progressive JPEGs, gray\n"
    "or colour, upright as their EXIF orientation says; a GIF's first frame. All\n"
    "layers must have the same width and height.\n"
    "\n"
    "  -o, --output=FILE        write the result to FILE (default: fwrite.bmp in the\n"
    "                           current directory); at most once\n"
    "  -t, --transparency=N     transparency of the next LAYER in percent, an integer\n"
    "                           from 0 (opaque, the default) to 100 (invisible)\n"
    "  -g, --grayscale          turn the next LAYER to gray before laying it down\n"
    "      --                   end of options: every later word is a LAYER\n"
    "      --help               show this help and exit\n"
    "      --version            show the version and exit\n"
    "\n"
    "-t and -g apply to the one LAYER that follows them.\n"
    "\n"
    "On success, once the result is on the disk, prints \"wrote FILE\" and exits\n"
    "with status 0. Exit status 1: a layer or the output file could not be used\n"
    "(an existing output file is left as it was); 2: the command line is wrong.\n"
    "Stopped by SIGINT, SIGTERM or SIGHUP (on Windows by Ctrl+C, Ctrl+Break or a\n"
    "closed console), it removes its new file, leaves an existing output file as it\n"
    "was and ends by that signal (status 128 + its number in a shell; on Windows\n"
    "0xC000013A). When standard error is a terminal, a run that lasts longer than\n"
    "a second shows its progress there on one line.\n";

struct UsageFaultText {
  UsageFault fault;
  std::string_view text;  // {arg} stands for the word concerned
};

constexpr UsageFaultText kUsageFaultTexts[] = {
    {UsageFault::UnknownOption, "unknown option '{arg}'"},
    {UsageFault::MissingValue, "option '{arg}' needs a value"},
    {UsageFault::BadTransparency, "transparency '{arg}' is not an integer from 0 to 100"},
    {UsageFault::TransparencyTwice, "'{arg}': the transparency of one layer is given twice"},
    {UsageFault::OutputTwice, "'{arg}': the output file is given twice"},
    {UsageFault::EmptyFileName, "a file name is empty"},
    {UsageFault::OptionWithoutLayer, "'{arg}' has no LAYER after it"},
    {UsageFault::NoLayer, "no LAYER given"},
};

struct FaultText {
  Fault fault;
  // {file} the file concerned, {why} why it is not supported, {size} its size (or the
  // picture's); {first} and {firstSize} the layer it must match
  std::string_view text;
};

constexpr FaultText kFaultTexts[] = {
    {Fault::LayerNotFound, "{file}: cannot open the file"},
    {Fault::LayerUnsupported, "{file}: not supported: {why}"},
    {Fault::LayerDamaged, "{file}: the file is damaged or cut short"},
    {Fault::SizesDiffer, "layers differ in size: {first} is {firstSize}, {file} is {size}"},
    {Fault::TooLarge, "{file}: a picture of {size} pixels is too large to compose"},
    {Fault::OutputOpenFailed, "{file}: cannot create the output file"},
    {Fault::OutputWriteFailed, "{file}: cannot write the output file"},
};

struct RefusalText {
  Refusal refusal;
  std::string_view text;
};

constexpr RefusalText kRefusalTexts[] = {
    {Refusal::UnknownFormat, "not a BMP, PNG, JPEG or GIF file"},
    {Refusal::NoCodec, "a picture format this build has no decoder for"},
    {Refusal::JpegColours, "a CMYK, YCCK or other JPEG whose colours are not gray or RGB"},
    {Refusal::JpegCoding, "a JPEG coding that is not read (12 bits a sample, lossless)"},
    {Refusal::NotBmp, "a BMP file too short for its headers"},
    {Refusal::UnknownHeader, "a BMP header of a size no BMP writer uses"},
    {Refusal::Planes, "a BMP with a plane count other than 1"},
    {Refusal::BitCount, "a BMP of a bit count other than 1, 2, 4, 8, 16, 24 or 32"},
    {Refusal::Jpeg, "a BMP holding a JPEG picture"},
    {Refusal::Png, "a BMP holding a PNG picture"},
    {Refusal::Huffman, "a Huffman-coded OS/2 BMP"},
    {Refusal::Rle24, "an RLE24-coded OS/2 BMP"},
    {Refusal::TopDownRle, "a run-length coded BMP stored top row first"},
    {Refusal::Compression, "a BMP compression that does not fit its bit count"},
    {Refusal::Masks, "colour masks that are empty, overlap or are not one run of bits"},
    {Refusal::Inconsistent, "a BMP header that contradicts itself"},
};

std::string_view WhyText(Refusal refusal) {
  for (const RefusalText& entry : kRefusalTexts) {
    if (entry.refusal == refusal) return entry.text;
  }
  return "a kind of picture that is not read";
}

using Fields = std::initializer_list<std::pair<std::string_view, std::string_view>>;

// `pattern` with each {name} replaced by that field's value, in one pass, so a file name
// that itself holds braces is printed as it is.
std::string Fill(std::string_view pattern, Fields fields) {
  std::string text;
  for (std::size_t at = 0; at < pattern.size();) {
    const std::size_t open = pattern.find('{', at);
    const std::size_t close = pattern.find('}', open);
    if (close == std::string_view::npos) {
      text += pattern.substr(at);
      break;
    }
    text += pattern.substr(at, open - at);
    const std::string_view name = pattern.substr(open + 1, close - open - 1);
    for (const auto& [field, value] : fields) {
      if (field == name) text += value;
    }
    at = close + 1;
  }
  return text;
}

std::string SizeText(Geometry size) {
  return std::to_string(size.width) + " x " + std::to_string(size.height);
}

// Bytes in MB (10^6 bytes), one decimal.
std::string MegabyteText(std::uint64_t bytes) {
  const std::uint64_t tenths = (bytes + 50'000) / 100'000;
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}

std::string Line(std::string_view text) {
  return std::string(kProgram) + ": " + std::string(text) + "\n";
}

}  // namespace

std::string_view HelpText() { return kHelp; }

std::string VersionText() { return std::string(kProgram) + " " VARNOWEL_VERSION "\n"; }

std::string UsageErrorText(UsageFault fault, std::string_view argument) {
  std::string text;
  for (const UsageFaultText& entry : kUsageFaultTexts) {
    if (entry.fault == fault) text = Line(Fill(entry.text, {{"arg", argument}}));
  }
  return text + "Try '" + std::string(kProgram) + " --help'.\n";
}

std::string FailureText(const Outcome& outcome, std::span<const LayerSurvey> surveys) {
  const Status& status = outcome.status;
  // Sizes that differ name the layer the others must match: the first that has a size. A
  // picture too large names its file (the first layer) and the culprit's size, the picture's.
  const LayerSurvey none;
  const auto sized = std::find_if(surveys.begin(), surveys.end(),
                                  [](const LayerSurvey& survey) { return survey.hasSize; });
  const LayerSurvey& first = sized == surveys.end() ? none : *sized;
  const LayerSurvey& culprit = outcome.culprit < surveys.size() ? surveys[outcome.culprit] : none;
  for (const FaultText& entry : kFaultTexts) {
    if (entry.fault != status.fault) continue;
    return Line(Fill(entry.text, {{"file", status.path},
                                  {"why", WhyText(status.refusal)},
                                  {"size", SizeText(culprit.size)},
                                  {"first", first.path},
                                  {"firstSize", SizeText(first.size)}}));
  }
  return Line("failed");
}

std::string SuccessText(const std::string& outputPath) { return "wrote " + outputPath + "\n"; }

std::string ProgressText(std::uint64_t rowsDone, std::uint64_t rows, std::uint64_t written,
                         std::uint64_t total) {
  const std::uint64_t percent = rows == 0 ? 100 : rowsDone * 100 / rows;
  const std::string text = Fill("{percent} % done, {written} of {total} MB written",
                                {{"percent", std::to_string(percent)},
                                 {"written", MegabyteText(written)},
                                 {"total", MegabyteText(total)}});
  return std::string(kProgram) + ": " + text + (rowsDone < rows ? "" : ", waiting for the disk");
}

}  // namespace varnowel::cli
