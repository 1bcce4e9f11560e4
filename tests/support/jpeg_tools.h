// JPEG files made and read back by the codec's own tools, cjpeg and djpeg, for the tests.
#pragma once

#include <string>

#include "jpeg_files.h"

namespace varnowel::test {

// `picture` (rows bottom first, as Picture keeps them) through cjpeg with `options`; a gray
// picture is given as a PGM of each pixel's green. Fails the test when cjpeg does.
Bytes MakeJpeg(const Picture& picture, const std::string& options, bool gray = false);
// What djpeg decodes `jpeg` to with its defaults, as a Picture (gray as three equal bytes).
Picture DjpegPicture(const Bytes& jpeg);

}  // namespace varnowel::test
