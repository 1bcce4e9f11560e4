// The live preview: results delivered from its own thread, the newest settings winning, the
// full picture on request, faults with the caller's tag, work held while another run has the
// layers, and an end that never hangs.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine_helpers.h"
#include "varnowel/preview/live_preview.h"

namespace varnowel::test {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Result = LivePreview::Result;

// Long enough for a slow, shared machine under sanitizers; only reached when something hangs.
constexpr auto kPatience = std::chrono::seconds(60);

std::size_t Stride(std::size_t width) { return (3 * width + 3) / 4 * 4; }

// Counts the preview's calls of `ready`, so that the test can wait for the next result.
class Deliveries {
 public:
  std::function<void()> Ready() {
    return [this] {
      {
        const std::lock_guard lock(mutex_);
        ++count_;
      }
      delivered_.notify_all();
    };
  }

  // The next result taken from `preview`; nothing when none comes within kPatience.
  std::optional<Result> Next(LivePreview& preview) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    std::unique_lock lock(mutex_);
    for (;;) {
      // A result is in place before `ready` is called: one counted before Take is not lost.
      const int seen = count_;
      lock.unlock();
      std::optional<Result> result = preview.Take();
      lock.lock();
      if (result) return result;
      if (!delivered_.wait_until(lock, deadline, [&] { return count_ != seen; })) {
        ADD_FAILURE() << "no result came";
        return std::nullopt;
      }
    }
  }

 private:
  std::mutex mutex_;
  std::condition_variable delivered_;
  int count_ = 0;
};

// A picture of one colour laid at `transparency` % onto white, by the one-pixel rule:
// P = L + (255 - L) x T / 100 in each channel, truncated.
Pixel OnWhite(Pixel layer, int transparency) {
  const auto channel = [&](std::uint8_t value) {
    return std::uint8_t(value + (255 - value) * transparency / 100);
  };
  return {channel(layer.blue), channel(layer.green), channel(layer.red)};
}

// The rows of a 24-bit BMP of `picture`, bottom row first, fill bytes zero.
Bytes StoredRows(const Picture& picture) {
  const std::size_t stride = Stride(std::size_t(picture.width));
  Bytes rows(stride * std::size_t(picture.height), 0);
  for (std::int32_t row = 0; row < picture.height; ++row) {
    for (std::int32_t x = 0; x < picture.width; ++x) {
      const Pixel p = picture.at(x, row);
      std::uint8_t* at = &rows[std::size_t(row) * stride + 3 * std::size_t(x)];
      at[0] = p.blue;
      at[1] = p.green;
      at[2] = p.red;
    }
  }
  return rows;
}

constexpr Pixel kOrange{20, 130, 240};

// An opaque layer laid alone onto white is its own picture: its mean over each shown pixel's
// box (shown column s covers columns [s W / w, (s + 1) W / w), rows likewise), rounded.
Bytes BoxMeans(const Picture& picture, Geometry shown) {
  const std::size_t w = std::size_t(shown.width), h = std::size_t(shown.height);
  const std::size_t width = std::size_t(picture.width), height = std::size_t(picture.height);
  Bytes out(Stride(w) * h, 0);
  for (std::size_t y = 0; y < h; ++y) {
    for (std::size_t x = 0; x < w; ++x) {
      std::uint64_t sum[3] = {0, 0, 0};
      std::uint64_t count = 0;
      for (std::size_t row = y * height / h; row < (y + 1) * height / h; ++row) {
        for (std::size_t column = x * width / w; column < (x + 1) * width / w; ++column) {
          const Pixel p = picture.at(std::int32_t(column), std::int32_t(row));
          sum[0] += p.blue;
          sum[1] += p.green;
          sum[2] += p.red;
          ++count;
        }
      }
      for (std::size_t c = 0; c < 3; ++c)
        out[y * Stride(w) + 3 * x + c] = std::uint8_t((sum[c] + count / 2) / count);
    }
  }
  return out;
}

std::string SizeText(Geometry size) {
  return std::to_string(size.width) + " x " + std::to_string(size.height);
}

TEST(LivePreview, DeliversTheSampledPictureAfterShow) {
  TempDir dir;
  const std::string layer = WriteLayer(dir, "orange.bmp", Picture(5, 3, kOrange));
  Deliveries deliveries;
  LivePreview preview({20, 20}, Native(), deliveries.Ready());
  preview.Show({{layer, 30}}, 7);
  const std::optional<Result> result = deliveries.Next(preview);
  ASSERT_TRUE(result);
  EXPECT_TRUE(result->outcome.status.ok());
  EXPECT_EQ(result->tag, 7u);
  EXPECT_FALSE(result->full);
  EXPECT_EQ(SizeText(result->picture.size), "5 x 3");
  EXPECT_EQ(result->picture.pixels, StoredRows(Picture(5, 3, OnWhite(kOrange, 30))));
}

