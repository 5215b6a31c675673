// The start-up sweep: our own temporaries go, resumable partial downloads stay, and nothing else is
// touched.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "engine/storage/partial_download.hpp"
#include "engine/storage/storage.hpp"
#include "tests/support/temp_dir.hpp"

namespace kribble::testing {
namespace {

// The folder is filled with look-alikes and with partial downloads that each break one condition,
// then swept once. What is left shows which single difference decides.
TEST(Sweep, RemovesExactlyOurTemporariesAndTheOrphanedParts) {
  TempDir dir;
  struct Case {
    std::string name;
    bool removed;
  };
  // A temporary of ours is a dot, the target's name, ".tmp-" and exactly sixteen lower-case hex
  // digits. The third name has two dots because its target starts with one itself. The last one
  // ends in "g", which is no hex digit.
  const std::vector<Case> plain = {
      {".settings.ini.tmp-0123456789abcdef", true},
      {".forest_friends.mcaddon.tmp-fedcba9876543210", true},
      {"..x.part-info.tmp-00000000000000aa", true},
      {"settings.ini", false},
      {"kribble.log", false},
      {".settings.ini.tmp-0123456789ABCDEF", false},   // upper-case digits: not our pattern
      {".settings.ini.tmp-0123456789abcde", false},    // one digit short
      {".settings.ini.tmp-0123456789abcdef0", false},  // one digit too many
      {"settings.ini.tmp-0123456789abcdef", false},    // no leading dot
      {".tmp-0123456789abcdef", false},                // no target name
      {".video.mp4.tmp-0123456789abcdeg", false},
  };
  for (const Case& c : plain) ASSERT_TRUE(Storage::WriteAll(dir / c.name, std::string("x")));
  // Partial downloads: kept only for a known target with a readable side file.
  const std::string kept = dir / "forest_friends.mcaddon";
  // The pair that must survive: data and a readable side file, for a target in the list given to
  // the sweep.
  ASSERT_TRUE(Storage::WriteAll(partial_download::DataPath(kept), std::string("part")));
  ASSERT_TRUE(partial_download::WriteInfo(kept, {"http://127.0.0.1:1/f", 100, "\"v1\"", ""}));
  // Data and side file are as good as those of the kept target; only its absence from the list
  // condemns it.
  const std::string gone = dir / "old_mode.mcaddon";  // a mode that is no longer in the content
  ASSERT_TRUE(Storage::WriteAll(partial_download::DataPath(gone), std::string("part")));
  ASSERT_TRUE(partial_download::WriteInfo(gone, {"http://127.0.0.1:1/f", 100, "\"v1\"", ""}));
  // A known target whose data has no side file, so nothing tells where it came from or how long it
  // should be.
  const std::string noInfo = dir / "desert_nomads.mcaddon";
  ASSERT_TRUE(Storage::WriteAll(partial_download::DataPath(noInfo), std::string("part")));
  const std::string badInfo = dir / "frost_guardians.mcaddon";
  ASSERT_TRUE(Storage::WriteAll(partial_download::DataPath(badInfo), std::string("part")));
  // The side file stops in the middle of its second line, so it cannot be parsed.
  ASSERT_TRUE(Storage::WriteAll(partial_download::InfoPath(badInfo), std::string("kribble partial download 1\naddress")));
  // A side file far too large for what it holds is not read: its part goes.
  const std::string hugeInfo = dir / "huge.mcaddon";
  ASSERT_TRUE(Storage::WriteAll(partial_download::DataPath(hugeInfo), std::string("part")));
  // Valid when written and then stretched to 2 GiB. The start still reads correctly, so it is the
  // size that makes the sweep refuse it.
  ASSERT_TRUE(partial_download::WriteInfo(hugeInfo, {"http://127.0.0.1:1/f", 100, "\"v1\"", ""}));
  ASSERT_EQ(::truncate(partial_download::InfoPath(hugeInfo).c_str(), off_t{2} << 30), 0);
  // The reverse case: a side file without data has nothing to resume, so it goes even though the
  // target is known.
  const std::string infoOnly = dir / "lone.mcaddon";
  ASSERT_TRUE(partial_download::WriteInfo(infoOnly, {"http://127.0.0.1:1/f", 100, "\"v1\"", ""}));
  // A folder and a link of our pattern are not ours to remove.
  ASSERT_TRUE(std::filesystem::create_directory(dir / ".folder.tmp-0123456789abcdef"));
  // Name and pattern match, but this is a link to settings.ini, which has to stay as well.
  ASSERT_EQ(::symlink("settings.ini", (dir / ".link.tmp-0123456789abcdef").c_str()), 0);

  // Every condemned target except old_mode.mcaddon is in this list, so each of those is removed
  // for its own fault and not for being unknown.
  Storage::SweepLeftovers(dir.path(), {"forest_friends.mcaddon", "desert_nomads.mcaddon", "frost_guardians.mcaddon",
                                       "lone.mcaddon", "huge.mcaddon"});

  for (const Case& c : plain) EXPECT_EQ(std::filesystem::exists(dir / c.name), !c.removed) << c.name;
  EXPECT_TRUE(Storage::Exists(partial_download::DataPath(kept)));
  // The side file must still parse, not merely exist, or the download could not be resumed.
  EXPECT_TRUE(partial_download::ReadInfo(kept));
  // Data and side file go together; either one left alone would be of no use to a later download.
  for (const std::string& target : {gone, noInfo, badInfo, infoOnly, hugeInfo}) {
    EXPECT_FALSE(std::filesystem::exists(partial_download::DataPath(target))) << target;
    EXPECT_FALSE(std::filesystem::exists(partial_download::InfoPath(target))) << target;
  }
  EXPECT_TRUE(std::filesystem::is_directory(dir / ".folder.tmp-0123456789abcdef"));
  // Tests the link itself without following it, so it cannot pass merely because settings.ini
  // exists.
  EXPECT_TRUE(std::filesystem::is_symlink(dir / ".link.tmp-0123456789abcdef"));
}

TEST(Sweep, AMissingDirectoryIsNothingToSweep) {
  TempDir dir;
  Storage::SweepLeftovers(dir / "absent", {});
  // The sweep must not create the folder it was asked to clean.
  EXPECT_FALSE(std::filesystem::exists(dir / "absent"));
}

TEST(PartialInfo, ReadsBackWhatItWroteAndRefusesAnythingElse) {
  // Spaces and quotes in the values show that each field is read to the end of its line and not
  // split at a blank.
  const PartialInfo info{"http://127.0.0.1:8/a b", 12345, "W/\"x y\"", "Wed, 21 Oct 2026 07:28:00 GMT"};
  const std::string text = partial_download::FormatInfo(info);
  auto back = partial_download::ParseInfo(text);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->address, info.address);
  EXPECT_EQ(back->length, info.length);
  EXPECT_EQ(back->etag, info.etag);
  EXPECT_EQ(back->lastModified, info.lastModified);
  // Damaged texts come first: one character short, cut in half and with a letter in front. The
  // FormatInfo calls after them write values that ParseInfo must refuse, such as a length of 0, so
  // the check belongs to reading and not to formatting.
  for (const std::string& bad :
       {std::string(), text.substr(0, text.size() - 1), text.substr(0, text.size() / 2), "x" + text,
        partial_download::FormatInfo({"http://h/", 0, "\"e\"", ""}),
        partial_download::FormatInfo({"http://h/", 5, "", ""}), partial_download::FormatInfo({"", 5, "\"e\"", ""})}) {
    EXPECT_FALSE(partial_download::ParseInfo(bad)) << bad;
  }
  TempDir dir;
  // The line break would let the address add a "length 1" line of its own to the side file.
  // WriteInfo refuses it before anything reaches the disk.
  EXPECT_FALSE(partial_download::WriteInfo(dir / "t", {"http://h/\nlength 1", 5, "\"e\"", ""}));
  EXPECT_FALSE(std::filesystem::exists(partial_download::InfoPath(dir / "t")));
}

}  // namespace
}  // namespace kribble::testing
