// The files of one run: the checked layer streams and the output being written.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "layers/layer_file.h"
#include "varnowel/layers/layer_survey.h"
#include "varnowel/run/composition.h"
#include "varnowel/host.h"
#include "varnowel/status.h"

namespace varnowel {

// A layer ready to be read: its open file and how it is laid down.
struct LayerStream {
  std::shared_ptr<OpenLayer> layer;
  std::int32_t transparency = 0;
  bool grayscale = false;
};

// The output stream. Unless the target is a device or pipe, it writes a temporary file
// beside the target; Commit moves it over the target, and destruction without Commit
// removes it.
class OutputFile {
 public:
  OutputFile(Platform& platform, std::string target);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Returns OutputOpenFailed when no file could be created for writing.
  Status Open();
  // Writes `count` bytes after those written before; false when writing failed. Every few MiB
  // the platform is asked to start writing the file out.
  bool Write(const void* bytes, std::size_t count);
  // Closes the stream and puts the file in place. Returns OutputWriteFailed when closing
  // failed, OutputOpenFailed when the target could not be replaced.
  Status Commit();

 private:
  Platform& platform_;
  std::string target_;
  std::string writtenPath_;  // the temporary file, or the target when written in place
  bool inPlace_ = false;
  bool committed_ = false;
  std::FILE* stream_ = nullptr;
  std::uint64_t written_ = 0;     // bytes written
  std::uint64_t writtenOut_ = 0;  // of them, those the platform was last asked to write out
};

struct JobFiles {
  std::vector<LayerStream> layers;
  std::optional<OutputFile> output;
};

// The first fault of surveyed layers for a picture of `size`, as a run tells it, and the
// layer it concerns: one that does not open, one not supported, one whose size differs, a
// damaged one, a picture too large (told of the first layer).
struct LayerCheck {
  Status status;
  std::size_t culprit = 0;
};
LayerCheck CheckSurveys(Geometry size, std::span<const LayerSurvey> surveys);

// Checks the surveyed layers of a size x size picture (surveys[i] is layers[i]'s), then opens
// the output; OutputOpenFailed when it does not open.
Status OpenJobFiles(Geometry size, std::span<const LayerSource> layers,
                    std::span<const LayerSurvey> surveys, const std::string& outputPath,
                    Platform& platform, JobFiles& files);

// Writes the headers, then the picture band by band: each band starts white, every layer's
// rows are decoded, grayed when asked and blended in order. Returns OutputWriteFailed when a
// write fails, LayerDamaged when a layer's rows cannot be read or decoded.
Status BlendAndWriteImage(Geometry size, std::span<LayerStream> layers, OutputFile& output);

}  // namespace varnowel
