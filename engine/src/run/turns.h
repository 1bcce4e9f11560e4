// The turns the threads of a run keep: the band each layer is read for next, the band handed
// on next, and the first fault.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <vector>

#include "varnowel/status.h"

namespace varnowel {

// The order the threads keep, and the first fault, as one thread doing band after band would
// meet it: of the lowest band, and in a band the first layer's before a write fault.
class Turns {
 public:
  Turns(std::size_t count, std::size_t layers) : nextDecoded_(layers, 0), end_(count) {}

  // Waits until layer `layer` may read band `band` (true), or the band lies at or past a
  // fault (false).
  bool WaitToDecode(std::size_t band, std::size_t layer) {
    return WaitFor(band, nextDecoded_[layer]);
  }
  void Decoded(std::size_t layer) { Pass(nextDecoded_[layer]); }
  // The same for handing band `band` on.
  bool WaitToTake(std::size_t band) { return WaitFor(band, nextTaken_); }
  void Taken() { Pass(nextTaken_); }

  void Fail(std::size_t band, const Outcome& outcome) {
    {
      const std::lock_guard lock(mutex_);
      if (band < end_) {
        end_ = band;
        failure_ = outcome;
      }
    }
    changed_.notify_all();
  }
  Outcome Failure() const { return failure_; }

 private:
  bool WaitFor(std::size_t band, const std::size_t& next) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return band >= end_ || next == band; });
    return band < end_;
  }
  void Pass(std::size_t& next) {
    {
      const std::lock_guard lock(mutex_);
      ++next;
    }
    changed_.notify_all();
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::size_t> nextDecoded_;  // by layer: the band it reads next
  std::size_t nextTaken_ = 0;             // the band handed on next
  std::size_t end_;                       // a fault lies at this band; none is done from it on
  Outcome failure_;
};

}  // namespace varnowel
