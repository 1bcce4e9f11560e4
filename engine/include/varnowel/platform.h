// What the engine asks of the platform it runs on: files, paths and processors, which standard
// C++ does not offer portably. Each front end supplies one; paths are in the process code page
// and the platform splits and joins them, never the engine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "varnowel/geometry.h"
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
// only when complete and on the disk; or, where the target is a device or a pipe, the target
// itself, written in place. Destroyed before PutInPlace, a new file is removed.
class WritableFile {
 public:
  virtual ~WritableFile() = default;
  // Takes room on the disk for a file of `bytes` at once, where the system can, rather than
  // bit by bit as it grows; what the file holds and its size stay those of what is written.
  // Nothing happens where the system cannot: writing tells whether there is room.
  virtual void Reserve(std::uint64_t bytes) = 0;
  // Writes `count` bytes after those written before; false when they could not all be written
  // (a full disk).
  virtual bool Write(const std::uint8_t* bytes, std::size_t count) = 0;
  // Writes `count` bytes at `offset` from the start of a new file (not of one written in
  // place), whatever was written before; false when they could not all be written.
  virtual bool WriteAt(std::uint64_t offset, const std::uint8_t* bytes, std::size_t count) = 0;
  // Has the system begin writing what was written so far to its disk, without waiting for it,
  // where it can. A run calls it every few MiB, so that the writing out that the flush at the
  // end waits for is done while the picture is composed rather than all at once.
  virtual void StartWritingOut() = 0;
  // Whether this is the target itself, written in place (a device or a pipe), rather than a
  // new file.
  virtual bool InPlace() const = 0;
  // Waits until everything written is on the disk (not for a device or pipe written in place)
  // and closes the file. Returns None, or OutputWriteFailed when either failed.
  virtual Fault Flush() = 0;
  // After Flush: puts the file over the target in one step and waits until that step is on
  // the disk too, so that after a power loss the target holds the old file or the new one,
  // whole. Returns None; OutputOpenFailed when the target could not be replaced (the new file
  // is then removed); OutputWriteFailed when the replacement could not be made durable.
  virtual Fault PutInPlace() = 0;
};

// The picture formats a layer may have besides BMP, which the platform's codecs read. What a
// file is, the engine tells by its first bytes.
enum class PhotoFormat { Png, Jpeg, Gif };

// What a codec learned from a photo's headers.
struct PhotoHeader {
  Fault fault = Fault::None;  // None, LayerUnsupported (why in `refusal`) or LayerDamaged
  Refusal refusal = Refusal::None;
  Geometry size;  // as stored, once read (also of a file then found damaged); the engine turns
                  // a JPEG as its EXIF orientation asks
  std::int32_t bitCount = 0;  // bits a pixel as stored: PNG RGBA of 8 bits 32, JPEG colour 24,
                              // JPEG gray 8, GIF 8
  bool hasAlpha = false;      // a pixel may be less than opaque
  // The rows come top row first in one pass, with memory that follows the width; otherwise the
  // codec holds more (a progressive picture, a codec that decodes the whole picture at once) or
  // gives rows out of order (an interlaced one).
  bool inOrder = false;
};

// Where a row that a decoder gave belongs: its row of the picture as stored, counted from the
// top, and which of its pixels it holds: `firstColumn`, then every `columnStep`th after it.
struct RowPlace {
  std::uint32_t row = 0;
  std::uint32_t firstColumn = 0;
  std::uint32_t columnStep = 1;
};

enum class PhotoRow {
  Decoded,   // a row, or part of one, was decoded
  Finished,  // every row was given before, and the file ends as it should
  Damaged,   // the file turned out damaged or cut short; nothing is decoded after that
  TooLarge,  // the memory the codec needs for the picture cannot be had; nothing follows
};

// A platform codec's decoder of one photo.
class PhotoDecoder {
 public:
  virtual ~PhotoDecoder() = default;
  virtual const PhotoHeader& Header() const = 0;
  // Decodes the next row the codec gives into `bgra`, Header().size.width pixels of four bytes
  // (blue, green, red and a straight alpha), and tells in `place` where it belongs. Most
  // pictures give their rows in order, top row first, each whole; an interlaced one gives rows
  // out of order, or a share of a row's pixels at a time, at their own places in `bgra` (the
  // others left as they are). Every pixel is given once before Finished.
  virtual PhotoRow NextRow(std::uint8_t* bgra, RowPlace& place) = 0;
};

// A nameless file for rows that a run or a preview cannot read in the order it needs them: gone
// when closed, and when the process ends however it ends, where the system allows.
class ScratchFile {
 public:
  virtual ~ScratchFile() = default;
  // Writes `count` bytes at `offset`; false when they could not all be written.
  virtual bool WriteAt(std::uint64_t offset, const std::uint8_t* bytes, std::size_t count) = 0;
  // Reads `count` bytes at `offset`; false when they could not all be read.
  virtual bool ReadAt(std::uint64_t offset, std::uint8_t* bytes, std::size_t count) = 0;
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

  // A decoder of the photo `file` holds in `format`, its headers read from the file's start; or
  // nothing where this platform has no codec for it. The decoder is then the file's only
  // reader, and the file must outlive it. A decoder may be made on one thread and decode on
  // another, one at a time.
  virtual std::unique_ptr<PhotoDecoder> OpenPhoto(PhotoFormat format, ReadableFile& file) = 0;

  // A new scratch file, or nothing when none can be made.
  virtual std::unique_ptr<ScratchFile> CreateScratchFile() = 0;

  // The processors this process may run on, at least 1. With one, a second thread would only
  // take turns with the first.
  virtual unsigned UsableProcessors() = 0;
};

}  // namespace varnowel
