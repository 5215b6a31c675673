/*
 * Checks where pictures go on a desktop that follows the XDG user directories. One test feeds text
 * straight to the parser; the other lets the default lookup run against a temporary home, where
 * the environment variable beats the user-dirs file and the file beats the plain Pictures folder.
 */
#include "engine/platform/pictures_directory.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "engine/storage/storage.hpp"
#include "tests/support/scoped_env.hpp"
#include "tests/support/temp_dir.hpp"

namespace kribble {
namespace {

TEST(PicturesDirectory, ReadsUserDirsFile) {
  // The last assignment wins, a trailing slash is dropped, and the value must be quoted and either
  // absolute or begin with $HOME and a slash. "$HOMEx/P" is therefore no match.
  struct Case {
    std::string text;
    std::optional<std::string> expected;
  } cases[] = {
      {"XDG_PICTURES_DIR=\"$HOME/Pictures\"\n", "/home/u/Pictures"},
      {"# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "/home/u/Bilder"},
      {"  XDG_PICTURES_DIR=\"/srv/pics/\"  ", "/srv/pics"},
      {"XDG_PICTURES_DIR=\"$HOME/A\"\nXDG_PICTURES_DIR=\"$HOME/B\"\n", "/home/u/B"},
      {"XDG_PICTURES_DIR=\"$HOME/\"\n", std::nullopt},  // the home directory itself: disabled
      {"XDG_PICTURES_DIR=\"$HOMEx/P\"\n", std::nullopt},
      {"XDG_PICTURES_DIR=relative\n", std::nullopt},
      {"XDG_PICTURES_DIR=\"relative\"\n", std::nullopt},
      {"# XDG_PICTURES_DIR=\"$HOME/P\"\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(PicturesDirectoryFromUserDirs(c.text, "/home/u"), c.expected) << c.text;
}

using testing::ScopedEnv;

TEST(PicturesDirectory, DefaultPrefersEnvironmentThenUserDirsThenPictures) {
  testing::TempDir home;
  ScopedEnv homeEnv("HOME", home.path());
  // Without this variable the user-dirs file is looked up in .config below the temporary home, not
  // in the settings of whoever runs the test.
  ScopedEnv configEnv("XDG_CONFIG_HOME", std::nullopt);
  {
    ScopedEnv pictures("XDG_PICTURES_DIR", std::nullopt);
    EXPECT_EQ(DefaultPicturesDirectory(), home / "Pictures");
    ASSERT_TRUE(Storage::CreateDirectories(home / ".config").ok());
    ASSERT_TRUE(Storage::WriteAll(home / ".config/user-dirs.dirs", std::string_view("XDG_PICTURES_DIR=\"$HOME/Fotos\"\n")).ok());
    EXPECT_EQ(DefaultPicturesDirectory(), home / "Fotos");
  }
  {
    // The user-dirs file written above still names Fotos, so this shows the variable winning over
    // an existing file.
    ScopedEnv pictures("XDG_PICTURES_DIR", "/from/env");
    EXPECT_EQ(DefaultPicturesDirectory(), "/from/env");
  }
}

}  // namespace
}  // namespace kribble
