// The file a run writes: a new file beside its target, put in place only when complete.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "varnowel/host.h"
#include "varnowel/status.h"

namespace varnowel {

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

}  // namespace varnowel
