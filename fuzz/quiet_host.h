// A host for the fuzzers: the real platform, and the engine's messages kept, not shown.
#pragma once

#include "native_platform.h"
#include "varnowel/host.h"

namespace varnowel::fuzz {

class QuietHost final : public Host {
 public:
  int messagesShown = 0;
  Message lastMessage;

  std::optional<std::string> CurrentDirectory() override { return platform_.CurrentDirectory(); }
  std::optional<std::string> CreateTemporaryFileBeside(const std::string& target) override {
    return platform_.CreateTemporaryFileBeside(target);
  }
  void StartWritingOut(std::FILE* stream) override { platform_.StartWritingOut(stream); }
  bool IsSpecialFile(const std::string& target) override {
    return platform_.IsSpecialFile(target);
  }
  bool MoveIntoPlace(const std::string& from, const std::string& to) override {
    return platform_.MoveIntoPlace(from, to);
  }
  void ShowMessage(const Message& message) override {
    ++messagesShown;
    lastMessage = message;
  }

 private:
  NativePlatform platform_;
};

// Alike in text, caption and the path named.
inline bool SameMessage(const Message& a, const Message& b) {
  return a.text == b.text && a.caption == b.caption && a.path == b.path;
}

}  // namespace varnowel::fuzz