// Settings asked for in quick succession: results come in the order asked, each showing the
// settings of its own tag, and the last one shows the last settings.
TEST(LivePreview, NewestSettingsWin) {
  TempDir dir;
  const std::string layer = WriteLayer(dir, "orange.bmp", Picture(7, 4, kOrange));
  Deliveries deliveries;
  LivePreview preview({20, 20}, Native(), deliveries.Ready());
  constexpr std::uint32_t kLast = 40;
  for (std::uint32_t tag = 1; tag <= kLast; ++tag) {
    preview.Show({{layer, std::int32_t(2 * tag)}}, tag);
    // A request for the full picture in the midst is overtaken by the settings after it.
    if (tag == kLast / 2) preview.Refine();
  }
  std::uint32_t lastTag = 0;
  bool lastFull = true;
  while (lastTag != kLast || lastFull) {
    const std::optional<Result> result = deliveries.Next(preview);
    ASSERT_TRUE(result) << "the last settings never came; last tag " << lastTag;
    ASSERT_TRUE(result->outcome.status.ok());
    EXPECT_GE(result->tag, lastTag) << "an older result after a newer one";
    EXPECT_EQ(result->picture.pixels,
              StoredRows(Picture(7, 4, OnWhite(kOrange, int(2 * result->tag)))))
        << "tag " << result->tag;
    lastTag = result->tag;
    lastFull = result->full;
  }
  EXPECT_FALSE(preview.Take()) << "a result after the last settings";
}

// A picture larger than the area: from samples first, then, on request, from every pixel.
TEST(LivePreview, RefineDeliversTheFullPicture) {
  TempDir dir;
  Picture picture(53, 37);
  for (std::int32_t row = 0; row < picture.height; ++row) {
    for (std::int32_t x = 0; x < picture.width; ++x)
      picture.at(x, row) = {std::uint8_t(5 * x), std::uint8_t(7 * row), std::uint8_t(x * row)};
  }
  const std::string layer = WriteLayer(dir, "shades.bmp", picture);
  Deliveries deliveries;
  LivePreview preview({10, 8}, Native(), deliveries.Ready());  // shown at 10 x 7
  preview.Show({{layer}}, 3);
  std::optional<Result> result = deliveries.Next(preview);
  ASSERT_TRUE(result);
  EXPECT_FALSE(result->full);

  preview.Refine();
  result = deliveries.Next(preview);
  ASSERT_TRUE(result);
  EXPECT_TRUE(result->outcome.status.ok());
  EXPECT_TRUE(result->full);
  EXPECT_EQ(result->tag, 3u);
  ASSERT_EQ(SizeText(result->picture.size), "10 x 7");
  EXPECT_EQ(result->picture.pixels, BoxMeans(picture, {10, 7}));
}

TEST(LivePreview, FaultComesWithTheCulpritAndTheTag) {
  TempDir dir;
  const std::string layer = WriteLayer(dir, "orange.bmp", Picture(5, 3, kOrange));
  const std::string missing = dir / "missing.bmp";
  Deliveries deliveries;
  LivePreview preview({20, 20}, Native(), deliveries.Ready());
  preview.Show({{layer}, {missing, 30}, {layer}}, 9);
  const std::optional<Result> result = deliveries.Next(preview);
  ASSERT_TRUE(result);
  EXPECT_EQ(int(result->outcome.status.fault), int(Fault::LayerNotFound));
  EXPECT_EQ(result->outcome.status.path, missing);
  EXPECT_EQ(result->outcome.culprit, 1u);
  EXPECT_EQ(result->tag, 9u);
  EXPECT_EQ(SizeText(result->picture.size), "0 x 0");
  EXPECT_TRUE(result->picture.pixels.empty());
}

// Writes a width x height 24-bit layer of stripes row by row, without holding the picture.
std::string WriteLargeLayer(const TempDir& dir, const std::string& name, std::int32_t width,
                            std::int32_t height) {
  const std::string path = dir / name;
  const std::size_t stride = Stride(std::size_t(width));
  Bytes headers = AssembleBmp({.width = width, .height = height});
  const std::size_t fileSize = headers.size() + stride * std::size_t(height);
  for (int i = 0; i < 4; ++i) headers[2 + i] = std::uint8_t(fileSize >> (8 * i));
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(headers.data()), std::streamsize(headers.size()));
  Bytes row(stride, 0);
  for (std::int32_t y = 0; y < height; ++y) {
    for (std::size_t i = 0; i < 3 * std::size_t(width); ++i) row[i] = std::uint8_t(i + y);
    out.write(reinterpret_cast<const char*>(row.data()), std::streamsize(row.size()));
  }
  EXPECT_TRUE(out.good()) << "cannot write " << path;
  return path;
}

