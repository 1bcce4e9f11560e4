// The output of a run on Windows, and the system calls that make its result durable.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

#include "varnowel/platform.h"

namespace varnowel {

// The calls an output makes to take room, flush, replace and remove its file, behind one seam
// so that their order can be followed. Each does what the function named beside it does and
// answers as it does (nonzero on success, the error from GetLastError otherwise).
class Win32FileCalls {
 public:
  virtual ~Win32FileCalls() = default;
  // SetFileInformationByHandle with FileAllocationInfo
  virtual BOOL Reserve(HANDLE file, std::uint64_t bytes);
  virtual BOOL Flush(HANDLE file);                                   // FlushFileBuffers
  virtual BOOL Close(HANDLE file);                                   // CloseHandle
  virtual BOOL Move(const char* from, const char* to, DWORD flags);  // MoveFileExA
  virtual BOOL Delete(const char* path);                             // DeleteFileA
};

// The output for `target` (see Platform::CreateOutput), making its calls through `calls`,
// which must outlive it.
std::unique_ptr<WritableFile> CreateWin32Output(const std::string& target,
                                                Win32FileCalls& calls);

}  // namespace varnowel
