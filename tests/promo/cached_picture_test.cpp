// Cached banners and icons: checked at once, read on the disk lane and decoded on the worker, a picture
// past the size limit handled like any undecodable one.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/storage/storage.hpp"
#include "promo/cached_picture.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/test_engine.hpp"

namespace {

using kribble::Storage;

// The path handed to ReadCachedPicture is an ordinary PNG on disk. The same texture object is
// returned small and later takes the picture's size, so a caller may keep the pointer from the
// start.
TEST(CachedPicture, TheTextureComesAtOnceAndItsPictureOnceDecoded) {
  kribble::testing::TestEngine test;
  test.Build([](kribble::Engine&) {});
  kribble::testing::TempDir dir;
  const std::string path = (std::filesystem::path(dir.path()) / "Awide.png").string();
  kribble::Texture picture(6, 3);
  // Only the far corner is painted. Finding its colour at (5, 2) later shows that the whole
  // picture arrived unflipped, and (0, 0) stays transparent for contrast.
  picture.SetPixel(5, 2, {10, 20, 30, 255});
  ASSERT_TRUE(Storage::WriteAll(path, *picture.EncodePng()).ok());

  auto texture = FernHollowSdk::ReadCachedPicture(test.engine(), path);
  ASSERT_TRUE(texture.ok()) << texture.error();
  EXPECT_EQ((*texture)->width(), 2);
  EXPECT_EQ((*texture)->wrap(), kribble::WrapMode::Repeat);
  EXPECT_EQ((*texture)->filter(), kribble::FilterMode::Bilinear);
  // The change of width is the sign that the decode is finished; the height and pixels are checked
  // only after it.
  ASSERT_TRUE(test.RunUntil([&] { return (*texture)->width() == 6; }));
  EXPECT_EQ((*texture)->height(), 3);
  EXPECT_EQ((*texture)->GetPixel(5, 2), (kribble::Color32{10, 20, 30, 255}));
  EXPECT_EQ(test.log().entries.size(), 0u);
  // Once uploaded the texture lets go of its pixels; the cached file brings them back.
  ASSERT_TRUE((*texture)->LetGoOfPixels());
  EXPECT_TRUE((*texture)->pixelsLetGo());
  // Reading a pixel is what brings the pixels back, so the let-go state has to be checked before
  // this line and its end after it.
  EXPECT_EQ((*texture)->GetPixel(5, 2), (kribble::Color32{10, 20, 30, 255}));
  EXPECT_EQ((*texture)->GetPixel(0, 0), (kribble::Color32{0, 0, 0, 0}));
  EXPECT_FALSE((*texture)->pixelsLetGo());
}

TEST(CachedPicture, APictureNotDrawnWithinASecondLetsGoOfItsPixelsAndReadsThemAgainWhenUsed) {
  kribble::testing::TestEngine test;
  test.Build([](kribble::Engine&) {});
  kribble::testing::TempDir dir;
  const std::string path = (std::filesystem::path(dir.path()) / "Bicon.png").string();
  kribble::Texture picture(4, 4);
  picture.Fill({200, 100, 50, 255});
  ASSERT_TRUE(Storage::WriteAll(path, *picture.EncodePng()).ok());

  auto texture = FernHollowSdk::ReadCachedPicture(test.engine(), path);
  ASSERT_TRUE(texture.ok()) << texture.error();
  ASSERT_TRUE(test.RunUntil([&] { return (*texture)->width() == 4; }));
  // Shown at once, a picture is uploaded from the pixels of its first decode.
  test.Frames(30);
  EXPECT_TRUE((*texture)->pixelsDecoded());
  EXPECT_FALSE((*texture)->pixelsLetGo());
  // Together with the 30 frames above this makes 70 frames, about 1.17 s at 60 frames a second.
  // The first check at 0.5 s falls inside the second, this one beyond it.
  test.Frames(40);
  ASSERT_TRUE((*texture)->pixelsLetGo());
  // Every pixel was filled with alpha 255, so the answer is true, and it can be given without
  // reading the pixels back.
  EXPECT_EQ((*texture)->opaqueWhileLetGo(), std::optional<bool>(true));
  EXPECT_EQ((*texture)->width(), 4);
  // Taken before the read below: bringing back the same pixels must not count as a change of the
  // texture.
  const uint64_t version = (*texture)->version();
  EXPECT_EQ((*texture)->GetPixel(3, 0), (kribble::Color32{200, 100, 50, 255}));
  EXPECT_EQ((*texture)->version(), version);
  EXPECT_EQ(test.log().entries.size(), 0u);
}

TEST(CachedPicture, APictureDeclaringTooManyPixelsStaysTwoByTwoWithAWarning) {
  kribble::testing::TestEngine test;
  test.Build([](kribble::Engine&) {});
  // 363 bytes that declare 16384 x 4096.
  const std::string path = KRIBBLE_SOURCE_DIR "/fuzz/corpus/image_decode_fuzz/declares_16384x4096.jpg";
  auto texture = FernHollowSdk::ReadCachedPicture(test.engine(), path);
  // The file itself can be read, so the call succeeds; the refusal appears later, as a log line.
  ASSERT_TRUE(texture.ok()) << texture.error();
  const std::string warning = "could not decode " + path + ": JPEG: picture of 16384 x 4096 is too large";
  ASSERT_TRUE(test.RunUntil([&] { return test.log().Contains(warning); }));
  EXPECT_EQ(test.log().entries.back().level, kribble::LogLevel::Warning);
  EXPECT_EQ((*texture)->width(), 2);
  EXPECT_EQ((*texture)->height(), 2);
}

TEST(CachedPicture, AFileThatCannotBeReadIsAnErrorAtOnce) {
  kribble::testing::TestEngine test;
  test.Build([](kribble::Engine&) {});
  kribble::testing::TempDir dir;
  auto texture = FernHollowSdk::ReadCachedPicture(test.engine(), (std::filesystem::path(dir.path()) / "absent.jpg").string());
  ASSERT_FALSE(texture.ok());
  // The file was never written, so the failure comes back from the call itself and names the path.
  EXPECT_NE(texture.error().find("absent.jpg"), std::string::npos) << texture.error();
}

}  // namespace
