// The JPEG fixtures of the Windows build's tests: made by the build with cjpeg, with what djpeg
// decodes each to (tests/support/make-jpeg-fixtures), as the tests cannot run either under Wine.
#pragma once

#include <string>
#include <vector>

#include "bmp_fixture.h"
#include "photo_fixture.h"

namespace varnowel::test {

// The fixtures' names, sorted.
std::vector<std::string> JpegFixtureNames();
// Fixture `name`'s JPEG file, and the picture djpeg decodes it to (gray as three equal bytes).
Bytes JpegFixture(const std::string& name);
Picture JpegFixtureDecoded(const std::string& name);
// Whether djpeg decoded fixture `name` to gray.
bool JpegFixtureIsGray(const std::string& name);

}  // namespace varnowel::test
