// Writes one picture into the output file: the headers, then the composed bands.
#include "compose_bands.h"

namespace varnowel {

namespace {

class FileSink final : public BandSink {
 public:
  FileSink(std::FILE* output, std::size_t stride) : output_(output), stride_(stride) {}
  bool Take(const std::uint8_t* bytes, std::size_t rows) override {
    return std::fwrite(bytes, 1, rows * stride_, output_) == rows * stride_;
  }

 private:
  std::FILE* output_;
  std::size_t stride_;
};

}  // namespace

Status BlendAndWriteImage(Geometry size, std::span<LayerStream> layers, std::FILE* output) {
  const auto header = bmp::MakeHeader(size.width, size.height);
  if (std::fwrite(header.data(), 1, header.size(), output) != header.size())
    return {Fault::OutputWriteFailed, {}};
  FileSink sink(output, std::size_t(bmp::RowStride(size.width)));
  return ComposeBands(size, layers, sink);
}

}  // namespace varnowel
