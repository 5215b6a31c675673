/*
 * Checks how picture files become textures, either at once or deferred until the pixels are
 * needed. The file cases write small pictures into a fresh directory and load them through
 * Resources, which finds the extension, shares textures by path and stays below its root, or
 * through the LoadTextureFile functions, which take a full file path. The DeferredTexture cases
 * use no files but pass in decode functions that count, wait or fail. A deferred decode runs on
 * the spot at the first use of the pixels, or is taken out, run elsewhere and then applied;
 * versions and decode counts show which happened.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>

#include "engine/gfx/resources.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/engine/gfx/picture_writer.hpp"

namespace kribble {
namespace {

// Encodes with the engine's own PNG writer. The result is dereferenced unchecked, so the size must
// be one that EncodePng accepts.
std::vector<uint8_t> SolidPng(int width, int height, Color32 colour) {
  Texture texture(width, height);
  texture.Fill(colour);
  return *texture.EncodePng();
}

// Each test gets its own fixture and so its own empty directory, which is removed when the test
// ends.
class ResourcesTest : public ::testing::Test {
 protected:
  testing::TempDir dir;
};

TEST_F(ResourcesTest, PathMapsToPngThenJpgBelowTheRoot) {
  dir.Write("Skins/0.png", SolidPng(64, 32, {255, 0, 0, 255}));
  dir.Write("Skins/1.jpg", testing::MakeJpeg(8, 8, JCS_GRAYSCALE, std::vector<uint8_t>(64, 200)));
  // The two files for Skins/2 differ in size, so the width alone tells which was loaded: 4 for the
  // PNG, 8 for the JPEG.
  dir.Write("Skins/2.png", SolidPng(4, 4, {0, 0, 255, 255}));
  dir.Write("Skins/2.jpg", testing::MakeJpeg(8, 8, JCS_GRAYSCALE, std::vector<uint8_t>(64, 10)));
  Resources resources(dir.path());

  Result<std::shared_ptr<Texture>> png = resources.LoadTexture("Skins/0");
  ASSERT_TRUE(png.ok()) << png.error();
  EXPECT_EQ((*png)->width(), 64);
  EXPECT_EQ((*png)->height(), 32);
  EXPECT_EQ((*png)->GetPixel(5, 5), (Color32{255, 0, 0, 255}));
  // The name is the last part of the path, without folder or extension.
  EXPECT_EQ((*png)->name(), "0");

  Result<std::shared_ptr<Texture>> jpg = resources.LoadTexture("Skins/1");
  ASSERT_TRUE(jpg.ok()) << jpg.error();
  EXPECT_EQ((*jpg)->width(), 8);

  Result<std::shared_ptr<Texture>> both = resources.LoadTexture("Skins/2");
  ASSERT_TRUE(both.ok()) << both.error();
  EXPECT_EQ((*both)->width(), 4) << "the PNG wins over the JPEG";

  EXPECT_FALSE(resources.LoadTexture("Skins/3").ok());
  EXPECT_FALSE(resources.LoadTexture("Skins").ok()) << "a folder is no texture";
}

TEST_F(ResourcesTest, SamePathGivesTheSameSharedTexture) {
  dir.Write("Skins/0.png", SolidPng(2, 2, {1, 2, 3, 255}));
  // Same bytes as Skins/0, so the different texture expected below shows that sharing goes by path
  // and not by content.
  dir.Write("Skins/1.png", SolidPng(2, 2, {1, 2, 3, 255}));
  Resources resources(dir.path());
  auto first = resources.LoadTexture("Skins/0");
  auto again = resources.LoadTexture("Skins/0");
  auto other = resources.LoadTexture("Skins/1");
  ASSERT_TRUE(first.ok() && again.ok() && other.ok());
  EXPECT_EQ(first->get(), again->get());
  EXPECT_NE(first->get(), other->get());
  // The cache answers even after the file is gone.
  std::filesystem::remove(dir / "Skins/0.png");
  auto cached = resources.LoadTexture("Skins/0");
  ASSERT_TRUE(cached.ok());
  EXPECT_EQ(cached->get(), first->get());
}

TEST_F(ResourcesTest, PathsOutsideTheRootAreRefused) {
  // A picture just outside the root, which an escaping path would reach.
  dir.Write("secret.png", SolidPng(1, 1, {0, 0, 0, 255}));
  dir.Write("root/Skins/0.png", SolidPng(1, 1, {0, 0, 0, 255}));
  Resources resources(dir / "root");
  // Climbs from the start and from the middle, absolute paths, backslashes as separators and the
  // empty path. In Skins/../../secret the first step up only returns to the root; the second one
  // leaves it.
  for (const char* path : {"../secret", "Skins/../../secret", "/etc/passwd", "..", "Skins/..\\..\\secret",
                           "\\secret", ""}) {
    SCOPED_TRACE(path);
    Result<std::shared_ptr<Texture>> texture = resources.LoadTexture(path);
    ASSERT_FALSE(texture.ok());
    EXPECT_FALSE(texture.error().empty());
  }
  // This names the existing picture without its extension, as LoadTexture expects, so a missing
  // file is not what makes it fail.
  const std::string absolute = dir / "secret";
  EXPECT_FALSE(resources.LoadTexture(absolute).ok());
  // Shows that the root itself is readable, so the failures above come from the paths.
  EXPECT_TRUE(resources.LoadTexture("Skins/0").ok());
}

TEST_F(ResourcesTest, BrokenPictureIsAnErrorAndIsNotCached) {
  std::vector<uint8_t> png = SolidPng(3, 3, {9, 9, 9, 255});
  // The first half still begins with the PNG signature, so the file is found and recognised but
  // cannot be decoded.
  dir.Write("Skins/0.png", std::vector<uint8_t>(png.begin(), png.begin() + png.size() / 2));
  Resources resources(dir.path());
  EXPECT_FALSE(resources.LoadTexture("Skins/0").ok());
  // The same Resources object must read the file anew; a remembered failure would make the second
  // load fail too.
  dir.Write("Skins/0.png", png);
  auto fixed = resources.LoadTexture("Skins/0");
  ASSERT_TRUE(fixed.ok()) << fixed.error();
  EXPECT_EQ((*fixed)->width(), 3);
}

TEST_F(ResourcesTest, LoadTextureFileReadsAnyPathAndReportsMissingFiles) {
  auto file = dir.Write("picture.png", SolidPng(5, 2, {0, 255, 0, 255}));
  auto texture = LoadTextureFile(file);
  ASSERT_TRUE(texture.ok()) << texture.error();
  EXPECT_EQ((*texture)->width(), 5);
  auto missing = LoadTextureFile(dir / "nothing.png");
  ASSERT_FALSE(missing.ok());
  // The message has to name the file that was missing.
  EXPECT_NE(missing.error().find("nothing.png"), std::string::npos);
}

// The deferred load knows the size from the header, decodes PNG and JPEG alike to what the eager
// load gives, and refuses from the header what the eager load refuses.
TEST_F(ResourcesTest, DeferredLoadChecksTheHeaderNowAndDecodesLikeTheEagerLoad) {
  const std::vector<uint8_t> png = SolidPng(6, 3, {10, 20, 30, 255});
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    bool loads;
  };
  // The cut-off files stop at different places in the header. The signature takes 8 bytes, and the
  // header chunk's length and type another 8; 20 bytes therefore end after the width, with the
  // height still to come.
  const Case cases[] = {
      {"solid.png", png, true},
      {"grey.jpg", testing::MakeJpeg(8, 8, JCS_GRAYSCALE, std::vector<uint8_t>(64, 90)), true},
      {"not_a_picture.png", std::vector<uint8_t>{'h', 'e', 'l', 'l', 'o'}, false},
      {"signature_only.png", std::vector<uint8_t>(png.begin(), png.begin() + 8), false},
      {"half.png", std::vector<uint8_t>(png.begin(), png.begin() + 20), false},
  };
  for (const Case& c : cases) {
    const std::string file = dir.Write(c.name, c.bytes);
    auto deferred = LoadTextureFileDeferred(file);
    auto eager = LoadTextureFile(file);
    ASSERT_EQ(deferred.ok(), c.loads) << c.name << ": " << (deferred.ok() ? "" : deferred.error());
    if (!c.loads) {
      EXPECT_FALSE(eager.ok()) << c.name;
      // The deferred load must fail straight away and name the file, not wait until the pixels are
      // used.
      EXPECT_NE(deferred.error().find(file), std::string::npos) << deferred.error();
      continue;
    }
    ASSERT_TRUE(eager.ok()) << eager.error();
    // The sizes are compared before pixels() is called, while the deferred texture knows them only
    // from the header.
    EXPECT_EQ((*deferred)->width(), (*eager)->width()) << c.name;
    EXPECT_EQ((*deferred)->height(), (*eager)->height()) << c.name;
    EXPECT_EQ((*deferred)->name(), (*eager)->name());
    EXPECT_EQ((*deferred)->pixels(), (*eager)->pixels()) << c.name;
  }
}

// Threads that use a deferred picture at once decode it once and all see its pixels.
TEST(DeferredTexture, DecodesOnceWhenUsedFromSeveralThreads) {
  std::atomic<int> decodes{0};
  auto texture = Texture::Deferred({2, 2}, [&decodes] {
    ++decodes;
    // Keeps the first decode running long enough for the other threads to ask for pixels
    // meanwhile. Without the pause they might come one after another and the test would show
    // little.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return Result<DecodedImage>(DecodedImage{2, 2, std::vector<uint8_t>(16, 77)});
  });
  // Creating the texture runs no decode.
  EXPECT_EQ(decodes.load(), 0);
  std::vector<std::thread> users;
  std::atomic<int> sawPixels{0};
  for (int i = 0; i < 4; ++i) {
    users.emplace_back([&] {
      if (texture->GetPixel(1, 1) == Color32{77, 77, 77, 77}) ++sawPixels;
    });
  }
  for (auto& user : users) user.join();
  EXPECT_EQ(decodes.load(), 1);
  EXPECT_EQ(sawPixels.load(), 4);
  const uint64_t version = texture->version();
  // A write after the decode changes the decoded pixels and raises the version, as with an
  // ordinary texture.
  texture->SetPixel(0, 0, {1, 2, 3, 4});
  EXPECT_EQ(texture->GetPixel(0, 0), (Color32{1, 2, 3, 4}));
  EXPECT_GT(texture->version(), version);
  EXPECT_TRUE(texture->decodeError().empty());

  // A copy taken before the first use holds the decoded pixels itself.
  auto unused = Texture::Deferred({1, 1}, [] { return Result<DecodedImage>(DecodedImage{1, 1, {5, 6, 7, 8}}); });
  Texture copy = *unused;
  EXPECT_EQ(copy.pixels(), (std::vector<uint8_t>{5, 6, 7, 8}));
  // Copying leaves the original usable, with the same pixels.
  EXPECT_EQ(unused->pixels(), copy.pixels());
}

// A deferred picture keeps its path and reads the file when it is decoded (one that keeps its bytes
// does not); a file gone meanwhile leaves it transparent with an error naming the file.
TEST_F(ResourcesTest, ADeferredPictureReadsItsFileWhenDecodedUnlessItKeptItsBytes) {
  const std::string file = dir.Write("picture.png", SolidPng(2, 2, {255, 0, 0, 255}));
  // Three separate textures of one red file. They differ in when they get its bytes: again after
  // it is rewritten in blue, kept at load, and gone only after the file is removed.
  auto again = LoadTextureFileDeferred(file);
  auto kept = LoadTextureFileDeferred(file, PictureBytes::Kept);
  auto gone = LoadTextureFileDeferred(file);
  ASSERT_TRUE(again.ok() && kept.ok() && gone.ok());
  // Nothing has been decoded yet, so the colour seen later tells when the bytes were read.
  dir.Write("picture.png", SolidPng(2, 2, {0, 0, 255, 255}));
  EXPECT_EQ((*again)->GetPixel(1, 1), (Color32{0, 0, 255, 255})) << "read when decoded";
  EXPECT_EQ((*kept)->GetPixel(1, 1), (Color32{255, 0, 0, 255})) << "the bytes read at load";
  std::filesystem::remove(file);
  EXPECT_EQ((*gone)->GetPixel(1, 1), (Color32{0, 0, 0, 0}));
  EXPECT_NE((*gone)->decodeError().find(file), std::string::npos) << (*gone)->decodeError();
}

// The thread that draws takes a deferred decode out, runs it elsewhere and applies its outcome: the
// pixels arrive then, with a new version, once; a wait for a decode that is out returns once it ran;
// using the pixels meanwhile decodes them on the spot and the late outcome is dropped; a failed outcome
// leaves the picture transparent and tells the reporter.
TEST(DeferredTexture, ADecodeTakenOutIsAppliedOnce) {
  auto blue = [] { return Result<DecodedImage>(DecodedImage{1, 1, {0, 0, 255, 255}}); };
  auto texture = Texture::Deferred({1, 1}, blue);
  // Taking the decode out hands the caller a function to run. Until its outcome is applied the
  // texture has no pixels, and a second take gives an empty function.
  auto decode = texture->TakeDeferredDecode();
  ASSERT_TRUE(decode);
  EXPECT_FALSE(texture->TakeDeferredDecode()) << "already out";
  EXPECT_FALSE(texture->pixelsReady());
  EXPECT_FALSE(texture->pixelsDecoded());
  const uint64_t version = texture->version();
  texture->AcceptDecoded();
  EXPECT_FALSE(texture->pixelsDecoded()) << "nothing ran yet";
  // Running the function only stores the outcome. The version stays put until AcceptDecoded, so
  // the drawing thread does not see pixels change under it.
  decode();
  EXPECT_EQ(texture->version(), version) << "applied on the texture's own thread only";
  texture->AcceptDecoded();
  EXPECT_TRUE(texture->pixelsDecoded());
  EXPECT_GT(texture->version(), version);
  EXPECT_EQ(texture->pixels(), (std::vector<uint8_t>{0, 0, 255, 255}));
  const uint64_t arrived = texture->version();
  texture->AcceptDecoded();
  EXPECT_EQ(texture->version(), arrived) << "once";

  auto waited = Texture::Deferred({1, 1}, [] {
    // Makes it likely that the decode is still running when the wait below begins.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return Result<DecodedImage>(DecodedImage{1, 1, {7, 7, 7, 255}});
  });
  std::thread elsewhere(waited->TakeDeferredDecode());
  waited->WaitForDecoded();
  EXPECT_TRUE(waited->pixelsDecoded());
  EXPECT_EQ(waited->pixels(), (std::vector<uint8_t>{7, 7, 7, 255}));
  // A std::thread must be joined before it is destroyed, or the program ends.
  elsewhere.join();

  auto used = Texture::Deferred({1, 1}, blue);
  auto late = used->TakeDeferredDecode();
  EXPECT_EQ(used->GetPixel(0, 0), (Color32{0, 0, 255, 255})) << "decoded where it is used";
  // Both decodes give the same blue, so the pixels could not show a late outcome being applied;
  // only the version can.
  const uint64_t usedVersion = used->version();
  late();
  used->AcceptDecoded();
  EXPECT_EQ(used->version(), usedVersion) << "the late outcome is dropped";

  std::vector<std::string> told;
  auto broken = Texture::Deferred({1, 1}, []() -> Result<DecodedImage> { return Error{"no such file"}; });
  broken->SetName("broken");
  // Set before the decode is taken out, so the reporter is in place when the failure is applied.
  broken->SetDecodeFailureReporter([&told](const std::string& line) { told.push_back(line); });
  auto failing = broken->TakeDeferredDecode();
  ASSERT_TRUE(failing);
  failing();
  broken->AcceptDecoded();
  EXPECT_EQ(broken->GetPixel(0, 0), (Color32{0, 0, 0, 0}));
  // Exactly one line, although GetPixel was called after the failure: using the pixels again does
  // not report it again.
  EXPECT_EQ(told, std::vector<std::string>{"the picture broken cannot be decoded: no such file"});
  EXPECT_FALSE(broken->TakeDeferredDecode()) << "a failure is final";
}

// A picture that lets go of its pixels once uploaded decodes them again when next used, and knows
// meanwhile whether they were all opaque; others, and pictures that failed, keep what they have.
TEST(DeferredTexture, PixelsLetGoOfAreDecodedAgainWhenUsed) {
  struct Case {
    const char* name;
    bool dropped;
    uint8_t alpha;
    bool fails;
    bool letGo;
  };
  // Letting go needs both the mark and a successful decode. The alpha value affects only what is
  // remembered about opacity.
  const Case cases[] = {
      {"opaque", true, 255, false, true},
      {"see-through", true, 128, false, true},
      {"not marked", false, 255, false, false},
      {"failed", true, 255, true, false},
  };
  for (const Case& c : cases) {
    int decodes = 0;
    auto texture = Texture::Deferred({1, 1}, [&decodes, c]() -> Result<DecodedImage> {
      ++decodes;
      if (c.fails) return Error{"broken"};
      return DecodedImage{1, 1, {1, 2, 3, c.alpha}};
    });
    if (c.dropped) texture->SetPixelsDroppedOnceUploaded();
    EXPECT_FALSE(texture->LetGoOfPixels()) << c.name << ": nothing decoded yet";
    // Called only to force the first decode, so that there are pixels to let go of.
    texture->pixels();
    EXPECT_EQ(texture->LetGoOfPixels(), c.letGo) << c.name;
    EXPECT_EQ(texture->pixelsLetGo(), c.letGo) << c.name;
    if (!c.letGo) {
      // An empty optional: nothing is remembered while the texture still holds its pixels.
      EXPECT_FALSE(texture->opaqueWhileLetGo()) << c.name;
      continue;
    }
    // For alpha 128 this is an optional holding false, which is not the same as an empty one.
    EXPECT_EQ(texture->opaqueWhileLetGo(), std::optional<bool>(c.alpha == 255)) << c.name;
    EXPECT_EQ(texture->GetPixel(0, 0), (Color32{1, 2, 3, c.alpha})) << c.name;
    // One decode for pixels() and one for GetPixel after letting go. The second leaves the pixels
    // held again.
    EXPECT_EQ(decodes, 2) << c.name;
    EXPECT_FALSE(texture->pixelsLetGo()) << c.name;
  }
}

}  // namespace
}  // namespace kribble
