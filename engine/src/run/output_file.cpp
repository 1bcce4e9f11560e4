// The file a run writes: a new file beside its target, put in place only when complete.
#include "output_file.h"

#include <cstdio>

namespace varnowel {

OutputFile::OutputFile(Platform& platform, std::string target)
    : platform_(platform), target_(std::move(target)) {}

OutputFile::~OutputFile() {
  if (stream_) std::fclose(stream_);
  if (!committed_ && !inPlace_ && !writtenPath_.empty()) std::remove(writtenPath_.c_str());
}

Status OutputFile::Open() {
  const Status failed{Fault::OutputOpenFailed, target_};
  if (target_.empty()) return failed;
  inPlace_ = platform_.IsSpecialFile(target_);
  if (inPlace_) {
    writtenPath_ = target_;
  } else {
    auto temporary = platform_.CreateTemporaryFileBeside(target_);
    if (!temporary) return failed;
    writtenPath_ = *temporary;
  }
  stream_ = std::fopen(writtenPath_.c_str(), "wb");
  return stream_ ? Status{} : failed;
}

bool OutputFile::Write(const void* bytes, std::size_t count) {
  constexpr std::uint64_t kWriteOutStep = 4 << 20;
  if (std::fwrite(bytes, 1, count, stream_) != count) return false;
  written_ += count;
  if (!inPlace_ && written_ - writtenOut_ >= kWriteOutStep) {
    platform_.StartWritingOut(stream_);
    writtenOut_ = written_;
  }
  return std::ferror(stream_) == 0;
}

Status OutputFile::Commit() {
  const int closed = std::fclose(stream_);
  stream_ = nullptr;
  if (closed != 0) return {Fault::OutputWriteFailed, target_};
  if (!inPlace_ && !platform_.MoveIntoPlace(writtenPath_, target_))
    return {Fault::OutputOpenFailed, target_};
  committed_ = true;
  return {};
}

}  // namespace varnowel
