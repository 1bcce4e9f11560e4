// The composition of a picture band by band, in two stages on two threads: one reads, decodes
// and grays the layers' rows of the next band while the other blends the band before onto the
// canvas and hands it on.
#include "compose_bands.h"

#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "bands.h"
#include "row_decoder.h"
#include "varnowel/pixel_ops.h"

namespace varnowel {

namespace {

// Bands in flight: one being decoded while the one before is blended.
constexpr std::size_t kSlots = 2;

using Buffer = std::unique_ptr<std::uint8_t[]>;

// Every byte of a buffer is written before it is read.
Buffer NewBuffer(std::size_t bytes) {
  return std::make_unique_for_overwrite<std::uint8_t[]>(bytes);
}

// One layer in the run: its decoder and how it is laid down.
struct RunLayer {
  std::unique_ptr<RowDecoder> decoder;
  const LayerStream* stream;
  bool hasAlpha;
};

// The buffers of one band in flight: the canvas, and the decoded rows of each layer that is
// blended onto it.
struct BandSlot {
  Buffer canvas;
  std::vector<Buffer> pixels;  // by blended layer
  std::vector<Buffer> alpha;   // by blended layer; null for a layer without alpha
  Status status;
};

class BandComposer {
 public:
  BandComposer(Geometry size, std::span<const LayerStream> layers) : bands_(size) {
    for (const LayerStream& layer : layers) {
      run_.push_back({MakeRowDecoder(*layer.layer, bands_.bandRows), &layer,
                      layer.layer->layout.HasAlpha()});
    }
    // The lowest layer laid down opaque onto the white canvas leaves exactly its own bytes,
    // white where it is see-through: its rows are decoded straight into the canvas.
    lowestIsCanvas_ =
        !run_.empty() && run_.front().stream->transparency <= 0 && !run_.front().hasAlpha;
    blended_ = std::span(run_).subspan(lowestIsCanvas_ ? 1 : 0);
    const std::size_t bandBytes = bands_.bandRows * bands_.stride;
    const std::size_t alphaBytes = bands_.bandRows * std::size_t(size.width);
    for (BandSlot& slot : slots_) {
      slot.canvas = NewBuffer(bandBytes);
      for (const RunLayer& layer : blended_) {
        slot.pixels.push_back(NewBuffer(bandBytes));
        slot.alpha.push_back(layer.hasAlpha ? NewBuffer(alphaBytes) : nullptr);
      }
    }
  }

  Status Run(BandSink& sink) {
    if (bands_.Count() > 1) {
      try {
        return RunInTwoStages(sink);
      } catch (const std::system_error&) {
        // No second thread to be had: the stages take turns on this one.
      }
    }
    for (std::size_t band = 0; band < bands_.Count(); ++band) {
      BandSlot& slot = slots_[0];
      slot.status = Decode(band, slot);
      if (!slot.status.ok()) return slot.status;
      if (!Blend(band, slot, sink)) return {Fault::OutputWriteFailed, {}};
    }
    return {};
  }

 private:
  Status RunInTwoStages(BandSink& sink) {
    std::mutex mutex;
    std::condition_variable changed;
    std::size_t decoded = 0;  // bands whose slot is ready to blend
    std::size_t blended = 0;  // bands handed on, whose slot is free again
    bool stop = false;
    const std::size_t count = bands_.Count();
    std::thread decoder([&] {
      for (std::size_t band = 0; band < count; ++band) {
        {
          std::unique_lock lock(mutex);
          changed.wait(lock, [&] { return stop || band - blended < kSlots; });
          if (stop) return;
        }
        BandSlot& slot = slots_[band % kSlots];
        slot.status = Decode(band, slot);
        {
          const std::lock_guard lock(mutex);
          decoded = band + 1;
        }
        changed.notify_all();
        if (!slot.status.ok()) return;
      }
    });
    Status result;
    for (std::size_t band = 0; band < count; ++band) {
      {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return decoded > band; });
      }
      BandSlot& slot = slots_[band % kSlots];
      if (!slot.status.ok()) {
        result = slot.status;
        break;
      }
      if (!Blend(band, slot, sink)) {
        result = {Fault::OutputWriteFailed, {}};
        break;
      }
      {
        const std::lock_guard lock(mutex);
        blended = band + 1;
      }
      changed.notify_all();
    }
    {
      const std::lock_guard lock(mutex);
      stop = true;
    }
    changed.notify_all();
    decoder.join();
    return result;
  }

  // The first stage: the band's canvas (the lowest layer's rows, or white) and the rows of
  // every other layer, decoded and grayed where asked.
  Status Decode(std::size_t band, BandSlot& slot) {
    const std::size_t first = bands_.First(band);
    const std::size_t rows = bands_.Rows(band);
    if (lowestIsCanvas_) {
      const RunLayer& lowest = run_.front();
      if (!lowest.decoder->DecodeRows(first, rows, {slot.canvas.get(), bands_.stride, nullptr}))
        return {Fault::LayerDamaged, lowest.stream->layer->path};
      if (lowest.stream->grayscale) Gray(band, slot.canvas.get());
    } else {
      bands_.ForEachStretch(band, [&](std::size_t row, std::int32_t height) {
        std::memset(slot.canvas.get() + row * bands_.stride, 0xFF,
                    bands_.rowBytes * std::size_t(height));
      });
    }
    bands_.ClearFill(band, slot.canvas.get());  // a layer file's fill bytes may hold anything
    for (std::size_t i = 0; i < blended_.size(); ++i) {
      const RunLayer& layer = blended_[i];
      if (!layer.decoder->DecodeRows(first, rows,
                                     {slot.pixels[i].get(), bands_.stride, slot.alpha[i].get()}))
        return {Fault::LayerDamaged, layer.stream->layer->path};
      if (layer.stream->grayscale) Gray(band, slot.pixels[i].get());
    }
    return {};
  }

  // The second stage: every other layer laid onto the canvas in order, and the band handed on.
  bool Blend(std::size_t band, BandSlot& slot, BandSink& sink) {
    const std::size_t width = std::size_t(bands_.width);
    for (std::size_t i = 0; i < blended_.size(); ++i) {
      const std::int32_t transparency = blended_[i].stream->transparency;
      bands_.ForEachStretch(band, [&](std::size_t row, std::int32_t height) {
        std::uint8_t* onto = slot.canvas.get() + row * bands_.stride;
        const std::uint8_t* pixels = slot.pixels[i].get() + row * bands_.stride;
        if (slot.alpha[i] == nullptr) {
          BlendLayer(onto, pixels, bands_.width, height, transparency);
        } else {
          BlendLayerWithAlpha(onto, pixels, slot.alpha[i].get() + row * width, bands_.width,
                              height, transparency);
        }
      });
    }
    return sink.Take(slot.canvas.get(), bands_.Rows(band));
  }

  void Gray(std::size_t band, std::uint8_t* pixels) const {
    bands_.ForEachStretch(band, [&](std::size_t row, std::int32_t height) {
      GrayscaleLayer(pixels + row * bands_.stride, bands_.width, height);
    });
  }

  const Bands bands_;
  std::vector<RunLayer> run_;
  bool lowestIsCanvas_ = false;
  std::span<const RunLayer> blended_;
  BandSlot slots_[kSlots];
};

}  // namespace

Status ComposeBands(Geometry size, std::span<const LayerStream> layers, BandSink& sink) {
  if (size.width == 0 || size.height == 0) return {};
  BandComposer composer(size, layers);
  return composer.Run(sink);
}

}  // namespace varnowel
