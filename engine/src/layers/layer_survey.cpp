// The survey of one layer file: opened once, what it is told by its first bytes, its headers
// read and checked, kept open for the run.
#include "varnowel/layers/layer_survey.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "exif_orientation.h"
#include "layer_file.h"

namespace varnowel {

namespace {

struct Signature {
  std::vector<std::uint8_t> bytes;
  PhotoFormat format;
};

// The first bytes of each photo format: PNG's eight, a JPEG's SOI and the next marker's start,
// GIF's "GIF87a" or "GIF89a".
const Signature kPhotoSignatures[] = {
    {{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}, PhotoFormat::Png},
    {{0xFF, 0xD8, 0xFF}, PhotoFormat::Jpeg},
    {{'G', 'I', 'F', '8', '7', 'a'}, PhotoFormat::Gif},
    {{'G', 'I', 'F', '8', '9', 'a'}, PhotoFormat::Gif},
};

bool StartsWith(std::span<const std::uint8_t> head, const std::vector<std::uint8_t>& bytes) {
  return head.size() >= bytes.size() && std::equal(bytes.begin(), bytes.end(), head.begin());
}

std::optional<PhotoFormat> PhotoFormatOf(std::span<const std::uint8_t> head) {
  for (const Signature& signature : kPhotoSignatures) {
    if (StartsWith(head, signature.bytes)) return signature.format;
  }
  return std::nullopt;
}

void SurveyBmp(std::span<const std::uint8_t> head, std::unique_ptr<ReadableFile> file,
               LayerSurvey& survey) {
  const LayerHeader header = ReadBmpHeader(head, file->Length());
  survey.fault = header.fault;
  survey.refusal = header.refusal;
  survey.bitCount = header.bitCount;
  survey.hasSize = header.hasSize;
  if (header.hasSize) survey.size = {header.layout.width, header.layout.height};
  if (header.fault == Fault::None) {
    survey.file = std::make_shared<OpenLayer>(
        OpenLayer{survey.path, std::move(file), header.layout, nullptr, nullptr});
  }
}

// A photo's headers, read by the platform's codec; a JPEG's orientation read first, as the
// codec then reads the file alone.
void SurveyPhoto(PhotoFormat format, std::unique_ptr<ReadableFile> file, Platform& platform,
                 LayerSurvey& survey) {
  const Orientation orientation =
      format == PhotoFormat::Jpeg ? ReadExifOrientation(*file) : kAsStored;
  survey.fault = Fault::LayerDamaged;
  if (!file->Seek(0)) return;
  std::unique_ptr<PhotoDecoder> photo = platform.OpenPhoto(format, *file);
  if (!photo) {
    survey.fault = Fault::LayerUnsupported;
    survey.refusal = Refusal::NoCodec;
    return;
  }
  const PhotoHeader& header = photo->Header();
  survey.fault = header.fault;
  survey.refusal = header.refusal;
  survey.bitCount = header.bitCount;
  // A file found damaged after its size was read still has one, to be compared.
  survey.hasSize =
      header.fault == Fault::None || (header.size.width > 0 && header.size.height > 0);
  if (survey.hasSize) {
    survey.size = SwapsSides(orientation) ? Geometry{header.size.height, header.size.width}
                                          : header.size;
  }
  if (header.fault != Fault::None) return;
  LayerLayout layout;
  layout.width = survey.size.width;
  layout.height = survey.size.height;
  layout.bitCount = header.bitCount;
  layout.encoding = PixelEncoding::Photo;
  layout.photoAlpha = header.hasAlpha;
  layout.orientation = orientation;
  survey.file = std::make_shared<OpenLayer>(
      OpenLayer{survey.path, std::move(file), layout, std::move(photo), &platform});
}

}  // namespace

LayerSurvey SurveyLayer(const std::string& path, Platform& platform) {
  LayerSurvey survey;
  survey.path = path;
  survey.fault = Fault::LayerNotFound;
  std::unique_ptr<ReadableFile> file = platform.OpenForReading(path);
  if (!file) return survey;
  std::vector<std::uint8_t> head(kHeadBytes);
  head.resize(file->Read(head.data(), head.size()));

  if (StartsWith(head, {'B', 'M'})) {
    SurveyBmp(head, std::move(file), survey);
  } else if (const std::optional<PhotoFormat> format = PhotoFormatOf(head)) {
    SurveyPhoto(*format, std::move(file), platform, survey);
  } else {
    // The record keeps the bit count a BMP would store, whatever the file is.
    survey.bitCount = ReadBmpHeader(head, file->Length()).bitCount;
    survey.fault = Fault::LayerUnsupported;
    survey.refusal = Refusal::UnknownFormat;
  }
  return survey;
}

}  // namespace varnowel
