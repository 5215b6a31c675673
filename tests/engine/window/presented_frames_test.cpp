// What the window shows, read back from the X server, is pixel for pixel the frame drawn whole the old
// way (every item, straight into the window, as KRIBBLE_DRAW_EVERY_FRAME=1 draws), all along the main
// road, when only what changed is drawn into the kept back buffer and only that is presented, and where
// the window cannot present a part of a frame.
#include <gtest/gtest.h>

#include <functional>

#include "app/uim_anager.hpp"
#include "main/window_app.hpp"
#include "tests/app/app_harness.hpp"
#include "tests/engine/window/shared_window_fixture.hpp"
#include "tests/engine/window/x11_window.hpp"

namespace kribble::testing {
namespace {

struct Step {
  const char* name;
  std::function<void(AppHarness&)> act;
  const char* shown;  // the object that is active once the step is done
  int frames;         // run after it is, so that what moves has moved
  bool drawnApart = false;  // its change lies in places far apart, drawn each on its own
};

void ShowProgress(AppHarness& app, float progress) {
  app::UIMAnager::Instance(app.engine())->UpdateDownloadProgress(progress);
}

class PresentedFrames : public SharedWindowTest {
 protected:
  void SetUp() override {
    // Windows of other tests would cover this one's on a shared display.
    std::string whyNot;
    if (!EnsureOwnDisplay(whyNot)) GTEST_SKIP() << "window tests skipped: " << whyNot;
    harness_.Build();
    Attach(harness_.engine(), AppRendererOptions());
    if (IsSkipped() || HasFatalFailure()) return;
    app_->ShowPointerStates(false);
  }
  // The window's app goes before the engine it draws.
  void TearDown() override {
    app_.reset();
    if (window_) {
      window_->UsePartialPresent(true);
      window_->UseDriverCopy(false);
    }
  }

  bool FramesUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 600; ++i) {
      if (done()) return true;
      app_->RunFrame();
    }
    return false;
  }

  // The window's pixels against the same frame drawn whole, every item, straight into the window.
  void ExpectShownAsDrawnWhole(const char* step) {
    WindowPixels shown = ReadCurrentX11Window();
    ASSERT_FALSE(shown.rgba.empty()) << step;
    app_->renderer().DrawDirect(harness_.engine(), window_->framebufferSize());
    auto whole = window_->ReadFramebuffer();
    ASSERT_TRUE(whole.ok()) << whole.error();
    ASSERT_EQ(shown.width, (*whole)->width()) << step;
    ASSERT_EQ(shown.height, (*whole)->height()) << step;
    size_t differing = 0;
    size_t first = 0;
    for (size_t i = 0; i < shown.rgba.size(); ++i) {
      if (shown.rgba[i] != (*whole)->pixels()[i] && differing++ == 0) first = i / 4;
    }
    EXPECT_EQ(differing, 0u) << step << ", first at " << first % static_cast<size_t>(shown.width) << ", "
                             << first / static_cast<size_t>(shown.width) << " from the top left";
  }

