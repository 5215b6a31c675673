/*
 * Saves small pictures into albums below a temporary directory and looks at the resulting paths,
 * files and errors. A save has to pass the name and extension checks before anything is created,
 * and then takes the first file name that is free. One picture is read back and decoded to show
 * that its pixels survive the trip.
 */
#include "engine/platform/picture_gallery.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/gfx/texture.hpp"
#include "engine/storage/storage.hpp"
#include "tests/support/temp_dir.hpp"

namespace kribble {
namespace {

// Red follows the column, green the row, and alpha drops with the column, so swapped axes, mixed
// channels or lost transparency would all show. The pixel at (3, 1) is 180, 200, 7, 252, and no
// product exceeds a byte.
Texture Checkerboard() {
  Texture texture(4, 2);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 4; ++x) texture.SetPixel(x, y, Color32{uint8_t(x * 60), uint8_t(y * 200), 7, uint8_t(255 - x)});
  }
  return texture;
}

TEST(PictureGallery, SavesPngAndNumbersTakenNames) {
  testing::TempDir dir;
  PictureGallery gallery(dir / "Pictures");
  Texture skin = Checkerboard();

  std::vector<std::string> names;
  // The same save three times: the first takes the plain name, and the next two find it taken and
  // count up from 1.
  for (int i = 0; i < 3; ++i) {
    auto path = gallery.SaveImage(skin, "3VUvaru", "Skin");
    ASSERT_TRUE(path.ok()) << path.error();
    names.push_back(std::filesystem::path(*path).filename().string());
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Skin.png", "Skin (1).png", "Skin (2).png"}));
  // The numbered names come first because a space sorts before a dot.
  EXPECT_EQ(dir.Entries("Pictures/3VUvaru"), (std::vector<std::string>{"Skin (1).png", "Skin (2).png", "Skin.png"}));

  auto bytes = Storage::ReadAll(dir / "Pictures/3VUvaru/Skin (1).png");
  ASSERT_TRUE(bytes.ok());
  // Starts at the wrong size so that the 4 by 2 checked below can come only from the decoded file.
  Texture back(1, 1);
  ASSERT_TRUE(back.Decode(*bytes).ok());
  EXPECT_EQ(back.width(), 4);
  EXPECT_EQ(back.height(), 2);
  EXPECT_EQ(back.pixels(), skin.pixels());
}

TEST(PictureGallery, ExtensionRules) {
  // Only a lower-case .png at the end counts as already there; "Skin.PNG" therefore gets a second
  // extension. A JPEG ending is refused in any letter case, but only as the last extension, so
  // "Skin.jpg.png" passes.
  struct Case {
    std::string given;
    std::string written;  // empty: refused
  } cases[] = {
      {"Skin", "Skin.png"},          {"Skin.png", "Skin.png"},  {"Skin.PNG", "Skin.PNG.png"},
      {"Skin.jpg", ""},              {"Skin.JPEG", ""},         {"photo.Jpg", ""},
      {"Skin.jpg.png", "Skin.jpg.png"},
  };
  for (const auto& c : cases) {
    testing::TempDir dir;
    PictureGallery gallery(dir.path());
    auto path = gallery.SaveImage(Checkerboard(), "album", c.given);
    if (c.written.empty()) {
      ASSERT_FALSE(path.ok()) << c.given;
      EXPECT_EQ(path.error(), "JPEG is not supported");
      EXPECT_TRUE(dir.Entries().empty()) << "nothing is created for a refused save";
    } else {
      ASSERT_TRUE(path.ok()) << c.given << ": " << path.error();
      EXPECT_EQ(*path, dir / ("album/" + c.written));
    }
  }
}

TEST(PictureGallery, RefusesNamesThatLeaveTheAlbum) {
  testing::TempDir dir;
  PictureGallery gallery(dir / "Pictures");
  struct Case {
    // The explicit length 3 keeps the zero byte inside the name; built from the bare literal, the
    // string would end after "a" and be a valid name.
    std::string album, name;
  } cases[] = {{"../x", "Skin"}, {"..", "Skin"}, {".", "Skin"}, {"a/b", "Skin"}, {"", "Skin"},
               {"album", "../Skin"}, {"album", "a\\b"}, {"album", ""}, {"album", ".."}, {"album", std::string("a\0b", 3)}};
  for (const auto& c : cases) {
    auto path = gallery.SaveImage(Checkerboard(), c.album, c.name);
    EXPECT_FALSE(path.ok()) << c.album << " / " << c.name;
  }
  // Not even the Pictures directory may appear, so the names have to be checked before any
  // directory is made.
  EXPECT_TRUE(dir.Entries().empty());
}

TEST(PictureGallery, ReportsWhereItCannotWrite) {
  testing::TempDir dir;
  EXPECT_FALSE(PictureGallery("").SaveImage(Checkerboard(), "album", "Skin").ok());

  // A regular file stands where the album directory would go, so the directory cannot be made; the
  // error has to contain that path.
  ASSERT_TRUE(Storage::WriteAll(dir / "album", std::string_view("a file, not a folder")).ok());
  auto path = PictureGallery(dir.path()).SaveImage(Checkerboard(), "album", "Skin");
  ASSERT_FALSE(path.ok());
  EXPECT_NE(path.error().find(dir / "album"), std::string::npos) << path.error();

  // A directory squatting on the name counts as taken, never as a place to write into.
  std::filesystem::create_directories(dir / "other/Skin.png");
  auto numbered = PictureGallery(dir.path()).SaveImage(Checkerboard(), "other", "Skin");
  ASSERT_TRUE(numbered.ok()) << numbered.error();
  EXPECT_EQ(*numbered, dir / "other/Skin (1).png");
}

}  // namespace
}  // namespace kribble
