// A layer's file as a COM stream, for the Windows Imaging Component to read.
#pragma once

#include <objidl.h>
#include <wrl/client.h>

#include "varnowel/platform.h"

namespace varnowel {

// A read-only IStream over `file`, with a position of its own. `file` must outlive every
// reference to the stream.
Microsoft::WRL::ComPtr<IStream> StreamOver(ReadableFile& file);

}  // namespace varnowel
