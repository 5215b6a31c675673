/*
 * Tests SettingsStore, which keeps integers by key in a text file of `key=value` lines. The file
 * is read when a store is constructed, so a test prepares the file, builds a store over it, then
 * looks at the values, the folder's entries and the captured log. Normally a change is on disk
 * when SetInt returns. After WriteOnDiskLane it is readable at once, while the write and its
 * result follow as the engine runs. The failure tests put a non-empty directory at the settings
 * path and check which value the store returns to.
 */
#include "engine/storage/settings_store.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <filesystem>
#include <optional>
#include <set>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/storage/storage.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/test_engine.hpp"

namespace kribble {
namespace {

using testing::TempDir;

// `path` is built from `dir`, so `dir` has to stay declared above it. The sink is attached in the
// constructor body, when both `log` and `capture` exist.
struct Fixture {
  Fixture() { log.AddSink(capture); }
  TempDir dir;
  Log log;
  std::shared_ptr<CaptureLogSink> capture = std::make_shared<CaptureLogSink>();
  std::string path = dir / "settings.ini";
  // A failed read comes back as the error in angle brackets, so a comparison fails with the reason
  // on show instead of looking like an empty file.
  std::string FileText() const {
    auto bytes = Storage::ReadAll(path);
    return bytes.ok() ? std::string(bytes->begin(), bytes->end()) : "<" + bytes.error() + ">";
  }
};

TEST(SettingsStore, MissingFileIsAnEmptyStoreWithoutComplaint) {
  Fixture f;
  SettingsStore store(f.path, f.log);
  // Without a default GetInt returns an optional, which tells a missing key from a stored 0; with
  // a default it gives a plain value.
  EXPECT_FALSE(store.GetInt("RateGive").has_value());
  EXPECT_EQ(store.GetInt("RateGive", 0), 0);
  EXPECT_TRUE(f.capture->entries.empty());
  EXPECT_TRUE(f.dir.Entries().empty()) << "reading alone writes nothing";
}

TEST(SettingsStore, EveryChangeIsOnDiskAndSurvivesReload) {
  Fixture f;
  {
    // The scope ends this store before the reload, so the values checked below can only come from
    // the file.
    SettingsStore store(f.path, f.log);
    ASSERT_TRUE(store.SetInt("RateGive", 1).ok());
    EXPECT_EQ(f.FileText(), "RateGive=1\n");
    // INT_MIN and INT_MAX are the ends of the range and must survive being written as text and
    // parsed again.
    ASSERT_TRUE(store.SetInt("a key with spaces", INT_MIN).ok());
    ASSERT_TRUE(store.SetInt("Max", INT_MAX).ok());
    // The second value has to replace the first line. Two lines for one key would make the file
    // unreadable at the next load.
    ASSERT_TRUE(store.SetInt("RateGive", 2).ok());
    ASSERT_TRUE(store.SetInt("gone", 5).ok());
    ASSERT_TRUE(store.DeleteKey("gone").ok());
    // Deleting a key that was not there counts as success.
    ASSERT_TRUE(store.DeleteKey("never there").ok());
  }
  SettingsStore reloaded(f.path, f.log);
  EXPECT_EQ(reloaded.GetInt("RateGive"), 2);
  EXPECT_EQ(reloaded.GetInt("a key with spaces"), INT_MIN);
  EXPECT_EQ(reloaded.GetInt("Max"), INT_MAX);
  EXPECT_FALSE(reloaded.HasKey("gone"));
  EXPECT_TRUE(f.capture->entries.empty());
  // Six changes were saved or skipped, and no temporary file is left beside the settings.
  EXPECT_EQ(f.dir.Entries(), std::vector<std::string>{"settings.ini"});
}

TEST(SettingsStore, RefusesKeysThatWouldBreakTheFile) {
  Fixture f;
  SettingsStore store(f.path, f.log);
  // '=' and the line end separate the parts of the file, so a key holding either would read back
  // as something else; other control characters are refused too. The explicit length 5 keeps the
  // bytes after the NUL, where the string would otherwise stop.
  for (std::string key : {std::string(""), std::string("a=b"), std::string("line\nbreak"), std::string("tab\t"),
                          std::string("nul\0x", 5), std::string("del\x7f")}) {
    Status status = store.SetInt(key, 1);
    EXPECT_FALSE(status.ok()) << "key of " << key.size() << " bytes accepted";
    EXPECT_FALSE(store.HasKey(key));
  }
  // A refused key stops before the disk, so not even an empty settings file appears.
  EXPECT_TRUE(f.dir.Entries().empty());
  EXPECT_TRUE(SettingsStore::IsValidKey("RateGive"));
  // Bytes above 0x7f pass, so keys may be UTF-8; only the control characters and '=' are shut out.
  EXPECT_TRUE(SettingsStore::IsValidKey("ünïcode key"));
}

TEST(SettingsStore, UnreadableFileIsMovedAsideIntactAndLogged) {
  // One bad line condemns the whole file. In the second case RateGive=1 is well formed but still
  // not taken over, because a half-read file would lose the rest at the next save.
  const std::string cases[] = {
      "not a settings file",          // no line end
      "RateGive=1\ngarbage\n",        // a line without '='
      "RateGive=one\n",               // not a number
      "RateGive=99999999999999999\n", // out of range
      "RateGive=1\nRateGive=2\n",     // repeated key
      "=3\n",                         // empty key
      "RateGive=1\r\n",               // foreign line ends
      std::string("\x89PNG\r\n\x1a\n\0\0", 10),
  };
  for (const std::string& content : cases) {
    Fixture f;
    ASSERT_TRUE(Storage::WriteAll(f.path, content).ok());
    SettingsStore store(f.path, f.log);
    EXPECT_FALSE(store.HasKey("RateGive"));

    auto entries = f.dir.Entries();
    // One entry means the bad file was renamed and no new settings file was created merely by
    // loading.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].rfind("settings.ini.unreadable-", 0), 0u) << entries[0];
    auto aside = Storage::ReadAll(f.dir / entries[0]);
    ASSERT_TRUE(aside.ok());
    EXPECT_EQ(std::string(aside->begin(), aside->end()), content);

    ASSERT_EQ(f.capture->entries.size(), 1u);
    EXPECT_EQ(f.capture->entries[0].level, LogLevel::Warning);
    // The warning has to name both the settings path and the new name, so that a user can find the
    // old contents.
    EXPECT_NE(f.capture->entries[0].text.find(f.path), std::string::npos) << f.capture->entries[0].text;
    EXPECT_NE(f.capture->entries[0].text.find(entries[0]), std::string::npos) << f.capture->entries[0].text;

    // The store goes on working with a fresh file beside the one moved aside.
    ASSERT_TRUE(store.SetInt("RateGive", 1).ok());
    EXPECT_EQ(f.FileText(), "RateGive=1\n");
  }
}

TEST(SettingsStore, AFileOverOneMebibyteIsSetAsideUnreadWithTheSameWarning) {
  // Well-formed lines past the limit, and a sparse 2 GiB file that reading whole would cost seconds
  // and as much memory.
  std::string manyKeys;
  // Adds lines until the text passes 1048576 bytes. The keys all differ and each line is valid, so
  // size is the only ground for refusal.
  for (int i = 0; manyKeys.size() <= (size_t{1} << 20); ++i) manyKeys += "Key" + std::to_string(i) + "=1\n";
  for (const bool sparse : {false, true}) {
    Fixture f;
    ASSERT_TRUE(Storage::WriteAll(f.path, sparse ? std::string() : manyKeys).ok());
    if (sparse) {
      // Stretches the empty file to 2 GiB without writing data, so preparing the test costs almost
      // nothing.
      ASSERT_EQ(::truncate(f.path.c_str(), off_t{2} << 30), 0);
    }
    // Taken before the store is built, because its constructor moves the file away from this path.
    const auto size = std::filesystem::file_size(f.path);
    SettingsStore store(f.path, f.log);
    EXPECT_FALSE(store.HasKey("Key0"));

    auto entries = f.dir.Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].rfind("settings.ini.unreadable-", 0), 0u) << entries[0];
    EXPECT_EQ(std::filesystem::file_size(f.dir / entries[0]), size) << "moved aside whole";
    ASSERT_EQ(f.capture->entries.size(), 1u);
    EXPECT_EQ(f.capture->entries[0].level, LogLevel::Warning);
    EXPECT_EQ(f.capture->entries[0].text, "Settings file " + f.path + " is unreadable (cannot read " + f.path +
                                              ": it is larger than 1 MiB); moved aside to " + (f.dir / entries[0]) +
                                              ", starting with empty settings");
  }
}

