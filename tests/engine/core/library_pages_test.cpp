#include "engine/core/library_pages.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>

#include <gtest/gtest.h>

#include "tests/support/resident_page.hpp"

namespace kribble {
namespace {

using testing::ReadByte;
using testing::Resident;
using testing::WatchedPage;

// Data of this program's own, a page of its own.
alignas(testing::kApart) unsigned char gData[2 * testing::kApart] = {21, 22};

// What the program wrote stays, in a writable page and in a read-only one it made writable for a while
// (as a debugger's breakpoint or a text relocation does); an untouched constant page is let go of and
// reads back the same bytes from its file.
TEST(LibraryPages, CodeAndConstantsGoAndComeBackWhatWasWrittenStays) {
  ASSERT_EQ(sysconf(_SC_PAGESIZE), static_cast<long>(testing::kPageBytes));
  const unsigned char* untouched = WatchedPage(1);
  auto* patched = const_cast<unsigned char*>(WatchedPage(2));
  ASSERT_EQ(ReadByte(untouched), 1);
  ASSERT_EQ(mprotect(patched, testing::kPageBytes, PROT_READ | PROT_WRITE), 0);
  patched[0] = 99;
  ASSERT_EQ(mprotect(patched, testing::kPageBytes, PROT_READ), 0);
  gData[0] = 77;
  ASSERT_TRUE(Resident(untouched));

  EXPECT_GT(LetGoOfLibraryPages(), 0u);

  EXPECT_FALSE(Resident(untouched));
  EXPECT_TRUE(Resident(patched));
  EXPECT_TRUE(Resident(gData));
  EXPECT_EQ(ReadByte(untouched), 1);
  EXPECT_EQ(ReadByte(untouched + 1), 0);
  EXPECT_EQ(ReadByte(patched), 99);
  EXPECT_EQ(ReadByte(gData), 77);
  EXPECT_EQ(ReadByte(gData + 1), 22);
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
