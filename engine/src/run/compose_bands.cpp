// The composition of a picture band by band, on two threads that take every other band: one
// reads and decodes a layer's rows while the other reads another layer, or blends.
#include "compose_bands.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

#include "bands.h"
#include "turns.h"
#include "varnowel/pixels/pixel_ops.h"

namespace varnowel {

namespace {

// Bands in flight, one a thread.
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

// The buffers of one band in flight: the canvas, and the rows of the layer being laid onto it,
// one layer after another.
struct BandSlot {
  Buffer canvas;
  Buffer pixels;
  Buffer alpha;   // for layers with alpha; null when no layer of the run has alpha
  Buffer stored;  // the band's rows as a file stores them, while they are decoded
};

class BandComposer {
 public:
  BandComposer(Geometry size, std::span<const LayerStream> layers, BandOrder order)
      : bands_(size), order_(order) {
    std::size_t storedBytes = 0;
    bool anyAlpha = false;
    for (const LayerStream& layer : layers) {
      run_.push_back(
          {MakeRowDecoder(*layer.layer, order), &layer, layer.layer->layout.HasAlpha()});
      storedBytes = std::max(storedBytes, StoredBandBytes(layer.layer->layout, bands_.bandRows));
      anyAlpha = anyAlpha || run_.back().hasAlpha;
    }
    // The lowest layer laid down opaque onto the white canvas leaves exactly its own bytes,
    // white where it is see-through: its rows are decoded straight into the canvas.
    lowestIsCanvas_ =
        !run_.empty() && run_.front().stream->transparency <= 0 && !run_.front().hasAlpha;
    const std::size_t bandBytes = bands_.bandRows * bands_.stride;
    for (BandSlot& slot : slots_) {
      slot.canvas = NewBuffer(bandBytes);
      slot.pixels = NewBuffer(run_.size() > (lowestIsCanvas_ ? 1 : 0) ? bandBytes : 0);
      slot.alpha = anyAlpha ? NewBuffer(bands_.bandRows * std::size_t(size.width)) : nullptr;
      slot.stored = NewBuffer(storedBytes);
    }
  }

  Outcome Run(BandSink& sink, unsigned processors, const RunControl& control) {
    Turns turns(bands_.Count(), run_.size());
    if (bands_.Count() > 1 && processors > 1) {
      std::exception_ptr secondThrew;
      std::thread second;
      try {
        second = std::thread([&] { secondThrew = Guarded(1, kSlots, sink, control, turns); });
      } catch (const std::system_error&) {
        // No second thread to be had: this one does every band.
      }
      if (second.joinable()) {
        const std::exception_ptr threw = Guarded(0, kSlots, sink, control, turns);
        second.join();
        if (threw) std::rethrow_exception(threw);
        if (secondThrew) std::rethrow_exception(secondThrew);
        return turns.Failure();
      }
    }
    Work(0, 1, sink, control, turns);
    return turns.Failure();
  }

 private:
  // Takes every `step`th band, in the run's order, from `first` through the whole of it:
  // each layer's rows read and decoded, in the layer's turn, and laid onto the band's canvas;
  // the band handed on in its turn. A layer's file is read band after band (a run-length
  // stream can only be), while the other thread reads another layer or blends; each band stays
  // in the cache of the processor that reads, blends and writes it.
  void Work(std::size_t first, std::size_t step, BandSink& sink, const RunControl& control,
            Turns& order) {
    BandSlot& slot = slots_[first];
    for (std::size_t turn = first; turn < bands_.Count(); turn += step) {
      if (control.Stopped()) return order.Fail(turn, {{Fault::Stopped, {}}});
      const std::size_t band = order_ == BandOrder::BottomUp ? turn : bands_.Count() - 1 - turn;
      StartCanvas(band, slot);
      for (std::size_t i = 0; i < run_.size(); ++i) {
        if (!order.WaitToDecode(turn, i)) return;
        const Status decoded = DecodeLayer(band, slot, i, control);
        if (!decoded.ok()) return order.Fail(turn, {decoded, i});
        order.Decoded(i);
        if (!IntoCanvas(i)) BlendLayerRows(band, slot, run_[i]);
      }
      if (!order.WaitToTake(turn)) return;
      if (!sink.Take(slot.canvas.get(), bands_.First(band), bands_.Rows(band)))
        return order.Fail(turn, {{Fault::OutputWriteFailed, {}}});
      // Told before the turn passes, so that the calls come one at a time, in order.
      if (control.progress) {
        const std::size_t done = order_ == BandOrder::BottomUp
                                     ? bands_.First(band) + bands_.Rows(band)
                                     : bands_.height - bands_.First(band);
        control.progress(done, bands_.height);
      }
      order.Taken();
    }
  }

