// The engine's platform on Windows; paths are in the process code page.
#include <windows.h>

#include <algorithm>
#include <bit>
#include <vector>

#include "native_platform.h"
#include "win32/output_file.h"
#include "win32/scratch_file.h"
#include "win32/wic_decoders.h"

namespace varnowel {

namespace {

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
  static Win32FileCalls systemCalls;
  return CreateWin32Output(target, systemCalls);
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
