// What the engine asks of the platform it runs on: files, paths and processors, which standard
// C++ does not offer portably. Each front end supplies one; paths are in the process code page
// and the platform splits and joins them, never the engine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "varnowel/status.h"

namespace varnowel {

// A file opened for reading: a layer. Positions are 64-bit on every platform.
class ReadableFile {
 public:
  virtual ~ReadableFile() = default;
  // Reads up to `count` bytes from the current position into `bytes` and returns how many were
  // read: fewer than asked only where the file ends or reading fails.
  virtual std::size_t Read(std::uint8_t* bytes, std::size_t count) = 0;
  // Moves the position to `offset` bytes from the start; false when it cannot.
  virtual bool Seek(std::uint64_t offset) = 0;
  // The file's length in bytes.
  virtual std::uint64_t Length() = 0;
};

// The file a run writes its result into: a new file beside the target, put in place over it
// only when complete; or, where the target is a device or a pipe, the target itself, written
// in place. Destroyed without PutInPlace, a new file is removed.
class WritableFile {
 public:
  virtual ~WritableFile() = default;
  // Writes `count` bytes after those written before; false when they could not all be written
  // (a full disk).
  virtual bool Write(const std::uint8_t* bytes, std::size_t count) = 0;
  // Has the system begin writing what was written so far to its disk, without waiting for it,
  // where it can. A run calls it every few MiB, so that the writing out that replacing the old
  // file needs is done while the picture is composed rather than all at once at the end.
  virtual void StartWritingOut() = 0;
  // Whether this is the target itself, written in place (a device or a pipe), rather than a
  // new file.
  virtual bool InPlace() const = 0;
  // Closes the file and puts it over the target in one step. Returns None; OutputWriteFailed
  // when closing failed; OutputOpenFailed when the target could not be replaced (the new file
  // is then removed).
  virtual Fault PutInPlace() = 0;
};

class Platform {
 public:
  virtual ~Platform() = default;

  // The current working directory, or nothing when it cannot be queried.
  virtual std::optional<std::string> CurrentDirectory() = 0;

  // The path of `name` in `folder`: the two joined by the platform's separator as they are (a
  // folder that ends in one, such as a root, gives two in a row).
  virtual std::string PathIn(const std::string& folder, const std::string& name) = 0;

  // Opens `path` for reading, or nothing when it does not open or is no regular file: a
  // folder, a pipe or a device is no layer (opening a pipe would wait for a writer, reading a
  // terminal for its user).
  virtual std::unique_ptr<ReadableFile> OpenForReading(const std::string& path) = 0;

  // Begins the output of a run for `target`, or nothing when the target's folder takes no new
  // file (or the target, where it is a device or pipe, does not open).
  virtual std::unique_ptr<WritableFile> CreateOutput(const std::string& target) = 0;

  // The processors this process may run on, at least 1. With one, a second thread would only
  // take turns with the first.
  virtual unsigned UsableProcessors() = 0;
};

}  // namespace varnowel
