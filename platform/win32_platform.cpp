// The engine's platform on Windows; paths are in the process code page.
#include <windows.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <vector>

#include "native_platform.h"
#include "win32/scratch_file.h"
#include "win32/wic_decoders.h"

namespace varnowel {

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

class Win32ReadableFile final : public ReadableFile {
 public:
  explicit Win32ReadableFile(HANDLE file) : file_(file) {}
  ~Win32ReadableFile() override { CloseHandle(file_); }

  std::size_t Read(std::uint8_t* bytes, std::size_t count) override {
    std::size_t done = 0;
    while (done < count) {
      const DWORD asked = DWORD(std::min<std::size_t>(count - done, 1u << 30));
      DWORD got = 0;
      if (!ReadFile(file_, bytes + done, asked, &got, nullptr) || got == 0) break;
      done += got;
    }
    return done;
  }

  bool Seek(std::uint64_t offset) override {
    LARGE_INTEGER to;
    to.QuadPart = LONGLONG(offset);
    return offset <= std::uint64_t(INT64_MAX) && SetFilePointerEx(file_, to, nullptr, FILE_BEGIN);
  }

  std::uint64_t Length() override {
    LARGE_INTEGER size;
    return GetFileSizeEx(file_, &size) && size.QuadPart > 0 ? std::uint64_t(size.QuadPart) : 0;
  }

 private:
  HANDLE file_;
};

// A new file beside the target, made and written through one handle, moved over the target
// when complete; or the target itself where it is a device.
class Win32WritableFile final : public WritableFile {
 public:
  Win32WritableFile(HANDLE file, std::string written, std::string target)
      : file_(file), written_(std::move(written)), target_(std::move(target)) {}

  ~Win32WritableFile() override {
    if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
    if (!placed_ && !InPlace()) DeleteFileA(written_.c_str());
  }

  bool Write(const std::uint8_t* bytes, std::size_t count) override {
    while (count > 0) {
      const DWORD asked = DWORD(std::min<std::size_t>(count, 1u << 30));
      DWORD written = 0;
      if (!WriteFile(file_, bytes, asked, &written, nullptr) || written == 0) return false;
      bytes += written;
      count -= written;
    }
    return true;
  }

  // Nothing to start: replacing a file on Windows does not wait for its data to be written out.
  void StartWritingOut() override {}

  Fault PutInPlace() override {
    const bool closed = CloseHandle(file_) != 0;
    file_ = INVALID_HANDLE_VALUE;
    if (!closed) return Fault::OutputWriteFailed;
    if (InPlace()) return Fault::None;
    if (!MoveFileExA(written_.c_str(), target_.c_str(), MOVEFILE_REPLACE_EXISTING))
      return Fault::OutputOpenFailed;
    placed_ = true;
    return Fault::None;
  }

  bool InPlace() const override { return written_ == target_; }

 private:

  HANDLE file_;
  std::string written_;  // the new file, or the target when written in place
  std::string target_;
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

std::optional<std::string> NativePlatform::CurrentDirectory() {
  std::vector<char> buffer(256);
  for (;;) {
    const DWORD length = GetCurrentDirectoryA(static_cast<DWORD>(buffer.size()), buffer.data());
    if (length == 0) return std::nullopt;
    // Too small a buffer is answered with the size needed, terminator included.
    if (length < buffer.size()) return std::string(buffer.data(), length);
    buffer.resize(length);
  }
}

std::string NativePlatform::PathIn(const std::string& folder, const std::string& name) {
  return folder + '\\' + name;
}

std::unique_ptr<ReadableFile> NativePlatform::OpenForReading(const std::string& path) {
  // Shared as the C library shares the files it opens: others may read and write, not delete.
  // A folder does not open without FILE_FLAG_BACKUP_SEMANTICS.
  const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  if (GetFileType(file) != FILE_TYPE_DISK) {
    CloseHandle(file);
    return nullptr;
  }
  return std::make_unique<Win32ReadableFile>(file);
}

std::unique_ptr<WritableFile> NativePlatform::CreateOutput(const std::string& target) {
  if (IsSpecialFile(target)) {
    // A device is written in place; a folder does not open for writing.
    const HANDLE file = CreateFileA(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return nullptr;
    return std::make_unique<Win32WritableFile>(file, target, target);
  }
  std::string path;
  const HANDLE file = CreateBeside(target, path);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  return std::make_unique<Win32WritableFile>(file, path, target);
}

std::unique_ptr<PhotoDecoder> NativePlatform::OpenPhoto(PhotoFormat format, ReadableFile& file) {
  return OpenWicDecoder(format, file);
}

std::unique_ptr<ScratchFile> NativePlatform::CreateScratchFile() {
  return CreateWin32ScratchFile();
}

unsigned NativePlatform::UsableProcessors() {
  DWORD_PTR process = 0, system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0)
    return unsigned(std::popcount(process));
  return 1;
}

}  // namespace varnowel
