// The file a run writes: a new file beside its target, put in place only when complete and on
// the disk.
#include "output_file.h"

namespace varnowel {

OutputFile::OutputFile(Platform& platform, std::string target)
    : platform_(platform), target_(std::move(target)) {}

Status OutputFile::Open(std::uint64_t bytes) {
  if (!target_.empty()) file_ = platform_.CreateOutput(target_);
  if (!file_) return {Fault::OutputOpenFailed, target_};
  file_->Reserve(bytes);
  return {};
}

bool OutputFile::Write(const void* bytes, std::size_t count) {
  if (!file_->Write(static_cast<const std::uint8_t*>(bytes), count)) return false;
  Written(count);
  return true;
}

bool OutputFile::WriteAt(std::uint64_t offset, const void* bytes, std::size_t count) {
  if (!file_->WriteAt(offset, static_cast<const std::uint8_t*>(bytes), count)) return false;
  Written(count);
  return true;
}

void OutputFile::Written(std::size_t count) {
  constexpr std::uint64_t kWriteOutStep = 4 << 20;
  written_ += count;
  if (written_ - writtenOut_ >= kWriteOutStep) {
    file_->StartWritingOut();
    writtenOut_ = written_;
  }
}

Status OutputFile::Commit(const RunControl& control) {
  // A stop is looked for again after the flush, which may wait for the disk for seconds:
  // until the old file is replaced, a stop leaves it as it was.
  Fault fault = control.Stopped() ? Fault::Stopped : file_->Flush();
  if (fault == Fault::None && control.Stopped()) fault = Fault::Stopped;
  if (fault == Fault::None) fault = file_->PutInPlace();
  file_.reset();
  if (fault == Fault::Stopped) return {fault, {}};
  return {fault, fault == Fault::None ? std::string() : target_};
}

}  // namespace varnowel