  // Work, an exception caught rather than let out of the thread (which would end the
  // process): the other thread is stopped as at a fault before the first band, and the
  // exception is returned, to be thrown again on the run's own thread once both have ended.
  std::exception_ptr Guarded(std::size_t first, std::size_t step, BandSink& sink,
                             const RunControl& control, Turns& order) {
    try {
      Work(first, step, sink, control, order);
      return nullptr;
    } catch (...) {
      order.Fail(0, {});
      return std::current_exception();
    }
  }

  // Whether layer i's rows are decoded straight into the canvas: the lowest, laid down opaque.
  bool IntoCanvas(std::size_t i) const { return lowestIsCanvas_ && i == 0; }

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
  // layer laid down opaque, else into the slot's layer rows.
  Status DecodeLayer(std::size_t band, BandSlot& slot, std::size_t i, const RunControl& control) {
    const RunLayer& layer = run_[i];
    std::uint8_t* pixels = IntoCanvas(i) ? slot.canvas.get() : slot.pixels.get();
    std::uint8_t* alpha = layer.hasAlpha ? slot.alpha.get() : nullptr;
    const BandRows rows{pixels, bands_.stride, alpha, slot.stored.get(), control.stop};
    if (const Fault fault = layer.decoder->DecodeRows(bands_.First(band), bands_.Rows(band), rows);
        fault != Fault::None)
      return {fault, fault == Fault::LayerDamaged ? layer.stream->layer->path : std::string()};
    if (layer.stream->grayscale) {
      bands_.ForEachStretch(band, [&](std::size_t row, std::int32_t height) {
        GrayscaleLayer(pixels + row * bands_.stride, bands_.width, height);
      });
    }
    // A layer file's fill bytes may hold anything.
    if (IntoCanvas(i)) bands_.ClearFill(band, slot.canvas.get());
    return {};
  }

  // The slot's layer rows laid onto the band's canvas.
  void BlendLayerRows(std::size_t band, BandSlot& slot, const RunLayer& layer) const {
    const std::size_t width = std::size_t(bands_.width);
    const std::int32_t transparency = layer.stream->transparency;
    bands_.ForEachStretch(band, [&](std::size_t row, std::int32_t height) {
      std::uint8_t* onto = slot.canvas.get() + row * bands_.stride;
      const std::uint8_t* pixels = slot.pixels.get() + row * bands_.stride;
      if (!layer.hasAlpha) {
        BlendLayer(onto, pixels, bands_.width, height, transparency);
      } else {
        BlendLayerWithAlpha(onto, pixels, slot.alpha.get() + row * width, bands_.width, height,
                            transparency);
      }
    });
  }

  const Bands bands_;
  const BandOrder order_;
  std::vector<RunLayer> run_;
  bool lowestIsCanvas_ = false;
  BandSlot slots_[kSlots];
};

}  // namespace

BandOrder BestOrder(std::span<const LayerStream> layers) {
  bool topDown = false;
  for (const LayerStream& layer : layers) {
    const std::optional<BandOrder> natural = NaturalOrder(*layer.layer);
    if (natural == BandOrder::BottomUp) return BandOrder::BottomUp;
    topDown = topDown || natural == BandOrder::TopDown;
  }
  return topDown ? BandOrder::TopDown : BandOrder::BottomUp;
}

Outcome ComposeBands(Geometry size, std::span<const LayerStream> layers, BandOrder order,
                     BandSink& sink, unsigned processors, const RunControl& control) {
  if (size.width == 0 || size.height == 0) return {};
  BandComposer composer(size, layers, order);
  return composer.Run(sink, processors, control);
}

}  // namespace varnowel
