// The files of one run: the checked layer streams and the output being written.
#include "job_files.h"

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

LayerCheck CheckSurveys(Geometry size, std::span<const LayerSurvey> surveys) {
  for (const Fault fault : {Fault::LayerNotFound, Fault::LayerUnsupported}) {
    for (std::size_t i = 0; i < surveys.size(); ++i) {
      if (surveys[i].fault == fault) return {surveys[i].status(), i};
    }
  }
  for (std::size_t i = 0; i < surveys.size(); ++i) {
    if (surveys[i].size.width != size.width || surveys[i].size.height != size.height)
      return {{Fault::SizesDiffer, surveys[i].path}, i};
  }
  for (std::size_t i = 0; i < surveys.size(); ++i) {
    if (!surveys[i].status().ok()) return {surveys[i].status(), i};
    // A survey serves one run, which closes its file.
    if (!surveys[i].file || !surveys[i].file->file)
      return {{Fault::LayerNotFound, surveys[i].path}, i};
  }
  if (size.width < 0 || size.height < 0 ||
      bmp::FileSize(size.width, size.height) > bmp::kMaxFileSize)
    return {{Fault::TooLarge, {}}, 0};
  return {};
}

Status OpenJobFiles(Geometry size, std::span<const LayerSource> layers,
                    std::span<const LayerSurvey> surveys, const std::string& outputPath,
                    Platform& platform, JobFiles& files) {
  if (const LayerCheck check = CheckSurveys(size, surveys); !check.status.ok())
    return check.status;
  files.layers.clear();
  files.layers.reserve(layers.size());
  for (std::size_t i = 0; i < layers.size(); ++i) {
    files.layers.push_back({surveys[i].file, layers[i].transparency, layers[i].grayscale});
  }
  files.output.emplace(platform, outputPath);
  return files.output->Open();
}

}  // namespace varnowel
