/*
 * Tests the file primitives of Storage against a real temporary folder. WriteAll is checked for
 * replacing a file whole, leaving no temporary behind and reporting failures with the path and the
 * system's reason. ReadAll is checked with and without a size limit, and Exists against links and
 * folders. The last tests cover the data directory: creating it with its parents, keeping the
 * failure as a status, and choosing its default from the environment.
 */
#include "engine/storage/storage.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>

#include "tests/support/scoped_env.hpp"
#include "tests/support/temp_dir.hpp"

namespace kribble {
namespace {

using testing::TempDir;

// A failed read marks the test as failed but returns an empty string so it can go on. The check
// matters because an empty string is also what a valid empty file gives.
std::string ReadText(const std::string& path) {
  auto bytes = Storage::ReadAll(path);
  EXPECT_TRUE(bytes.ok()) << (bytes.ok() ? "" : bytes.error());
  return bytes.ok() ? std::string(bytes->begin(), bytes->end()) : std::string();
}

TEST(Storage, PlainFileNamesStayInTheirFolder) {
  using Names = std::initializer_list<std::string_view>;
  // Two dots inside a longer name are fine; only the names "." and ".." themselves mean a folder.
  for (std::string_view good : Names{"forest_friends.mcaddon", "Zod Uvuzavopromo.mp4", ".hidden", "a..b"}) {
    EXPECT_TRUE(Storage::IsPlainFileName(good)) << good;
  }
  // A backslash is refused although Linux would allow it in a name. The length 3 keeps the NUL
  // inside the view, where a plain literal would end after "a".
  for (std::string_view bad : Names{"", ".", "..", "../x", "a/b", "a\\b", std::string_view("a\0b", 3)}) {
    EXPECT_FALSE(Storage::IsPlainFileName(bad)) << bad;
  }
}

TEST(Storage, WritesReadsBackAndReplacesWholeFiles) {
  TempDir dir;
  std::string path = dir / "data.bin";
  std::vector<uint8_t> binary(200000);
  // i * 31 repeats every 256 bytes; adding i >> 8 makes neighbouring blocks differ. Byte 0 is 0
  // and byte 256 is 1, so a block written in its neighbour's place would show.
  for (size_t i = 0; i < binary.size(); ++i) binary[i] = uint8_t(i * 31 + (i >> 8));
  // A zero where the pattern gives 217, so anything that treats the data as text would stop early.
  binary[7] = 0;

  ASSERT_TRUE(Storage::WriteAll(path, binary).ok());
  auto back = Storage::ReadAll(path);
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(*back, binary);

  // A shorter replacement leaves nothing of the longer original behind.
  ASSERT_TRUE(Storage::WriteAll(path, std::string_view("short")).ok());
  EXPECT_EQ(ReadText(path), "short");
  ASSERT_TRUE(Storage::WriteAll(path, std::string_view()).ok());
  EXPECT_EQ(ReadText(path), "");
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"data.bin"}) << "no temporary may stay behind";

  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  // The mask can only be read by setting it, so it is set to 0 and put back at once.
  mode_t mask = ::umask(0);
  ::umask(mask);
  // The file gets the rights of one created normally with 0644: with a mask of 027, for example,
  // 0640.
  EXPECT_EQ(info.st_mode & 0777, 0644 & ~mask);
}

TEST(Storage, WriteIntoMissingDirectoryFailsAndLeavesNothing) {
  TempDir dir;
  std::string path = dir / "missing/file.txt";
  Status status = Storage::WriteAll(path, std::string_view("x"));
  ASSERT_FALSE(status.ok());
  // The message names the path the caller gave, so it makes sense to someone who knows nothing of
  // the temporary file.
  EXPECT_NE(status.error().find(path), std::string::npos) << status.error();
  EXPECT_NE(status.error().find(std::strerror(ENOENT)), std::string::npos) << status.error();
  // WriteAll does not create missing parent folders.
  EXPECT_TRUE(dir.Entries().empty());
}

TEST(Storage, FailedReplaceRemovesTemporaryAndKeepsTarget) {
  TempDir dir;
  // The rename cannot replace a non-empty directory, so the write fails after the temporary exists.
  std::filesystem::create_directories(dir / "target/inner");
  Status status = Storage::WriteAll(dir / "target", std::string_view("new"));
  ASSERT_FALSE(status.ok());
  EXPECT_NE(status.error().find(dir / "target"), std::string::npos) << status.error();
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"target"});
  EXPECT_EQ(dir.Entries("target"), std::vector<std::string>{"inner"});
}

TEST(Storage, RefusesPathsThatNameNoFile) {
  // A path ending in a slash names a folder, so there is no file name to write to.
  for (std::string path : {"", "/tmp/"}) {
    Status status = Storage::WriteAll(path, std::string_view("x"));
    EXPECT_FALSE(status.ok()) << "\"" << path << "\"";
  }
}