  void WalkTheMainRoad() {
    const Step road[] = {
        {"splash", [](AppHarness&) {}, "splashScreen", 220},
        {"home", [](AppHarness& a) { a.engine().input().QueuePointerPress(); }, "HomeScreen", 30},
        {"mode screen", [](AppHarness& a) { a.Click("SelectMode0"); }, "SkinSelectionScreen", 20},
        {"next skin", [](AppHarness& a) { a.Click("NextSkinLoad"); }, "SkinSelectionScreen", 20},
        {"instructions", [](AppHarness& a) { a.Click("LaunchMode"); }, "ModScreen1", 10},
        {"about", [](AppHarness& a) { a.Click("NextModScreen1"); }, "AboutScreen", 10},
        {"how to install", [](AppHarness& a) { a.Click("NextAbout"); }, "HowToInstallScreen", 10},
        {"install", [](AppHarness& a) { a.Click("NextHowToInstall"); }, "InstallScreen", 10},
        // The bar appears; then its end moves far from the percentage, then under it.
        {"download under way", [](AppHarness& a) { ShowProgress(a, 0.05f); }, "InstallScreen", 2},
        {"a little further", [](AppHarness& a) { ShowProgress(a, 0.0623f); }, "InstallScreen", 2, true},
        {"half done", [](AppHarness& a) { ShowProgress(a, 0.5f); }, "InstallScreen", 2},
        {"back home", [](AppHarness& a) { a.Click("Canvas/InstallScreen/BackToHome"); }, "HomeScreen", 10},
    };
    const glm::ivec2 size = window_->framebufferSize();
    for (const Step& step : road) {
      step.act(harness_);
      ASSERT_TRUE(FramesUntil([&] { return harness_.Active(step.shown); })) << step.name;
      int drawn = 0, partly = 0, apart = 0;
      for (int i = 0; i < step.frames; ++i) {
        app_->RunFrame();
        if (!app_->drewLastFrame()) continue;
        ++drawn;
        PixelRect damage = app_->renderer().damage();
        partly += damage.width * damage.height < size.x * size.y ? 1 : 0;
        apart += app_->renderer().drawnRects().size() > 1 ? 1 : 0;
      }
      ExpectShownAsDrawnWhole(step.name);
      // The turning model changes only its own part of the frame: only that part is drawn and shown.
      if (std::string_view(step.name) == "mode screen") {
        EXPECT_GT(drawn, 10) << step.name;
        EXPECT_GT(partly, 10) << step.name;
      }
      // Only where the back buffer is kept are the parts drawn straight into it, each on its own.
      if (step.drawnApart && window_->keepsBackBuffer()) {
        EXPECT_EQ(apart, 1) << step.name;
      }
      app_->RunFrame();  // the whole frame drawn for the comparison is shown too
    }
  }

  AppHarness harness_;
};

TEST_F(PresentedFrames, AlongTheMainRoadTheWindowShowsWhatAWholeFrameShows) {
  if (!window_->keepsBackBuffer()) GTEST_SKIP() << "the driver cannot present a part of a frame";
  WalkTheMainRoad();
}

// The software renderer's parts are read back and sent to the X server; the driver's own copy of
// them shows the same.
TEST_F(PresentedFrames, AlongTheMainRoadTheDriversCopyOfEachPartShowsWhatAWholeFrameShows) {
  if (!window_->keepsBackBuffer()) GTEST_SKIP() << "the driver cannot present a part of a frame";
  window_->UseDriverCopy(true);
  WalkTheMainRoad();
}

// Where the driver cannot present a part of a frame, small changes go through the kept offscreen
// frame and large ones straight to the window: the window shows the same, to the pixel whose centre
// lies on a model's edge.
TEST_F(PresentedFrames, WithoutPartialPresentsTheWindowShowsWhatAWholeFrameShows) {
  window_->UsePartialPresent(false);
  WalkTheMainRoad();
}

// A part that does not fit the driver's back buffer, as one drawn at the size before a resize that
// the window system has made and not yet told, is refused by the X server, which by default ends the
// program: it ends nothing, and once told of it the window swaps the whole frame instead.
TEST_F(PresentedFrames, APartTheWindowSystemRefusesEndsNothingAndTheWholeFrameIsShownInstead) {
  if (!window_->keepsBackBuffer()) GTEST_SKIP() << "the driver cannot present a part of a frame";
  window_->UseDriverCopy(true);
  app_->RunFrame();
  const glm::ivec2 size = window_->framebufferSize();
  EXPECT_TRUE(window_->PresentRegion({0, 0, 2 * size.x, 2 * size.y}));
  // The refusal comes with a later reply of the server.
  bool swapped = false;
  for (int i = 0; i < 3 && !swapped; ++i) swapped = !window_->PresentRegion({0, 0, 1, 1});
  EXPECT_TRUE(swapped) << "the refusal was not told";
  EXPECT_TRUE(window_->PresentRegion({0, 0, 1, 1}));
  app_->renderer().Invalidate();
  app_->RunFrame();
  ExpectShownAsDrawnWhole("after the refusal");
  // Sent as pixels, a part beyond the frame shows what the frame has of it, and is no refusal.
  window_->UseDriverCopy(false);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(window_->PresentRegion({-size.x, -size.y, 3 * size.x, 3 * size.y}));
  ExpectShownAsDrawnWhole("after a part beyond the frame");
}

}  // namespace
}  // namespace kribble::testing