TEST(SettingsStore, SecondUnreadableFileDoesNotOverwriteTheFirstMovedAside) {
  Fixture f;
  ASSERT_TRUE(Storage::WriteAll(f.path, std::string_view("first bad")).ok());
  { SettingsStore store(f.path, f.log); }
  // The first store has moved its file away, so this write creates a new one at the same path.
  ASSERT_TRUE(Storage::WriteAll(f.path, std::string_view("second bad")).ok());
  { SettingsStore store(f.path, f.log); }
  auto entries = f.dir.Entries();
  ASSERT_EQ(entries.size(), 2u);
  // The names do not tell the test which file came first, so the contents are compared as a set.
  std::set<std::string> contents;
  for (const auto& name : entries) {
    auto bytes = Storage::ReadAll(f.dir / name);
    ASSERT_TRUE(bytes.ok());
    contents.emplace(bytes->begin(), bytes->end());
  }
  EXPECT_EQ(contents, (std::set<std::string>{"first bad", "second bad"}));
}

TEST(SettingsStore, FailedSaveReportsErrorAndKeepsPreviousValue) {
  Fixture f;
  SettingsStore store(f.path, f.log);
  ASSERT_TRUE(store.SetInt("RateGive", 1).ok());
  // The settings path becomes a directory with content, so no rename can replace it.
  std::filesystem::remove(f.path);
  std::filesystem::create_directories(f.path + "/blocker");

  Status status = store.SetInt("RateGive", 7);
  ASSERT_FALSE(status.ok());
  EXPECT_NE(status.error().find(f.path), std::string::npos) << status.error();
  // The new value must not outlive a failed save: memory goes back to 1, the last value that was
  // saved.
  EXPECT_EQ(store.GetInt("RateGive"), 1);
  EXPECT_FALSE(store.SetInt("Fresh", 3).ok());
  // A key that did not exist before goes back to being absent, not to some default value.
  EXPECT_FALSE(store.HasKey("Fresh"));
  EXPECT_TRUE(f.capture->Contains("Settings not saved"));
}

