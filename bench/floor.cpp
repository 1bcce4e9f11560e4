// The floor of bench/compare: what composing would cost with no pixel work at all. Reads every
// layer file whole and writes a file of the result's size (24 bits, whatever the layers hold)
// through one 1 MiB buffer, a block of each layer then a block of the output in turn, as the
// compositor's bands do, and waits until the file is on the disk (fdatasync).
//
// Usage: varnowel_floor OUTPUT LAYER...
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

#include "varnowel/layers/bmp_layout.h"

namespace {

constexpr std::size_t kBlockBytes = std::size_t(1) << 20;

// Reads up to `count` bytes; returns how many, or -1 on an error.
ssize_t ReadBlock(int file, char* bytes, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    const ssize_t got = read(file, bytes + done, count - done);
    if (got < 0) return -1;
    if (got == 0) break;
    done += std::size_t(got);
  }
  return ssize_t(done);
}

bool WriteBlock(int file, const char* bytes, std::size_t count) {
  while (count > 0) {
    const ssize_t put = write(file, bytes, count);
    if (put <= 0) return false;
    bytes += put;
    count -= std::size_t(put);
  }
  return true;
}

// The size of the result composed from layers of the first one's size, read from its header
// (width and height sit at the same place in every Windows header); 0 when it holds none.
std::uint64_t ResultSize(int layer) {
  using namespace varnowel::bmp;
  std::array<std::uint8_t, kOffsetHeight + 4> header{};
  if (pread(layer, header.data(), header.size(), 0) != ssize_t(header.size())) return 0;
  const std::int32_t height = ReadI32(header, kOffsetHeight);
  return FileSize(ReadI32(header, kOffsetWidth), height < 0 ? -height : height);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s OUTPUT LAYER...\n", argv[0]);
    return 2;
  }
  std::vector<int> layers;
  for (int i = 2; i < argc; ++i) {
    layers.push_back(open(argv[i], O_RDONLY));
    if (layers.back() < 0) {
      std::perror(argv[i]);
      return 1;
    }
  }
  std::uint64_t outputLeft = ResultSize(layers[0]);
  if (outputLeft == 0) {
    std::fprintf(stderr, "%s: no BMP header\n", argv[2]);
    return 1;
  }
  const int output = open(argv[1], O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (output < 0) {
    std::perror(argv[1]);
    return 1;
  }
  std::vector<char> block(kBlockBytes);
  std::vector<bool> layerDone(layers.size(), false);
  bool reading = true;
  while (reading || outputLeft > 0) {
    reading = false;
    for (std::size_t i = 0; i < layers.size(); ++i) {
      if (layerDone[i]) continue;
      const ssize_t got = ReadBlock(layers[i], block.data(), block.size());
      if (got < 0) {
        std::perror(argv[i + 2]);
        return 1;
      }
      layerDone[i] = got == 0;
      reading = reading || got > 0;
    }
    const std::size_t count = std::size_t(std::min<std::uint64_t>(outputLeft, block.size()));
    if (!WriteBlock(output, block.data(), count)) {
      std::perror(argv[1]);
      return 1;
    }
    outputLeft -= count;
  }
  // On the disk before it counts as written, as varnowel-compose's result is.
  if (fdatasync(output) != 0 || close(output) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
