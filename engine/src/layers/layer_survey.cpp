// The survey of one layer file: opened once, its headers read and checked, kept open for the run.
#include "varnowel/layers/layer_survey.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <vector>

#include "layer_file.h"

namespace varnowel {

namespace {

std::uint64_t LengthOf(std::FILE* file) {
#ifdef _WIN32
  if (_fseeki64(file, 0, SEEK_END) != 0) return 0;
  long long length = _ftelli64(file);
#else
  if (fseeko(file, 0, SEEK_END) != 0) return 0;
  off_t length = ftello(file);
#endif
  return length < 0 ? 0 : static_cast<std::uint64_t>(length);
}

// A pipe, a socket or a device is no layer file: opening a pipe waits for a writer and reading
// a terminal waits for its user. Windows paths name no such things among files.
bool IsPipeOrDevice(const std::string& path) {
#ifdef _WIN32
  (void)path;
  return false;
#else
  struct stat info;
  return stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode);
#endif
}

}  // namespace

LayerSurvey SurveyLayer(const std::string& path) {
  LayerSurvey survey;
  survey.path = path;
  survey.fault = Fault::LayerNotFound;
  if (IsPipeOrDevice(path)) return survey;
  FilePtr file(std::fopen(path.c_str(), "rb"));
  if (!file) return survey;
  std::vector<std::uint8_t> head(kHeadBytes);
  head.resize(std::fread(head.data(), 1, head.size(), file.get()));
  // A directory opens for reading on POSIX but yields a read error, not an end of file.
  if (std::ferror(file.get())) return survey;

  const LayerHeader header = ReadLayerHeader(head, LengthOf(file.get()));
  survey.fault = header.fault;
  survey.refusal = header.refusal;
  survey.bitCount = header.bitCount;
  survey.hasSize = header.hasSize;
  if (header.hasSize) survey.size = {header.layout.width, header.layout.height};
  if (header.fault == Fault::None) {
    survey.file = std::make_shared<OpenLayer>(OpenLayer{path, std::move(file), header.layout});
  }
  return survey;
}

}  // namespace varnowel
