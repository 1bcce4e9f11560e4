// Writes one picture into the output file: the headers, then the composed bands.
#include "blend_and_write.h"

#include "compose_bands.h"

namespace varnowel {

namespace {

// Bands taken bottom band first follow each other; bands taken top band first are each
// written at their place.
class FileSink final : public BandSink {
 public:
  FileSink(OutputFile& output, std::size_t stride, BandOrder order)
      : output_(output), stride_(stride), order_(order) {}
  bool Take(const std::uint8_t* bytes, std::size_t first, std::size_t rows) override {
    if (order_ == BandOrder::BottomUp) return output_.Write(bytes, rows * stride_);
    const std::uint64_t at = bmp::kHeaderSize + std::uint64_t(first) * stride_;
    return output_.WriteAt(at, bytes, rows * stride_);
  }

 private:
  OutputFile& output_;
  std::size_t stride_;
  BandOrder order_;
};

}  // namespace

Outcome BlendAndWriteImage(Geometry size, std::span<const LayerStream> layers,
                           OutputFile& output, unsigned processors, const RunControl& control) {
  const auto header = bmp::MakeHeader(size.width, size.height);
  if (!output.Write(header.data(), header.size())) return {{Fault::OutputWriteFailed, {}}};
  // Only a new file is written at places; a device or pipe takes the bands one after another.
  const BandOrder order = output.WritesAtPlaces() ? BestOrder(layers) : BandOrder::BottomUp;
  FileSink sink(output, std::size_t(bmp::RowStride(size.width)), order);
  return ComposeBands(size, layers, order, sink, processors, control);
}

}  // namespace varnowel
