// A preview that follows the settings, composed on a thread of its own.
#include "varnowel/preview/live_preview.h"

namespace varnowel {

LivePreview::LivePreview(Geometry area, Platform& platform, std::function<void()> ready)
    : composer_(area, platform), ready_(std::move(ready)), worker_([this] { Work(); }) {}

LivePreview::~LivePreview() {
  {
    const std::lock_guard lock(mutex_);
    ending_ = true;
    stop_ = true;
  }
  asked_.notify_all();
  worker_.join();
}

void LivePreview::Show(std::vector<LayerSource> layers, std::uint32_t tag) {
  {
    const std::lock_guard lock(mutex_);
    layers_ = std::move(layers);
    tag_ = tag;
    sampledAsked_ = true;
    fullAsked_ = false;
    // A composition from every pixel shows settings that are no longer wanted; one from
    // samples goes on, since the layers it samples are most likely still wanted.
    if (composingFull_) stop_ = true;
  }
  asked_.notify_all();
}

void LivePreview::Refine() {
  {
    const std::lock_guard lock(mutex_);
    fullAsked_ = true;
  }
  asked_.notify_all();
}

void LivePreview::Hold() {
  std::unique_lock lock(mutex_);
  held_ = true;
  stop_ = true;
  idle_.wait(lock, [&] { return !composing_; });
}

void LivePreview::Resume() {
  {
    const std::lock_guard lock(mutex_);
    held_ = false;
  }
  asked_.notify_all();
}

std::optional<LivePreview::Result> LivePreview::Take() {
  const std::lock_guard lock(mutex_);
  std::optional<Result> result = std::move(result_);
  result_.reset();
  return result;
}

void LivePreview::Work() {
  for (;;) {
    std::vector<LayerSource> layers;
    std::uint32_t tag = 0;
    bool full = false;
    {
      std::unique_lock lock(mutex_);
      asked_.wait(lock, [&] { return ending_ || (!held_ && (sampledAsked_ || fullAsked_)); });
      if (ending_) return;
      // Samples first: a composition from every pixel follows only settings already shown.
      full = !sampledAsked_;
      sampledAsked_ = false;
      if (full) fullAsked_ = false;
      layers = layers_;
      tag = tag_;
      composing_ = true;
      composingFull_ = full;
      stop_ = false;
    }
    Result result;
    result.full = full;
    result.tag = tag;
    result.outcome = full ? composer_.ComposeFull(layers, result.picture, stop_)
                          : composer_.ComposeSampled(layers, result.picture, stop_);
    {
      const std::lock_guard lock(mutex_);
      composing_ = false;
      composingFull_ = false;
      idle_.notify_all();
      // Abandoned for a hold: asked again, unless newer settings have replaced it.
      if (held_) {
        if (!full) sampledAsked_ = true;
        if (full && !sampledAsked_) fullAsked_ = true;
      }
      // Abandoned, or already out of date: only the newest settings are shown.
      if (stop_ || sampledAsked_) continue;
      result_ = std::move(result);
    }
    ready_();
  }
}

}  // namespace varnowel
