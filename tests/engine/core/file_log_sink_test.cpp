// The log file: bounded, one older copy kept, every line whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/file_log_sink.hpp"
#include "tests/support/temp_dir.hpp"

namespace kribble {
namespace {

// Writes entries through FileLogSink into a temporary directory and compares the files on disk
// byte for byte or line by line. The tests cover moving a full file aside, carrying on with a file
// that already exists, cutting an entry too long for a file, and a path that cannot be opened.
// Where a file is read while its sink is still open, Flush comes first; elsewhere the sink's block
// ends before the read.
std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// A newline at the end adds no empty line, and a missing one goes unnoticed; tests that care about
// it compare ReadText instead.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// "[    0.000] info    " is 20 bytes, so an entry of n characters makes a line of n + 21 bytes.
std::string Line(const std::string& text) { return "[    0.000] info    " + text; }

TEST(FileLogSink, PastItsSizeTheFileBecomesTheOlderCopyAndANewOneStarts) {
  testing::TempDir dir;
  const auto path = std::filesystem::path(dir.path()) / "kribble.log";
  const auto older = std::filesystem::path(dir.path()) / "kribble.log.1";
  {
    FileLogSink sink(path.string(), 130);
    ASSERT_TRUE(sink.isOpen());
    // Lines of 60 bytes: two fit in 130, the third starts a new file.
    for (const char* text : {"first  ................................", "second ................................",
                             "third  ................................", "fourth ................................"}) {
      sink.Write({LogLevel::Info, 0.0f, text});
      sink.Flush();
    }
    // Two lines take 120 bytes and a third would make 180, so the file moved aside once, before
    // "third".
    EXPECT_EQ(Lines(ReadText(older)), (std::vector<std::string>{Line("first  ................................"),
                                                                  Line("second ................................")}));
    EXPECT_EQ(Lines(ReadText(path)), (std::vector<std::string>{Line("third  ................................"),
                                                                 Line("fourth ................................")}));
    // The next rotation replaces the older copy: only one is kept.
    sink.Write({LogLevel::Warning, 1.5f, "fifth  ................................"});
    sink.Flush();
    EXPECT_EQ(Lines(ReadText(older)), (std::vector<std::string>{Line("third  ................................"),
                                                                  Line("fourth ................................")}));
    // Level names are padded to eight characters, so "warning" is followed by one space where
    // "info" has four.
    EXPECT_EQ(ReadText(path), "[    1.500] warning fifth  ................................\n");
  }
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) names.push_back(entry.path().filename());
  // The directory iterator gives its entries in no fixed order.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"kribble.log", "kribble.log.1"}));
}

TEST(FileLogSink, AFileLeftFromAnEarlierLaunchCountsTowardsTheSize) {
  testing::TempDir dir;
  const auto path = std::filesystem::path(dir.path()) / "kribble.log";
  { std::ofstream(path) << std::string(90, 'x') << "\n"; }
  {
    // The file already holds 91 bytes and the new line needs 10 + 21 = 31. Together that is 122,
    // over 100, so the old content moves aside before the first write.
    FileLogSink sink(path.string(), 100);
    sink.Write({LogLevel::Info, 0.0f, "new launch"});
  }
  EXPECT_EQ(ReadText(std::filesystem::path(dir.path()) / "kribble.log.1"), std::string(90, 'x') + "\n");
  EXPECT_EQ(ReadText(path), Line("new launch") + "\n");
  // Below the size the file is appended to, as before.
  {
    // Now 31 bytes are there and "again" adds 5 + 21 = 26, which makes 57 and fits.
    FileLogSink sink(path.string(), 100);
    sink.Write({LogLevel::Error, 0.0f, "again"});
  }
  EXPECT_EQ(ReadText(path), Line("new launch") + "\n[    0.000] error   again\n");
}

TEST(FileLogSink, AnEntryLongerThanAWholeFileIsCutOnACharacterWithANote) {
  testing::TempDir dir;
  const auto path = std::filesystem::path(dir.path()) / "kribble.log";
  std::string text;
  for (int i = 0; i < 100; ++i) text += "\xC3\xA9";  // é, two bytes each
  {
    FileLogSink sink(path.string(), 121);
    // These 26 bytes move to the older copy when the long entry comes, so that entry is cut to fit
    // an empty file and not the rest of this one.
    sink.Write({LogLevel::Info, 0.0f, "short"});
    sink.Write({LogLevel::Info, 0.0f, text});
  }
  EXPECT_EQ(ReadText(std::filesystem::path(dir.path()) / "kribble.log.1"), Line("short") + "\n");
  const std::string kept = ReadText(path);
  EXPECT_LE(kept.size(), 121u);
  // 121 - 21 - 64 leaves 36 bytes: eighteen whole characters.
  std::string start;
  for (int i = 0; i < 18; ++i) start += "\xC3\xA9";
  // Of the 200 bytes of text 36 are kept, so the note says 164. With the prefix and the newline
  // the line is 96 bytes, within the limit of 121.
  EXPECT_EQ(kept, Line(start) + " [164 bytes more not kept in this file]\n");
}

TEST(FileLogSink, AFileThatCannotBeOpenedTakesNothing) {
  testing::TempDir dir;
  FileLogSink sink((std::filesystem::path(dir.path()) / "missing" / "kribble.log").string(), 100);
  EXPECT_FALSE(sink.isOpen());
  sink.Write({LogLevel::Info, 0.0f, "nowhere"});
  sink.Flush();
  // The sink does not create the missing directory, neither when it is made nor when it is written
  // to.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(dir.path()) / "missing"));
}

}  // namespace
}  // namespace kribble