TEST(Storage, ReadErrorsNameThePathAndReason) {
  TempDir dir;
  struct Case {
    std::string path;
    int error;
  } cases[] = {{dir / "absent", ENOENT}, {dir.path(), EISDIR}};
  // The folder has to fail with EISDIR rather than come back as an empty file.
  for (const auto& c : cases) {
    auto bytes = Storage::ReadAll(c.path);
    ASSERT_FALSE(bytes.ok()) << c.path;
    EXPECT_NE(bytes.error().find(c.path), std::string::npos) << bytes.error();
    EXPECT_NE(bytes.error().find(std::strerror(c.error)), std::string::npos) << bytes.error();
  }
}

TEST(Storage, AReadWithALimitRefusesALargerFileFromItsSizeBeforeReadingIt) {
  TempDir dir;
  constexpr uint64_t kLimit = 64 * 1024;
  const std::string atLimit = dir / "at-limit";
  const std::string over = dir / "over";
  const std::string sparse = dir / "sparse";
  ASSERT_TRUE(Storage::WriteAll(atLimit, std::string(kLimit, 'a')));
  // A single byte over: 65536 bytes are accepted and 65537 refused, so the limit itself is still
  // allowed.
  ASSERT_TRUE(Storage::WriteAll(over, std::string(kLimit + 1, 'a')));
  // 2 GiB that take no disk: read whole, they would cost seconds and as much memory.
  ASSERT_TRUE(Storage::WriteAll(sparse, std::string()));
  // The size grows but no data is written, which only a check of the size can refuse quickly.
  ASSERT_EQ(::truncate(sparse.c_str(), off_t{2} << 30), 0);

  auto whole = Storage::ReadAll(atLimit, kLimit);
  ASSERT_TRUE(whole.ok()) << whole.error();
  EXPECT_EQ(whole->size(), kLimit);
  for (const std::string& path : {over, sparse}) {
    auto refused = Storage::ReadAll(path, kLimit);
    ASSERT_FALSE(refused.ok()) << path;
    EXPECT_EQ(refused.error(), "cannot read " + path + ": it is larger than 64 KiB");
  }
}

TEST(Storage, ExistsOnlyForRegularFiles) {
  TempDir dir;
  ASSERT_TRUE(Storage::WriteAll(dir / "file", std::string_view("x")).ok());
  std::filesystem::create_directory(dir / "folder");
  // Links are followed: one to a regular file counts as existing, one to nothing does not.
  std::filesystem::create_symlink(dir / "file", dir / "link");
  std::filesystem::create_symlink(dir / "absent", dir / "dangling");
  EXPECT_TRUE(Storage::Exists(dir / "file"));
  EXPECT_TRUE(Storage::Exists(dir / "link"));
  EXPECT_FALSE(Storage::Exists(dir / "folder"));
  EXPECT_FALSE(Storage::Exists(dir / "dangling"));
  EXPECT_FALSE(Storage::Exists(dir / "absent"));
  EXPECT_FALSE(Storage::Exists(""));
}

TEST(Storage, CreatesDataDirectoryWithParents) {
  TempDir dir;
  Storage storage(dir / "a/b/c/");
  EXPECT_TRUE(storage.directoryStatus().ok()) << storage.directoryStatus().error();
  // The trailing slash is dropped, so PathOf can add its own without doubling it.
  EXPECT_EQ(storage.dataDirectory(), dir / "a/b/c");
  EXPECT_TRUE(std::filesystem::is_directory(dir / "a/b/c"));
  EXPECT_EQ(storage.PathOf("x.mcaddon"), dir / "a/b/c/x.mcaddon");

  // A file where a directory should be is reported, not papered over.
  ASSERT_TRUE(Storage::WriteAll(dir / "plain", std::string_view("x")).ok());
  // "plain" is a file, so no folder can be made below it. The constructor still completes, and the
  // caller has to ask directoryStatus.
  Storage blocked(dir / "plain/sub");
  EXPECT_FALSE(blocked.directoryStatus().ok());
  EXPECT_NE(blocked.directoryStatus().error().find(dir / "plain"), std::string::npos);
}

using testing::ScopedEnv;

TEST(Storage, DefaultDataDirectoryFollowsXdg) {
  struct Case {
    // nullopt stands for a variable that is not set at all, which differs from one set to an empty
    // value.
    std::optional<std::string> dataHome;
    std::string expected;
  } cases[] = {
      {"/data/home", "/data/home/kribble"},
      {"/data/home/", "/data/home/kribble"},
      {std::nullopt, "/home/u/.local/share/kribble"},
      {"", "/home/u/.local/share/kribble"},
      {"relative/dir", "/home/u/.local/share/kribble"},  // relative XDG paths are ignored
  };
  ScopedEnv home("HOME", "/home/u");
  for (const auto& c : cases) {
    // Lives for one pass of the loop, so no case sees the variable left by the one before.
    ScopedEnv data("XDG_DATA_HOME", c.dataHome);
    EXPECT_EQ(Storage::DefaultDataDirectory(), c.expected) << c.dataHome.value_or("(unset)");
  }
}

}  // namespace
}  // namespace kribble
