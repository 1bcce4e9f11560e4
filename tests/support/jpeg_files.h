// JPEG test files as bytes, on every platform: the pictures djpeg writes, and an EXIF block put
// into a JPEG; and pictures compared within a few levels, as decoders of JPEG differ.
#pragma once

#include <gtest/gtest.h>

#include "bmp_fixture.h"
#include "photo_fixture.h"

namespace varnowel::test {

// The pixels of a binary PGM or PPM as djpeg writes them, as a Picture (gray as three equal
// bytes).
Picture DecodePnm(const Bytes& bytes);
// `jpeg` with an EXIF block naming `orientation` right after its SOI, in Intel or Motorola
// byte order.
Bytes WithExifOrientation(const Bytes& jpeg, int orientation, bool intelOrder = true);
// Whether every pixel of `actual` lies within `levels` of `expected` in each channel; says
// where it does not.
testing::AssertionResult WithinLevels(const Picture& actual, const Picture& expected,
                                      int levels);

}  // namespace varnowel::test
