// What the record-based runs of the dialog ask of their front end: a platform, and a way to
// show the engine's messages.
#pragma once

#include <string>

#include "varnowel/platform.h"

namespace varnowel {

// One of the engine's messages: `text` is UTF-8 and may hold one "%s", which stands for
// `path` (process code page). Shown with no owner window and one OK button.
struct Message {
  std::string text;
  std::string caption;
  std::string path;
};

class Host {
 public:
  virtual ~Host() = default;
  virtual Platform& platform() = 0;
  virtual void ShowMessage(const Message& message) = 0;
};

}  // namespace varnowel
