// A host for the fuzzers: the real platform, and the engine's messages kept, not shown.
#pragma once

#include "native_platform.h"
#include "varnowel/host.h"

namespace varnowel::fuzz {

class QuietHost final : public Host {
 public:
  int messagesShown = 0;
  Message lastMessage;

  Platform& platform() override { return platform_; }
  void ShowMessage(const Message& message) override {
    ++messagesShown;
    lastMessage = message;
  }

 private:
  NativePlatform platform_;
};

// The real platform, for surveys.
inline NativePlatform& Native() {
  static NativePlatform platform;
  return platform;
}

// Alike in text, caption and the path named.
inline bool SameMessage(const Message& a, const Message& b) {
  return a.text == b.text && a.caption == b.caption && a.path == b.path;
}

}  // namespace varnowel::fuzz
