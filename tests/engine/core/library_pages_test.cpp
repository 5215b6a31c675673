#include "engine/core/library_pages.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>

#include <gtest/gtest.h>

namespace kribble {
namespace {

constexpr size_t kPage = 4096;

// Pages of this program's own constants and data, each page of its own.
alignas(kPage) const unsigned char kConstants[3 * kPage] = {11, 12, 13, 14, 15, 16, 17, 18};
alignas(kPage) unsigned char gData[2 * kPage] = {21, 22};

unsigned char Read(const void* at) { return *static_cast<const volatile unsigned char*>(at); }

bool Resident(const void* at) {
  const int map = open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
  uint64_t entry = 0;
  const off_t offset = static_cast<off_t>(reinterpret_cast<uintptr_t>(at) / kPage * sizeof entry);
  const bool read = map >= 0 && pread(map, &entry, sizeof entry, offset) == static_cast<ssize_t>(sizeof entry);
  if (map >= 0) close(map);
  EXPECT_TRUE(read) << "cannot read /proc/self/pagemap";
  return entry >> 63;
}

// What the program wrote stays, in a writable page and in a read-only one it made writable for a while
// (as a debugger's breakpoint or a text relocation does); an untouched constant page is let go of and
// reads back the same bytes from its file.
TEST(LibraryPages, CodeAndConstantsGoAndComeBackWhatWasWrittenStays) {
  ASSERT_EQ(sysconf(_SC_PAGESIZE), static_cast<long>(kPage));
  const unsigned char* untouched = kConstants;
  auto* patched = const_cast<unsigned char*>(kConstants + kPage);
  ASSERT_EQ(Read(untouched), 11);
  ASSERT_EQ(mprotect(patched, kPage, PROT_READ | PROT_WRITE), 0);
  patched[0] = 99;
  ASSERT_EQ(mprotect(patched, kPage, PROT_READ), 0);
  gData[0] = 77;
  ASSERT_TRUE(Resident(untouched));

  EXPECT_GT(LetGoOfLibraryPages(), 0u);

  EXPECT_FALSE(Resident(untouched));
  EXPECT_TRUE(Resident(patched));
  EXPECT_TRUE(Resident(gData));
  EXPECT_EQ(Read(untouched), 11);
  EXPECT_EQ(Read(untouched + 7), 18);
  EXPECT_EQ(Read(patched), 99);
  EXPECT_EQ(Read(gData), 77);
  EXPECT_EQ(Read(gData + 1), 22);
}

// Code let go of runs again, its calls through other libraries' tables too, and what it touched on the
// way back is let go of at the next sweep.
TEST(LibraryPages, CodeLetGoOfRunsAgainAndGoesAgain) {
  LetGoOfLibraryPages();
  char text[32];
  std::snprintf(text, sizeof text, "%d-%s", 42, "pages");
  EXPECT_STREQ(text, "42-pages");
  EXPECT_GT(LetGoOfLibraryPages(), 0u);
}

}  // namespace
}  // namespace kribble
