// The Windows build's codecs of the photo formats: the Windows Imaging Component, which every
// Windows since Vista has and Wine implements.
#pragma once

#include <memory>

#include "varnowel/platform.h"

namespace varnowel {

// A decoder of the photo `file` holds in `format`, its headers read (see Platform::OpenPhoto).
std::unique_ptr<PhotoDecoder> OpenWicDecoder(PhotoFormat format, ReadableFile& file);

}  // namespace varnowel
