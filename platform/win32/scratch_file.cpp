// The Windows scratch file: made new in the user's temporary folder with
// FILE_FLAG_DELETE_ON_CLOSE, so that the system removes it when its one handle is closed,
// which it does for a process however the process ends. FILE_ATTRIBUTE_TEMPORARY keeps its
// pages in memory where there is room rather than writing them out.
#include "scratch_file.h"

#include <windows.h>

#include "file_at.h"

namespace varnowel {

namespace {

class Win32ScratchFile final : public ScratchFile {
 public:
  explicit Win32ScratchFile(HANDLE file) : file_(file) {}
  ~Win32ScratchFile() override { CloseHandle(file_); }
  Win32ScratchFile(const Win32ScratchFile&) = delete;
  Win32ScratchFile& operator=(const Win32ScratchFile&) = delete;

  bool WriteAt(std::uint64_t offset, const std::uint8_t* bytes, std::size_t count) override {
    return WriteAllAt(file_, offset, bytes, count);
  }

  bool ReadAt(std::uint64_t offset, std::uint8_t* bytes, std::size_t count) override {
    return ReadAllAt(file_, offset, bytes, count);
  }

 private:
  HANDLE file_;
};

}  // namespace

std::unique_ptr<ScratchFile> CreateWin32ScratchFile() {
  // Wide names: the user's temporary folder may hold characters of no 8-bit code page.
  wchar_t folder[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
  if (length == 0 || length > MAX_PATH) return nullptr;
  // Names as GetTempFileName makes them from a number, "vnrXXXX.tmp", from a start that
  // differs from process to process; a name in use is passed over.
  unsigned unique = (GetTickCount() ^ GetCurrentProcessId() << 16) & 0xFFFF;
  for (int attempt = 0; attempt < 0x10000; ++attempt, unique = (unique + 1) & 0xFFFF) {
    wchar_t name[MAX_PATH];
    if (GetTempFileNameW(folder, L"vnr", unique == 0 ? 1 : unique, name) == 0) return nullptr;
    const HANDLE file =
        CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                    FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file != INVALID_HANDLE_VALUE) return std::make_unique<Win32ScratchFile>(file);
    if (GetLastError() != ERROR_FILE_EXISTS) return nullptr;
  }
  return nullptr;
}

}  // namespace varnowel