// The threads of this process, as Linux lists them.
std::size_t ThreadCount() {
  const std::filesystem::directory_iterator tasks("/proc/self/task");
  return std::size_t(std::distance(std::filesystem::begin(tasks), std::filesystem::end(tasks)));
}

// Ends `preview` on a thread of its own and fails when that does not return within kPatience:
// a hang ends the test program rather than the whole test run's time.
void EndWithin(std::unique_ptr<LivePreview> preview) {
  std::packaged_task<void()> end([&preview] { preview.reset(); });
  std::future<void> ended = end.get_future();
  std::thread ender(std::move(end));
  if (ended.wait_for(kPatience) != std::future_status::ready) {
    ADD_FAILURE() << "ending the preview hung";
    std::fflush(stdout);
    std::abort();
  }
  ender.join();
}

// The preview ends while it composes a large picture, from samples and from every pixel, and
// leaves no thread behind.
TEST(LivePreview, EndsPromptlyWhileComposingALargePicture) {
  TempDir dir;
  std::vector<LayerSource> layers;
  for (int i = 0; i < 3; ++i)
    layers.push_back({WriteLargeLayer(dir, "large" + std::to_string(i) + ".bmp", 3000, 2000),
                      30 * i, i == 2});
  const std::size_t threadsBefore = ThreadCount();
  Deliveries deliveries;

  auto sampling = std::make_unique<LivePreview>(Geometry{738, 290}, Native(), deliveries.Ready());
  sampling->Show(layers, 1);
  EndWithin(std::move(sampling));

  auto composing = std::make_unique<LivePreview>(Geometry{738, 290}, Native(), deliveries.Ready());
  composing->Show(layers, 2);
  const std::optional<Result> sampled = deliveries.Next(*composing);
  ASSERT_TRUE(sampled);
  EXPECT_TRUE(sampled->outcome.status.ok());
  composing->Refine();
  EndWithin(std::move(composing));

  // A thread that has been joined may linger in the list for a moment.
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (ThreadCount() != threadsBefore && std::chrono::steady_clock::now() < deadline)
    std::this_thread::yield();
  EXPECT_EQ(ThreadCount(), threadsBefore);
}

// The descriptors of this process open on `path`, as Linux lists them.
std::size_t OpenOn(const std::string& path) {
  const std::filesystem::path file = std::filesystem::canonical(path);
  std::size_t count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    if (std::filesystem::read_symlink(entry.path(), error) == file) ++count;
  }
  return count;
}

// Held while it composes every pixel of a large picture, the preview lets go of the layer at
// once and delivers nothing; resumed, it delivers the newest settings, and the full picture
// that a hold abandoned.
TEST(LivePreview, HoldLetsGoOfTheLayersUntilResumed) {
  TempDir dir;
  const std::string layer = WriteLargeLayer(dir, "large.bmp", 6000, 4000);
  Deliveries deliveries;
  LivePreview preview({738, 290}, Native(), deliveries.Ready());
  preview.Show({{layer}}, 1);
  ASSERT_TRUE(deliveries.Next(preview));

  // Long enough for the composition from every pixel to be reading the layer, most likely.
  const auto underWay = std::chrono::milliseconds(30);
  preview.Refine();
  std::this_thread::sleep_for(underWay);
  preview.Hold();
  EXPECT_EQ(OpenOn(layer), 0u) << "the layer is open while held";
  preview.Take();
  preview.Show({{layer, 40}}, 2);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(preview.Take()) << "a result while held";

  preview.Resume();
  std::optional<Result> result = deliveries.Next(preview);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->tag, 2u);
  EXPECT_FALSE(result->full);
  preview.Refine();
  std::this_thread::sleep_for(underWay);
  preview.Hold();
  EXPECT_EQ(OpenOn(layer), 0u) << "the layer is open while held";
  preview.Resume();
  do {
    result = deliveries.Next(preview);
    ASSERT_TRUE(result) << "the full picture never came";
  } while (!result->full);
  EXPECT_TRUE(result->outcome.status.ok());
  EXPECT_EQ(result->tag, 2u);
}

}  // namespace
}  // namespace varnowel::test
