// A video that nobody sees in the window rests: covered by something opaque, with its picture not on
// show, or in a minimised or hidden window, its player decodes nothing and its clock holds; once the picture shows it goes on from the
// frame it was at.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "engine/gfx/render_texture.hpp"
#include "engine/media/video_player.hpp"
#include "engine/media/video_worker.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/raw_image.hpp"
#include "tests/engine/media/video_writer.hpp"
#include "tests/engine/window/scene_parts.hpp"
#include "tests/engine/window/shared_window_fixture.hpp"
#include "tests/support/temp_dir.hpp"

namespace kribble::testing {
namespace {

constexpr Color32 kRed = kVideoRed;
constexpr Color32 kGreen = kVideoGreen;
constexpr Color32 kBlue = kVideoBlue;

bool Near(Color32 a, Color32 b) { return NearVideoColour(a, b); }

class HiddenVideo : public SharedWindowTest {
 protected:
  void SetUp() override {
    std::string whyNot;
    if (!EnsureOwnDisplay(whyNot)) GTEST_SKIP() << "window tests skipped: " << whyNot;
    SharedWindowTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // 0.3 s each of red, green and blue at 10 frames a second, looping.
    video_ = dir_ / "promo.mp4";
    Status written = WriteTestVideo(video_, 64, 48, 10, {kRed, kRed, kRed, kGreen, kGreen, kGreen, kBlue, kBlue, kBlue});
    ASSERT_TRUE(written.ok()) << written.error();
    test_.Build([this](Engine& e) {
      StillScene still = BuildStillScene(e);
      screen_ = &PlaceObject(e, "Video", still.canvas, {100, 1000, 320, 240}).AddComponent<RawImage>();
      screen_->SetTexture(target_);
      player_ = &e.CreateObject("Player").AddComponent<VideoPlayer>();
      player_->targetTexture = target_;
      cover_ = &PlaceObject(e, "Splash", still.canvas, {0, 0, 1080, 1920}).AddComponent<Image>();
      cover_->SetColor({0.16f, 0.35f, 0.18f, 1});
      cover_->object().SetActive(false);
    });
  }

  void TearDown() override {
    if (window_) window_->SetHidden(false);
  }

  Color32 Shown() const { return target_->GetPixel(16, 12); }

  // Frames with a little real time between them, so that a worker left to decode would.
  void Frames(int count) {
    for (int i = 0; i < count; ++i) {
      app_->RunFrame();
      std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
  }
  bool FramesUntil(const std::function<bool()>& done, int most = 600) {
    for (int i = 0; i < most; ++i) {
      if (done()) return true;
      Frames(1);
    }
    return done();
  }
  double GameTime() { return test_.engine().clock().preciseTime(); }

  testing::TempDir dir_;
  std::string video_;
  std::shared_ptr<RenderTexture> target_ = std::make_shared<RenderTexture>(32, 24);
  RawImage* screen_ = nullptr;
  VideoPlayer* player_ = nullptr;
  Image* cover_ = nullptr;
};

TEST_F(HiddenVideo, AVideoNobodySeesDecodesNothingAndGoesOnFromItsFrameOnceShown) {
  struct Case {
    const char* how;
    std::function<void()> hide, show;
  };
  const Case cases[] = {
      {"under an opaque picture", [&] { cover_->object().SetActive(true); }, [&] { cover_->object().SetActive(false); }},
      {"its picture not on show", [&] { screen_->object().SetActive(false); },
       [&] { screen_->object().SetActive(true); }},
      {"in a hidden window", [&] { window_->SetHidden(true); }, [&] { window_->SetHidden(false); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    player_->Stop();
    Frames(2);
    c.hide();
    player_->SetUrl(video_);
    player_->Play();
    ASSERT_TRUE(FramesUntil([&] { return player_->isPrepared(); }));
    ASSERT_TRUE(FramesUntil([&] { return Near(Shown(), kRed); }));
    // The worker decodes its few frames ahead, then waits for them to be taken.
    Frames(30);
    const uint64_t decoded = player_->decodedFrames();
    EXPECT_LE(decoded, 1 + VideoWorker::kFramesAhead);
    Frames(90);  // 1.5 s of game time, 15 of the video's frames
    EXPECT_EQ(player_->decodedFrames(), decoded) << "frames were decoded that nobody saw";
    EXPECT_TRUE(Near(Shown(), kRed)) << "the picture moved while hidden";
    EXPECT_TRUE(player_->isPlaying());

    c.show();
    const double shownAt = GameTime();
    ASSERT_TRUE(FramesUntil([&] { return Near(Shown(), kGreen); }));
    // Its clock held while hidden: the first colour plays out its 0.3 s once shown.
    EXPECT_GE(GameTime() - shownAt, 0.3 - 1e-6);
    ASSERT_TRUE(FramesUntil([&] { return Near(Shown(), kBlue); }));
    EXPECT_GT(player_->decodedFrames(), decoded + 2);
  }
}

}  // namespace
}  // namespace kribble::testing
