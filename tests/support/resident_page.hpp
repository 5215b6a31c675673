// Whether a page of this process is resident, and constants to watch, far from anything else: a fault
// maps in the pages around it too (the kernel's fault-around, 64 KiB), so a page read near a watched
// one would bring it back.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

#include <gtest/gtest.h>

namespace kribble::testing {

constexpr size_t kPageBytes = 4096;
constexpr size_t kApart = 128 * 1024;

struct alignas(kApart) WatchedConstants {
  unsigned char block[4][kApart];
};
// Read-only pages 1, 2 and 3 (block 0 keeps them apart from what lies before), each starting with its
// number. Each test watches pages of its own.
inline const WatchedConstants kWatchedConstants = {{{0}, {1}, {2}, {3}}};

inline const unsigned char* WatchedPage(int n) { return kWatchedConstants.block[n]; }

inline unsigned char ReadByte(const void* at) { return *static_cast<const volatile unsigned char*>(at); }

inline bool Resident(const void* at) {
  const int map = open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
  uint64_t entry = 0;
  const off_t offset = static_cast<off_t>(reinterpret_cast<uintptr_t>(at) / kPageBytes * sizeof entry);
  const bool read = map >= 0 && pread(map, &entry, sizeof entry, offset) == static_cast<ssize_t>(sizeof entry);
  if (map >= 0) close(map);
  EXPECT_TRUE(read) << "cannot read /proc/self/pagemap";
  return entry >> 63;
}

}  // namespace kribble::testing
