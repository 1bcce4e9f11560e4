// The output of a run on Windows: a new file beside the target, flushed and moved over it
// through to the disk; or the target itself where it is a device.
#include "output_file.h"

#include <cstdio>

#include "file_at.h"

namespace varnowel {

BOOL Win32FileCalls::Reserve(HANDLE file, std::uint64_t bytes) {
  FILE_ALLOCATION_INFO room;
  room.AllocationSize.QuadPart = LONGLONG(bytes);
  return SetFileInformationByHandle(file, FileAllocationInfo, &room, sizeof room);
}
BOOL Win32FileCalls::Flush(HANDLE file) { return ::FlushFileBuffers(file); }
BOOL Win32FileCalls::Close(HANDLE file) { return ::CloseHandle(file); }
BOOL Win32FileCalls::Move(const char* from, const char* to, DWORD flags) {
  return ::MoveFileExA(from, to, flags);
}
BOOL Win32FileCalls::Delete(const char* path) { return ::DeleteFileA(path); }

namespace {

// The folder part of `path`, with its separator, or "" for a bare name; "C:" stays "C:". The
// walk goes character by character (CharNextA) because a trail byte of a double-byte
// character may be 0x5C, the backslash.
std::string FolderOf(const std::string& path) {
  const char* folderEnd = nullptr;
  for (const char* at = path.c_str(); *at != '\0'; at = CharNextA(at)) {
    if (*at == '\\' || *at == '/' || *at == ':') folderEnd = at + 1;
  }
  return folderEnd == nullptr ? std::string() : std::string(path.c_str(), folderEnd);
}

// A new file beside the target, made and written through one handle, moved over the target
// when complete; or the target itself where it is a device.
class Win32WritableFile final : public WritableFile {
 public:
  Win32WritableFile(HANDLE file, std::string written, std::string target, Win32FileCalls& calls)
      : file_(file), written_(std::move(written)), target_(std::move(target)), calls_(calls) {}

  ~Win32WritableFile() override {
    if (file_ != INVALID_HANDLE_VALUE) calls_.Close(file_);
    if (!placed_ && !InPlace()) calls_.Delete(written_.c_str());
  }

  // The clusters are taken without moving the end of the file, which stays where the writing
  // has got to.
  void Reserve(std::uint64_t bytes) override {
    if (!InPlace()) calls_.Reserve(file_, bytes);
  }

  bool Write(const std::uint8_t* bytes, std::size_t count) override {
    return WriteAll(file_, bytes, count);
  }

  bool WriteAt(std::uint64_t offset, const std::uint8_t* bytes, std::size_t count) override {
    return WriteAllAt(file_, offset, bytes, count);
  }

  // Nothing to start: Windows writes a file's data out on its own, and the flush waits for
  // the rest.
  void StartWritingOut() override {}

  Fault Flush() override {
    // A device has no cache of ours to flush.
    const bool flushed = InPlace() || calls_.Flush(file_);
    const bool closed = calls_.Close(file_);
    file_ = INVALID_HANDLE_VALUE;
    return flushed && closed ? Fault::None : Fault::OutputWriteFailed;
  }

  Fault PutInPlace() override {
    if (InPlace()) return Fault::None;
    // Write-through: the call returns once the move itself is on the disk.
    if (!calls_.Move(written_.c_str(), target_.c_str(),
                            MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      return Fault::OutputOpenFailed;
    placed_ = true;
    return Fault::None;
  }

  bool InPlace() const override { return written_ == target_; }

 private:
  HANDLE file_;
  std::string written_;  // the new file, or the target when written in place
  std::string target_;
  Win32FileCalls& calls_;
  bool placed_ = false;
};

// Whether `target` names a device (NUL, CON, COM1, \\.\...) or a folder rather than a disk
// file. Device names need not answer GetFileAttributes as files do; what the opened handle is
// tells them apart.
bool IsSpecialFile(const std::string& target) {
  const DWORD attributes = GetFileAttributesA(target.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return true;
  const HANDLE file = CreateFileA(target.c_str(), 0,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const DWORD type = GetFileType(file);
  CloseHandle(file);
  return type != FILE_TYPE_DISK;
}

// A new file "vnwXXXX.tmp" in the folder of `target`, made by this call (never one that was
// there), or INVALID_HANDLE_VALUE.
HANDLE CreateBeside(const std::string& target, std::string& path) {
  const std::string folder = FolderOf(target);
  // Names as GetTempFileName makes them, from a start that differs from process to process.
  unsigned unique = (GetTickCount() ^ GetCurrentProcessId() << 16) & 0xFFFF;
  for (int attempt = 0; attempt < 0x10000; ++attempt, unique = (unique + 1) & 0xFFFF) {
    char name[16];
    std::snprintf(name, sizeof name, "vnw%X.tmp", unique);
    path = folder + name;
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return file;
  }
  return INVALID_HANDLE_VALUE;
}

}  // namespace

std::unique_ptr<WritableFile> CreateWin32Output(const std::string& target,
                                                Win32FileCalls& calls) {
  if (IsSpecialFile(target)) {
    // A device is written in place; a folder does not open for writing.
    const HANDLE file = CreateFileA(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return nullptr;
    return std::make_unique<Win32WritableFile>(file, target, target, calls);
  }
  std::string path;
  const HANDLE file = CreateBeside(target, path);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  return std::make_unique<Win32WritableFile>(file, path, target, calls);
}

}  // namespace varnowel
