// A preview that follows the settings: compositions made on a thread of its own, the newest
// settings always winning, so that whoever asks never waits.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "varnowel/run/composition.h"
#include "varnowel/preview/preview.h"

namespace varnowel {

class LivePreview {
 public:
  // What a composition came to: a picture, or the fault that kept it from being made.
  struct Result {
    Outcome outcome;
    PreviewPicture picture;
    bool full = false;      // composed from every pixel rather than from samples
    std::uint32_t tag = 0;  // the caller's, as given with the settings
  };

  // For previews fitted into `area`, of layers read through `platform` (used on the preview's
  // own thread). `ready` is called on that thread each time a newer result can be taken.
  LivePreview(Geometry area, Platform& platform, std::function<void()> ready);
  // Ends the preview's thread; a composition under way is abandoned.
  ~LivePreview();
  LivePreview(const LivePreview&) = delete;
  LivePreview& operator=(const LivePreview&) = delete;

  // Asks for the preview of `layers` (the first lowest), composed from samples. It replaces
  // any request not yet begun and stops a composition from every pixel under way. `tag` comes
  // back with its result.
  void Show(std::vector<LayerSource> layers, std::uint32_t tag);
  // Asks for the preview of the layers last shown, composed from every pixel.
  void Refine();
  // The newest result not yet taken, if any.
  std::optional<Result> Take();

  // Holds the work, so that another run may have the layer files to itself: a composition
  // under way is abandoned and none begins until Resume; what is asked meanwhile, and what was
  // abandoned, waits for it. Returns once the preview's thread holds no layer file, which takes
  // at most the reading of one band of rows.
  void Hold();
  // Lets the work held go on, from the newest request.
  void Resume();

 private:
  void Work();

  PreviewComposer composer_;
  std::function<void()> ready_;
  std::mutex mutex_;
  std::condition_variable asked_;
  std::condition_variable idle_;  // a composition has ended
  std::vector<LayerSource> layers_;  // the settings last shown
  std::uint32_t tag_ = 0;
  bool sampledAsked_ = false;
  bool fullAsked_ = false;
  bool ending_ = false;
  bool held_ = false;
  bool composing_ = false;
  bool composingFull_ = false;
  std::atomic<bool> stop_{false};  // ends a composition under way
  std::optional<Result> result_;
  std::thread worker_;
};

}  // namespace varnowel
