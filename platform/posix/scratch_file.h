// The POSIX scratch file: nameless from the start where the file system allows.
#pragma once

#include <memory>

#include "varnowel/platform.h"

namespace varnowel {

// A new scratch file in TMPDIR (or /tmp), or nothing when none can be made there.
std::unique_ptr<ScratchFile> CreatePosixScratchFile();

}  // namespace varnowel
