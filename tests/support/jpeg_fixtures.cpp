// The JPEG fixtures the build made, read from the folder it made them in.
#include "jpeg_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "jpeg_files.h"

namespace varnowel::test {

namespace {

// The build's folder as Wine sees it: Z: maps the Unix root, and a path without a drive would
// be looked for on the current directory's drive.
std::filesystem::path Folder() {
  std::string folder = VARNOWEL_JPEG_FIXTURES;
  if (folder.starts_with('/')) folder = "Z:" + folder;
  std::replace(folder.begin(), folder.end(), '/', '\\');
  return folder;
}

Bytes Read(const std::string& name) {
  const std::filesystem::path path = Folder() / name;
  EXPECT_TRUE(std::filesystem::exists(path)) << path << " is missing: build the tests' fixtures";
  return ReadBytes(path);
}

}  // namespace

std::vector<std::string> JpegFixtureNames() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(Folder())) {
    if (entry.path().extension() == ".jpg") names.push_back(entry.path().stem().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

Bytes JpegFixture(const std::string& name) { return Read(name + ".jpg"); }

Picture JpegFixtureDecoded(const std::string& name) { return DecodePnm(Read(name + ".pnm")); }

bool JpegFixtureIsGray(const std::string& name) {
  const Bytes pnm = Read(name + ".pnm");
  return pnm.size() >= 2 && pnm[0] == 'P' && pnm[1] == '5';
}

}  // namespace varnowel::test
