// The file a run writes: a new file beside its target, put in place only when complete.
#include "output_file.h"

namespace varnowel {

OutputFile::OutputFile(Platform& platform, std::string target)
    : platform_(platform), target_(std::move(target)) {}

Status OutputFile::Open() {
  if (!target_.empty()) file_ = platform_.CreateOutput(target_);
  if (!file_) return {Fault::OutputOpenFailed, target_};
  return {};
}

bool OutputFile::Write(const void* bytes, std::size_t count) {
  constexpr std::uint64_t kWriteOutStep = 4 << 20;
  if (!file_->Write(static_cast<const std::uint8_t*>(bytes), count)) return false;
  written_ += count;
  if (written_ - writtenOut_ >= kWriteOutStep) {
    file_->StartWritingOut();
    writtenOut_ = written_;
  }
  return true;
}

Status OutputFile::Commit() {
  const Fault fault = file_->PutInPlace();
  file_.reset();
  return {fault, fault == Fault::None ? std::string() : target_};
}

}  // namespace varnowel
