// The engine's host in the dialog program: its messages in task-modal boxes, files through
// the Win32 platform.
#pragma once

#include "native_platform.h"
#include "varnowel/host.h"

class Win32Host final : public varnowel::Host {
 public:
  varnowel::Platform& platform() override { return platform_; }
  void ShowMessage(const varnowel::Message& message) override;

 private:
  varnowel::NativePlatform platform_;
};
