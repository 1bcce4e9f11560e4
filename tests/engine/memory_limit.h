// What the tests run under a limit on the address space need to know: whether a limit can
// hold, and how much the process maps before it is set.
#pragma once

#include <unistd.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>

namespace varnowel::test {

// Whether the tests run under AddressSanitizer, which reserves far more address space than any
// limit allows and ends a process whose new fails rather than throwing.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
inline constexpr bool kAddressSanitizer = __has_feature(address_sanitizer);
#else
inline constexpr bool kAddressSanitizer = false;
#endif

// The address space the process maps now (from /proc), or 0 when it cannot be told.
inline std::uint64_t AddressSpaceNow() {
  std::uint64_t pages = 0;
  if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%" SCNu64, &pages) != 1) pages = 0;
    std::fclose(statm);
  }
  return pages * std::uint64_t(sysconf(_SC_PAGESIZE));
}

}  // namespace varnowel::test
