// The engine's platform on the system the program is built for: POSIX or Win32.
#pragma once

#include "varnowel/platform.h"

namespace varnowel {

class NativePlatform final : public Platform {
 public:
  std::optional<std::string> CurrentDirectory() override;
  std::string PathIn(const std::string& folder, const std::string& name) override;
  std::unique_ptr<ReadableFile> OpenForReading(const std::string& path) override;
  std::unique_ptr<WritableFile> CreateOutput(const std::string& target) override;
  std::unique_ptr<PhotoDecoder> OpenPhoto(PhotoFormat format, ReadableFile& file) override;
  std::unique_ptr<ScratchFile> CreateScratchFile() override;
  unsigned UsableProcessors() override;
};

}  // namespace varnowel
