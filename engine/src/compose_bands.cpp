// The composition of a picture band by band, on two threads that take every other band: one
// reads and decodes the layers' rows of the next band while the other blends the band before
// onto the canvas and hands it on.
#include "compose_bands.h"

#include <algorithm>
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

// Bands in flight, one a thread: one being decoded while the one before is blended.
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
  Buffer stored;               // the band's rows as a file stores them, while they are decoded
};

class BandComposer {
 public:
  BandComposer(Geometry size, std::span<const LayerStream> layers) : bands_(size) {
    std::size_t storedBytes = 0;
    for (const LayerStream& layer : layers) {
      run_.push_back({MakeRowDecoder(*layer.layer), &layer, layer.layer->layout.HasAlpha()});
      storedBytes = std::max(storedBytes, StoredBandBytes(layer.layer->layout, bands_.bandRows));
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
      slot.stored = NewBuffer(storedBytes);
      for (const RunLayer& layer : blended_) {
        slot.pixels.push_back(NewBuffer(bandBytes));
        slot.alpha.push_back(layer.hasAlpha ? NewBuffer(alphaBytes) : nullptr);
      }
    }
  }

  Status Run(BandSink& sink) {
    if (bands_.Count() > 1) {
      try {
        return RunOnTwoThreads(sink);
      } catch (const std::system_error&) {
        // No second thread to be had: this one does every band.
      }
    }
    for (std::size_t band = 0; band < bands_.Count(); ++band) {
      BandSlot& slot = slots_[0];
      StartCanvas(band, slot);
      for (std::size_t i = 0; i < run_.size(); ++i) {
        if (const Status status = DecodeLayer(band, slot, i); !status.ok()) return status;
      }
      Blend(band, slot);
      if (!sink.Take(slot.canvas.get(), bands_.Rows(band))) return {Fault::OutputWriteFailed, {}};
    }
    return {};
  }

 private:
  // Two threads take every other band each, through the whole of it: its rows read and
  // decoded, blended, handed on. Each layer is read band after band (its file in order, a
  // run-length stream only so), and the bands are handed on in order; one thread reads a
  // layer while the other reads another, or blends. Each band stays in the cache of the
  // processor that reads, blends and writes it.
  Status RunOnTwoThreads(BandSink& sink) {
    Turns turns(bands_.Count(), run_.size());
    std::thread second([&] { Work(1, sink, turns); });
    Work(0, sink, turns);
    second.join();
    return turns.failure;
  }

  // The order the threads keep, and the first fault, as one thread doing band after band would
  // meet it: of the lowest band, a decoding fault before a write fault.
  struct Turns {
    Turns(std::size_t count, std::size_t layers) : nextDecoded(layers, 0), end(count) {}
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::size_t> nextDecoded;  // by layer: the band whose rows it reads next
    std::size_t nextTaken = 0;             // the band handed on next
    std::size_t end;              // bands from here on are not done: a fault lies at `end`
    Status failure;

    // Waits until `band` is `next` (true), or lies at or past a fault (false).
    bool WaitFor(std::size_t band, const std::size_t& next) {
      std::unique_lock lock(mutex);
      changed.wait(lock, [&] { return band >= end || next == band; });
      return band < end;
    }
    void Pass(std::size_t& next) {
      {
        const std::lock_guard lock(mutex);
        ++next;
      }
      changed.notify_all();
    }
    void Fail(std::size_t band, const Status& status) {
      {
        const std::lock_guard lock(mutex);
        if (band < end) {
          end = band;
          failure = status;
        }
      }
      changed.notify_all();
    }
  };

  void Work(std::size_t first, BandSink& sink, Turns& turns) {
    BandSlot& slot = slots_[first];
    for (std::size_t band = first; band < bands_.Count(); band += kSlots) {
      StartCanvas(band, slot);
      for (std::size_t i = 0; i < run_.size(); ++i) {
        if (!turns.WaitFor(band, turns.nextDecoded[i])) return;
        const Status decoded = DecodeLayer(band, slot, i);
        if (!decoded.ok()) return turns.Fail(band, decoded);
        turns.Pass(turns.nextDecoded[i]);
      }
      Blend(band, slot);
      if (!turns.WaitFor(band, turns.nextTaken)) return;
      if (!sink.Take(slot.canvas.get(), bands_.Rows(band)))
        return turns.Fail(band, {Fault::OutputWriteFailed, {}});
      turns.Pass(turns.nextTaken);
    }
  }

  // A white canvas for the band, unless the lowest layer's rows are decoded into it.
  void StartCanvas(std::size_t band, BandSlot& slot) const {
    if (lowestIsCanvas_) return;
    bands_.ForEachStretch(band, [&](std::size_t row, std::int32_t height) {
      std::memset(slot.canvas.get() + row * bands_.stride, 0xFF,
                  bands_.rowBytes * std::size_t(height));
    });
    bands_.ClearFill(band, slot.canvas.get());
  }

  // The band's rows of layer i decoded, and grayed where asked: into the canvas for the lowest
  // layer laid down opaque, else into the layer's own rows of the slot.
  Status DecodeLayer(std::size_t band, BandSlot& slot, std::size_t i) {
    const RunLayer& layer = run_[i];
    const bool intoCanvas = lowestIsCanvas_ && i == 0;
    const std::size_t blended = i - (lowestIsCanvas_ ? 1 : 0);
    std::uint8_t* pixels = intoCanvas ? slot.canvas.get() : slot.pixels[blended].get();
    std::uint8_t* alpha = intoCanvas ? nullptr : slot.alpha[blended].get();
    if (!layer.decoder->DecodeRows(bands_.First(band), bands_.Rows(band),
                                   {pixels, bands_.stride, alpha, slot.stored.get()}))
      return {Fault::LayerDamaged, layer.stream->layer->path};
    if (layer.stream->grayscale) Gray(band, pixels);
    // A layer file's fill bytes may hold anything.
    if (intoCanvas) bands_.ClearFill(band, slot.canvas.get());
    return {};
  }

  // Every other layer laid onto the band's canvas in order.
  void Blend(std::size_t band, BandSlot& slot) {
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
