// The geometry check before a run: sizes read into the record, compared, handed back.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <map>
#include <vector>

#include "engine_helpers.h"
#include "photo_fixture.h"
#include "test_host.h"
#include "varnowel/composite_job.h"
#include "varnowel/run/composition.h"
#include "varnowel/run/layer_check.h"
#include "varnowel/messages.h"

namespace varnowel::test {
namespace {

enum class FileKind { Picture, TopDown, Missing, Directory, Stub };

struct Row {
  std::int32_t enabled = 0;
  std::int32_t width = 3;
  std::int32_t height = 2;
  FileKind kind = FileKind::Picture;
};

struct GeometryCase {
  const char* name;
  std::array<Row, 3> rows;
  int result;
  Geometry handedBack;
  Fault message = Fault::None;  // None: no message
  int messageLayer = 0;         // the layer whose path the message names
};

// What the caller's width and height hold before the call, to see whether they are written.
constexpr Geometry kUntouched{-7, -9};
// What the record holds from an earlier command for every layer.
constexpr std::int32_t kStaleWidth = 99, kStaleHeight = 98;

class Geometries : public ::testing::TestWithParam<GeometryCase> {
 protected:
  TempDir dir;
  TestHost host;
  CompositeJob job{};

  std::string MakeFile(int index, const Row& row) {
    const std::string name = "layer" + std::to_string(index) + ".bmp";
    const std::string path = dir / name;
    switch (row.kind) {
      case FileKind::Picture:
        return WriteLayer(dir, name, Picture(row.width, row.height));
      case FileKind::TopDown:
        return WriteLayer(dir, name, Picture(row.width, row.height), {.topDown = true});
      case FileKind::Missing:
        return path;
      case FileKind::Directory:
        std::filesystem::create_directory(path);
        return path;
      case FileKind::Stub:
        WriteBytes(path, {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0});
        return path;
    }
    return path;
  }
};

TEST_P(Geometries, ReadCompareHandBack) {
  const GeometryCase& c = GetParam();
  for (int i = 0; i < kLayerCount; ++i) {
    EnableLayer(job, i, MakeFile(i, c.rows[i]));
    job.enabled[i] = c.rows[i].enabled;
    job.width[i] = kStaleWidth;
    job.height[i] = kStaleHeight;
  }
  Geometry size = kUntouched;
  EXPECT_EQ(ReadLayerGeometry(job, SurveyJob(job, host), size.width, size.height, host), c.result);
  EXPECT_EQ(size.width, c.handedBack.width);
  EXPECT_EQ(size.height, c.handedBack.height);

  if (c.message == Fault::None) {
    EXPECT_TRUE(host.messages.empty());
  } else {
    ASSERT_EQ(host.messages.size(), 1u);
    const Message expected = MessageFor({c.message, job.layerPath[c.messageLayer]});
    EXPECT_EQ(host.messages[0].text, expected.text);
    EXPECT_EQ(host.messages[0].caption, expected.caption);
    EXPECT_EQ(FormatMessageText(host.messages[0]), FormatMessageText(expected));
  }
  // Layers that were read hold their own size; layers that are off keep what they had.
  const bool allRead = c.message == Fault::None || c.message == Fault::SizesDiffer;
  for (int i = 0; i < kLayerCount; ++i) {
    const Row& row = c.rows[i];
    if (row.enabled != 1) {
      EXPECT_EQ(job.width[i], kStaleWidth) << "layer " << i;
      EXPECT_EQ(job.height[i], kStaleHeight) << "layer " << i;
    } else if (allRead) {
      EXPECT_EQ(job.width[i], row.width) << "layer " << i;
      EXPECT_EQ(job.height[i], row.height) << "layer " << i;
    }
  }
}

constexpr Row kOff{0, 5, 5, FileKind::Missing};

INSTANTIATE_TEST_SUITE_P(
    Cases, Geometries,
    ::testing::Values(
        GeometryCase{"OneLayer", {{{1, 3, 2}, kOff, kOff}}, 0, {3, 2}},
        GeometryCase{"OnlyTheLastLayer", {{kOff, kOff, {1, 7, 1}}}, 0, {7, 1}},
        GeometryCase{"ThreeAgree", {{{1, 3, 2}, {1, 3, 2}, {1, 3, 2}}}, 0, {3, 2}},
        GeometryCase{"NoLayerOpensNothing", {{kOff, kOff, kOff}}, 0, kUntouched},
        GeometryCase{"OnlyOneCountsAsOn", {{{2, 3, 2, FileKind::Missing}, kOff, {1, 4, 4}}}, 0,
                     {4, 4}},
        GeometryCase{"SameWidthOtherHeight", {{{1, 3, 2}, {1, 3, 5}, kOff}}, -1, kUntouched,
                     Fault::SizesDiffer, 1},
        GeometryCase{"OtherWidth", {{{1, 3, 2}, kOff, {1, 4, 2}}}, -1, kUntouched,
                     Fault::SizesDiffer, 2},
        GeometryCase{"ThirdDiffers", {{{1, 3, 2}, {1, 3, 2}, {1, 3, 3}}}, -1, kUntouched,
                     Fault::SizesDiffer, 2},
        GeometryCase{"OffLayerOfOtherSizeIsNotRead", {{{1, 3, 2}, kOff, {1, 3, 2}}}, 0, {3, 2}},
        // A top-down file's height counts as the number of its rows.
        GeometryCase{"TopDownBesideBottomUp", {{{1, 3, 2}, {1, 3, 2, FileKind::TopDown}, kOff}},
                     0, {3, 2}},
        GeometryCase{"TopDownOfOtherHeight", {{{1, 3, 2}, {1, 3, 3, FileKind::TopDown}, kOff}},
                     -1, kUntouched, Fault::SizesDiffer, 1},
        GeometryCase{"MissingFile", {{{1, 3, 2}, {1, 3, 2, FileKind::Missing}, kOff}}, -1,
                     kUntouched, Fault::LayerNotFound, 1},
        GeometryCase{"Directory", {{{1, 3, 2, FileKind::Directory}, kOff, kOff}}, -1, kUntouched,
                     Fault::LayerNotFound, 0},
        GeometryCase{"TooShortForASize", {{kOff, {1, 3, 2, FileKind::Stub}, kOff}}, -1,
                     kUntouched, Fault::LayerUnsupported, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// The one check of a run's layers: the faults of the order given looked for in turn, each in
// every layer, the first layer first.
struct CheckCase {
  const char* name;
  std::vector<const char*> layers;  // by the names of the files made below
  std::vector<Fault> order;         // empty: the run's order
  Fault fault;
  std::size_t culprit;
};

class Checks : public ::testing::TestWithParam<CheckCase> {};

TEST_P(Checks, FirstFaultInTheOrderGiven) {
  TempDir dir;
  const std::map<std::string, std::string> files = {
      {"small", WriteLayer(dir, "small.bmp", Picture(3, 2))},
      {"tall", WriteLayer(dir, "tall.bmp", Picture(3, 4))},
      {"missing", dir / "missing.bmp"},
      {"unsupported", WriteLayer(dir, "png.bmp", Picture(3, 2), {.compression = 5})},
      {"cut", WriteLayer(dir, "cut.bmp", Picture(3, 2), {.cutBytes = 1})},
      {"headless", dir / "headless.png"},
  };
  // A PNG whose header chunk fails its CRC: damaged before its size can be read.
  Bytes png = EncodePng({.width = 3, .height = 2, .samples = std::vector<std::uint16_t>(18, 9)});
  png[29] ^= 0xFF;
  WriteBytes(files.at("headless"), png);
  const CheckCase& c = GetParam();
  std::vector<LayerSource> layers;
  for (const char* name : c.layers) layers.push_back({files.at(name)});
  const std::vector<LayerSurvey> surveys = SurveyLayers(layers, Native());
  const Outcome outcome = c.order.empty()
                              ? CheckLayers(PictureSize(surveys), surveys)
                              : CheckLayers(PictureSize(surveys), surveys, c.order);
  EXPECT_EQ(outcome.status.fault, c.fault);
  if (c.fault != Fault::None) {
    EXPECT_EQ(outcome.culprit, c.culprit);
    EXPECT_EQ(outcome.status.path, layers[c.culprit].path);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Checks,
    ::testing::Values(
        CheckCase{"NoLayers", {}, {}, Fault::None, 0},
        CheckCase{"SameSize", {"small", "small"}, {}, Fault::None, 0},
        // A missing file is told before sizes that differ, and before one not supported, in
        // whichever row it stands.
        CheckCase{"MissingBeforeSizes", {"small", "tall", "missing"}, {}, Fault::LayerNotFound, 2},
        CheckCase{"MissingBeforeUnsupported", {"unsupported", "missing"}, {},
                  Fault::LayerNotFound, 1},
        CheckCase{"SizesBeforeDamage", {"cut", "tall"}, {}, Fault::SizesDiffer, 1},
        CheckCase{"DamageLast", {"small", "cut"}, {}, Fault::LayerDamaged, 1},
        // A layer without a size takes no part in the comparison of sizes.
        CheckCase{"DamagedBeforeItsSize", {"small", "headless"}, {}, Fault::LayerDamaged, 1},
        CheckCase{"SizesOfTheLayersThatHaveOne", {"headless", "small", "tall"}, {},
                  Fault::SizesDiffer, 2},
        // An order of sizes alone looks for nothing else.
        CheckCase{"OrderOfSizesAlone", {"small", "tall", "missing"}, {Fault::SizesDiffer},
                  Fault::SizesDiffer, 1},
        CheckCase{"OrderWithoutDamage", {"small", "cut"},
                  {Fault::LayerNotFound, Fault::SizesDiffer}, Fault::None, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Too large is a fault of the picture, told of the first layer.
TEST(Checks, PictureTooLargeForABmpFile) {
  TempDir dir;
  const LayerSource layer{WriteLayer(dir, "small.bmp", Picture(3, 2))};
  const std::vector<LayerSurvey> surveys = SurveyLayers({&layer, 1}, Native());
  EXPECT_TRUE(CheckLayers({37837, 37837}, surveys, {{Fault::TooLarge}}).status.ok());
  const Outcome outcome = CheckLayers({37838, 37837}, surveys, {{Fault::TooLarge}});
  EXPECT_EQ(outcome.status.fault, Fault::TooLarge);
  EXPECT_EQ(outcome.status.path, layer.path);
  EXPECT_EQ(CheckLayers({-1, 2}, {}, {{Fault::TooLarge}}).status.fault, Fault::TooLarge);
}

}  // namespace
}  // namespace varnowel::test