// On the engine's disk lane a change is readable at once and on disk when its result arrives; the
// file ends with the last of several changes.
TEST(SettingsStore, OnTheDiskLaneChangesAreReadableAtOnceAndWrittenInOrder) {
  testing::TestEngine t;
  TempDir dir;
  // Declared after the engine, so it is destroyed before the engine whose log and disk lane it
  // uses.
  SettingsStore store(dir / "settings.ini", t.engine().log());
  store.WriteOnDiskLane(t.engine());
  t.Build([](Engine&) {});
  std::vector<bool> outcomes;
  for (int value : {1, 2, 3}) {
    ASSERT_TRUE(store.SetInt("RateGive", value, [&](const Status& saved) { outcomes.push_back(saved.ok()); }).ok());
    EXPECT_EQ(store.GetInt("RateGive"), value);
  }
  // Results are delivered only while the engine runs, so none can have arrived yet, however fast
  // the disk is.
  EXPECT_TRUE(outcomes.empty()) << "the writes were made before the call returned";
  ASSERT_TRUE(t.RunUntil([&] { return outcomes.size() == 3; }));
  // Every change gets its own result, even though a later one replaces its value.
  EXPECT_EQ(outcomes, (std::vector<bool>{true, true, true}));
  auto bytes = Storage::ReadAll(dir / "settings.ini");
  ASSERT_TRUE(bytes.ok());
  EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "RateGive=3\n");
  // A fresh store reads the file itself, so this does not depend on the first store's memory.
  EXPECT_EQ(SettingsStore(dir / "settings.ini", t.engine().log()).GetInt("RateGive"), 3);
}

TEST(SettingsStore, OnTheDiskLaneAFailedWriteGoesBackToWhatTheDiskHolds) {
  testing::TestEngine t;
  TempDir dir;
  const std::string path = dir / "settings.ini";
  SettingsStore store(path, t.engine().log());
  store.WriteOnDiskLane(t.engine());
  t.Build([](Engine&) {});
  std::optional<Status> first;
  ASSERT_TRUE(store.SetInt("RateGive", 1, [&](const Status& saved) { first = saved; }).ok());
  // The first write has to be finished, so that 1 is what the disk holds when the next one fails.
  ASSERT_TRUE(t.RunUntil([&] { return first.has_value(); }));
  ASSERT_TRUE(first->ok());
  // The settings path becomes a directory with content, so no rename can replace it.
  std::filesystem::remove(path);
  std::filesystem::create_directories(path + "/blocker");

  std::optional<Status> failed;
  ASSERT_TRUE(store.SetInt("RateGive", 7, [&](const Status& saved) { failed = saved; }).ok());
  // Given no callback, so its failure shows only in the log and, further down, in the key
  // disappearing again.
  ASSERT_TRUE(store.SetInt("Fresh", 3).ok());
  EXPECT_EQ(store.GetInt("RateGive"), 7) << "readable until the write's result";
  ASSERT_TRUE(t.RunUntil([&] { return t.log().Contains("Settings not saved") && failed.has_value(); }));
  EXPECT_FALSE(failed->ok());
  EXPECT_NE(failed->error().find(path), std::string::npos) << failed->error();
  // Each change is undone by its own result, so the one for "Fresh" may come in a later frame than
  // the one for "RateGive".
  ASSERT_TRUE(t.RunUntil([&] { return !store.HasKey("Fresh"); }));
  EXPECT_EQ(store.GetInt("RateGive"), 1);
}

}  // namespace
}  // namespace kribble
