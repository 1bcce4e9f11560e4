// The output of a run on POSIX systems, and the system calls that make its result durable.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>

#include "varnowel/platform.h"

namespace varnowel {

// The calls an output makes to take room, flush, replace and make the replacement durable,
// behind one seam so that their order can be followed. Each does what the system call of its
// name does and answers as it does (0, or -1 with errno).
class PosixFileCalls {
 public:
  virtual ~PosixFileCalls() = default;
  virtual int Reserve(int fd, off_t bytes);  // fallocate, where the system has it
  virtual int FlushData(int fd);             // fdatasync
  virtual int Close(int fd);
  virtual int Rename(const char* from, const char* to);
  virtual int Unlink(const char* path);
  virtual int OpenFolder(const char* path);  // open for reading; -1 where it may not be read
  virtual int Sync(int fd);                  // fsync
  virtual void SyncAll();                    // sync
};

// The output for `target` (see Platform::CreateOutput), making its calls through `calls`,
// which must outlive it.
std::unique_ptr<WritableFile> CreatePosixOutput(const std::string& target,
                                                PosixFileCalls& calls);

}  // namespace varnowel
