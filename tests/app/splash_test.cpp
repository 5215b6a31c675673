// The splash countdown in the controller's update, and the tap that closes it.
#include <gtest/gtest.h>

#include "tests/app/app_harness.hpp"

namespace kribble::testing {
namespace {

// Frame steps that land the game clock on exact times (the steps are sums of binary fractions
// where it matters, and a tenth of a second at most off elsewhere).
void AdvanceTo(AppHarness& app, double step, int frames) {
  app.test().time().SetStep(step);
  app.Frames(frames);
}

TEST(Splash, CountsFromTheClockAndTurnsToTapToContinue) {
  AppHarness app;
  app.Build();
  Text& loading = app.TextOf("loadingText");
  AdvanceTo(app, 0.25, 6);
  ASSERT_FLOAT_EQ(app.engine().clock().time(), 1.5f);
  EXPECT_EQ(loading.text(), "Loading  50 %");
  AdvanceTo(app, 0.25, 5);
  AdvanceTo(app, 0.24, 1);
  ASSERT_FLOAT_EQ(app.engine().clock().time(), 2.99f);
  EXPECT_EQ(loading.text(), "Loading  99 %");
  AdvanceTo(app, 0.01, 1);
  ASSERT_FLOAT_EQ(app.engine().clock().time(), 3.0f);
  EXPECT_EQ(loading.text(), "Tap to Continue");
  EXPECT_TRUE(app.Active("splashScreen"));
  EXPECT_TRUE(app.ui().onWelcome);
}

TEST(Splash, ATapBeforeTheEndIsIgnoredAndNotRemembered) {
  AppHarness app;
  app.Build();
  AdvanceTo(app, 0.25, 10);  // 2.5 s
  app.engine().input().QueuePointerPress();
  app.Frames(1);
  EXPECT_TRUE(app.Active("splashScreen"));
  AdvanceTo(app, 0.25, 3);  // past 3 s, no new tap
  EXPECT_EQ(app.TextOf("loadingText").text(), "Tap to Continue");
  EXPECT_TRUE(app.Active("splashScreen"));
  app.engine().input().QueuePointerPress();
  app.Frames(1);
  EXPECT_FALSE(app.Active("splashScreen"));
  EXPECT_FALSE(app.ui().onWelcome);
  EXPECT_TRUE(app.Active("HomeScreen"));
}

TEST(Splash, ATapInTheFrameThatReaches100ClosesItInThatFrame) {
  AppHarness app;
  app.Build();
  AdvanceTo(app, 0.25, 11);  // 2.75 s
  EXPECT_EQ(app.TextOf("loadingText").text(), "Loading  91 %");
  app.engine().input().QueuePointerPress();
  AdvanceTo(app, 0.25, 1);  // 3.0 s
  EXPECT_FALSE(app.Active("splashScreen"));
  EXPECT_EQ(app.TextOf("loadingText").text(), "Tap to Continue");
}

TEST(Splash, AStartTimeLaterThanTheClockGivesANegativeFigure) {
  Content content = DemoContent();
  content.controller.startTime = 1.0f;
  AppHarness app({}, content);
  app.Build();
  AdvanceTo(app, 0.25, 2);  // 0.5 s: (0.5 - 1) / 3 * 100 = -16.67
  EXPECT_EQ(app.TextOf("loadingText").text(), "Loading  -16 %");
}

}  // namespace
}  // namespace kribble::testing
