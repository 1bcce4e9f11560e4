// Writes one picture into the output file: the headers, then the composed bands.
#include "blend_and_write.h"

#include "compose_bands.h"

namespace varnowel {

namespace {

class FileSink final : public BandSink {
 public:
  FileSink(OutputFile& output, std::size_t stride) : output_(output), stride_(stride) {}
  bool Take(const std::uint8_t* bytes, std::size_t rows) override {
    return output_.Write(bytes, rows * stride_);
  }

 private:
  OutputFile& output_;
  std::size_t stride_;
};

}  // namespace

Outcome BlendAndWriteImage(Geometry size, std::span<const LayerStream> layers,
                           OutputFile& output, unsigned processors, const RunControl& control) {
  const auto header = bmp::MakeHeader(size.width, size.height);
  if (!output.Write(header.data(), header.size())) return {{Fault::OutputWriteFailed, {}}};
  FileSink sink(output, std::size_t(bmp::RowStride(size.width)));
  return ComposeBands(size, layers, sink, processors, control);
}

}  // namespace varnowel
