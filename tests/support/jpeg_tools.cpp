// JPEG files made and read back by cjpeg and djpeg, run as child processes.
#include "jpeg_tools.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

namespace varnowel::test {

namespace {

// Runs `command` through the shell; fails the test when it does not exit with 0.
bool Run(const std::string& command) {
  const int status = std::system(command.c_str());
  EXPECT_EQ(status, 0) << command;
  return status == 0;
}

}  // namespace

Bytes MakeJpeg(const Picture& picture, const std::string& options, bool gray) {
  TempDir dir;
  std::ostringstream header;
  header << (gray ? "P5" : "P6") << "\n" << picture.width << " " << picture.height << "\n255\n";
  const std::string text = header.str();
  Bytes pnm(text.begin(), text.end());
  for (int y = picture.height - 1; y >= 0; --y) {
    for (int x = 0; x < picture.width; ++x) {
      const Pixel p = picture.at(x, y);
      if (gray) {
        pnm.push_back(p.green);
      } else {
        pnm.insert(pnm.end(), {p.red, p.green, p.blue});
      }
    }
  }
  WriteBytes(dir / "in.pnm", pnm);
  if (!Run("cjpeg " + options + " '" + dir / "in.pnm" + "' > '" + dir / "out.jpg" + "'"))
    return {};
  return ReadBytes(dir / "out.jpg");
}

Picture DjpegPicture(const Bytes& jpeg) {
  TempDir dir;
  WriteBytes(dir / "in.jpg", jpeg);
  if (!Run("djpeg -pnm '" + dir / "in.jpg" + "' > '" + dir / "out.pnm" + "'")) return {};
  return DecodePnm(ReadBytes(dir / "out.pnm"));
}

}  // namespace varnowel::test
