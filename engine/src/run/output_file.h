// The file a run writes: a new file beside its target, put in place only when complete and on
// the disk.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "varnowel/platform.h"
#include "varnowel/run/composition.h"
#include "varnowel/status.h"

namespace varnowel {

// The output of one run, through the platform's file. Destroyed without Commit, a new file is
// removed and the target keeps what it held.
class OutputFile {
 public:
  OutputFile(Platform& platform, std::string target);

  // Opens the output for a file of `bytes`, room for it taken at once where the system can.
  // Returns OutputOpenFailed when no file could be created for writing.
  Status Open(std::uint64_t bytes);
  // Writes `count` bytes after those written before; false when writing failed. Every few MiB
  // the platform is asked to start writing the file out.
  bool Write(const void* bytes, std::size_t count);
  // Whether bytes may be written at their places in any order (WriteAt): in a new file, not in
  // a device or pipe written in place.
  bool WritesAtPlaces() const { return !file_->InPlace(); }
  // Writes `count` bytes at `offset`, as Write does after those written before.
  bool WriteAt(std::uint64_t offset, const void* bytes, std::size_t count);
  // Flushes the file to the disk, then puts it in place durably; a stop asked before either
  // step ends the run there (Stopped), the target as it was. Returns OutputWriteFailed when
  // the flush failed, OutputOpenFailed when the target could not be replaced.
  Status Commit(const RunControl& control);

 private:
  Platform& platform_;
  std::string target_;
  std::unique_ptr<WritableFile> file_;
  // Every few MiB written, the platform is asked to start writing the file out.
  void Written(std::size_t count);

  std::uint64_t written_ = 0;     // bytes written
  std::uint64_t writtenOut_ = 0;  // of them, those the platform was last asked to write out
};

}  // namespace varnowel
