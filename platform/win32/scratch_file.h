// The Windows scratch file: in the user's temporary folder, deleted by the system when closed.
#pragma once

#include <memory>

#include "varnowel/platform.h"

namespace varnowel {

// A new scratch file in the folder GetTempPath names, or nothing when none can be made there.
std::unique_ptr<ScratchFile> CreateWin32ScratchFile();

}  // namespace varnowel
