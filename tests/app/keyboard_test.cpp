// The app without a pointer: the focus order of every screen and panel, keys that press buttons as
// clicks do, panels that keep the focus and give it back, the splash, and the viewer's keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ads/sdk/ad_sdk.hpp"
#include "app/rotate.hpp"
#include "engine/ui/keyboard_focus.hpp"
#include "engine/ui/zoom.hpp"
#include "net/internet_checking_manager.hpp"
#include "tests/app/app_harness.hpp"

namespace kribble::testing {
namespace {

KeyPress Key(const std::string& text) {
  auto press = ParseKeyPress(text);
  EXPECT_TRUE(press.ok()) << text;
  return press.ok() ? *press : KeyPress{};
}

// As the driver's `key` sends it: to the focus, then to the input of the next frame.
void Press(AppHarness& app, const std::string& text) {
  const KeyPress press = Key(text);
  KeyboardFocus::Of(app.engine()).HandleKey(press);
  app.engine().input().QueueKey(press.name);
  app.Frames(1);
}

std::string Focused(AppHarness& app) {
  SceneObject* focused = KeyboardFocus::Of(app.engine()).focused();
  return focused ? focused->name() : std::string("(none)");
}

// The names Tab goes through from the first control, once round and back to the first.
std::vector<std::string> TabRound(AppHarness& app, size_t count) {
  std::vector<std::string> names;
  for (size_t i = 0; i <= count; ++i) {
    Press(app, "Tab");
    names.push_back(Focused(app));
  }
  return names;
}

void PastSplash(AppHarness& app) {
  app.test().time().SetStep(0.25);
  app.Frames(13);
  app.test().time().SetStep(1.0 / 60);
  app.engine().input().QueuePointerPress();
  app.Frames(1);
  ASSERT_FALSE(app.Active("splashScreen"));
}

TEST(KeyboardFocus, TabGoesThroughEachScreenAndPanelInReadingOrderAndWraps) {
  struct Case {
    const char* what;
    std::function<void(AppHarness&)> open;
    std::vector<std::string> order;
  };
  const std::vector<std::string> page = {"BackFromSkinScreen"};
  const std::vector<Case> cases = {
      {"home", [](AppHarness&) {},
       {"SelectMode0", "SelectMode1", "SelectMode2", "TurnOffMoreApps", "ShowMoreApps", "OnRateButtonPressed", "Share",
        "OnClickPrivacyButton", "ChangeTheme"}},
      {"mode screen", [](AppHarness& a) { a.ui().SelectMode(0); },
       {"BackFromSkinScreen", "PreviousSkinLoad", "SkinViewer", "NextSkinLoad", "ExportGallery", "LaunchMode"}},
      {"features page", [](AppHarness& a) { a.ui().SelectMode(0), a.ui().LaunchMode(); },
       {"BackModScreen1", "BackToHome", "NextModScreen1"}},
      {"about page", [](AppHarness& a) { a.ui().SelectMode(0), a.ui().LaunchMode(), a.ui().NextModScreen1(); },
       {"BackAbout", "BackToHome", "NextAbout"}},
      {"install page",
       [](AppHarness& a) {
         a.ui().SelectMode(0), a.ui().LaunchMode(), a.ui().NextModScreen1(), a.ui().NextAbout(),
             a.ui().NextHowToInstall();
       },
       {"BackInstallFile", "BackToHome", "onPressedDownloadOrInstallButton", "NextInstallFile"}},
      {"how-to-play page",
       [](AppHarness& a) {
         a.ui().SelectMode(0), a.ui().LaunchMode(), a.ui().NextModScreen1(), a.ui().NextAbout(),
             a.ui().NextHowToInstall(), a.ui().NextInstallFile();
       },
       {"BackToHome", "OnPlayButtonPressed"}},
      {"rating panel", [](AppHarness& a) { a.Object("RatingPanel").SetActive(true); }, {"RateNow", "CloseRatingPanel"}},
      {"more-apps list", [](AppHarness& a) { a.Click("TurnOffMoreApps"); }, {"CloseMoreApps"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AppHarness app;
    app.Build();
    PastSplash(app);
    c.open(app);
    app.Frames(1);
    std::vector<std::string> expected = c.order;
    expected.push_back(c.order.front());
    EXPECT_EQ(TabRound(app, c.order.size()), expected);
    // Shift+Tab goes the other way round, from the first to the last.
    Press(app, "Shift+Tab");
    EXPECT_EQ(Focused(app), c.order.back());
  }
}

TEST(KeyboardFocus, TheInterstitialKeepsTheFocusOnItsCloseButton) {
  AppHarness app;
  app.Build();
  PastSplash(app);
  Press(app, "Tab");
  ASSERT_EQ(Focused(app), "SelectMode0");
  auto* sdk = app.engine().Find<AdSdk>();
  ASSERT_TRUE(app.RunUntil([&] { return sdk->IsInterstitialReady(); }));
  ASSERT_TRUE(app.engine().operations().Invoke("FernHollowAd.ShowTriggeredAd", std::nullopt).ok());
  app.Frames(1);
  ASSERT_TRUE(app.Active("InterstitialAd"));
  EXPECT_EQ(Focused(app), "CloseInterstitial");
  EXPECT_EQ(TabRound(app, 1), (std::vector<std::string>{"CloseInterstitial", "CloseInterstitial"}));
  Press(app, "Return");
  app.Frames(1);
  EXPECT_FALSE(app.Active("InterstitialAd"));
  EXPECT_EQ(Focused(app), "SelectMode0") << "back to what had the focus before the ad";
}

TEST(KeyboardFocus, NothingHasTheFocusUntilTheKeyboardIsUsed) {
  AppHarness app;
  app.Build();
  PastSplash(app);
  KeyboardFocus& focus = KeyboardFocus::Of(app.engine());
  EXPECT_EQ(focus.focused(), nullptr);
  EXPECT_FALSE(focus.ringVisible());
  Press(app, "T");
  EXPECT_EQ(focus.focused(), nullptr) << "a key that moves no focus shows no ring";
  EXPECT_FALSE(focus.ringVisible());
  Press(app, "Shift+Tab");
  EXPECT_EQ(Focused(app), "ChangeTheme");
  EXPECT_TRUE(focus.ringVisible());
  // A pointer press hides the ring; the focus stays where it was, or goes where the press went.
  focus.PointerPressed(nullptr);
  EXPECT_FALSE(focus.ringVisible());
  EXPECT_EQ(Focused(app), "ChangeTheme");
  focus.PointerPressed(&app.Object("Share"));
  EXPECT_EQ(Focused(app), "Share");
}

TEST(KeyboardFocus, ArrowsGoToTheNearestControlTheirWay) {
  AppHarness app;
  app.Build();
  PastSplash(app);
  struct Step {
    const char* key;
    const char* lands;
  };
  const Step steps[] = {
      {"Down", "SelectMode0"},  // nothing focused: the first control
      {"Down", "SelectMode1"},  {"Down", "SelectMode2"}, {"Up", "SelectMode1"},
      {"Down", "SelectMode2"},  {"Down", "TurnOffMoreApps"}, {"Right", "ShowMoreApps"},
      {"Left", "TurnOffMoreApps"}, {"Down", "Share"}, {"Left", "OnRateButtonPressed"},
      {"Right", "Share"}, {"Right", "OnClickPrivacyButton"}, {"Right", "ChangeTheme"},
      {"Right", "ChangeTheme"},  // nothing further right: it stays
      {"Up", "ShowMoreApps"},     // the one above it
      {"Up", "SelectMode2"},
  };
  for (const Step& s : steps) {
    Press(app, s.key);
    EXPECT_EQ(Focused(app), s.lands) << s.key;
  }
}

// What a button logs when pressed by key, compared with a click on it: up to the end of the frame in
// which it was pressed, as what comes later hangs on the network's timing.
std::vector<std::string> LogsAfter(AppHarness& app, const std::function<void()>& press) {
  const size_t before = app.log().entries.size();
  press();
  std::vector<std::string> texts;
  for (size_t i = before; i < app.log().entries.size(); ++i) texts.push_back(app.log().entries[i].text);
  return texts;
}

TEST(KeyboardFocus, ReturnSpaceAndKeypadEnterPressTheFocusedButtonAsAClickDoes) {
  // The download button of the install page, which logs its steps, pressed one way or the other.
  // One app at a time: the controller's instance is class-wide.
  const auto logsOfInstallPage = [](const std::function<void(AppHarness&)>& press) {
    AppHarness app;
    app.Build();
    PastSplash(app);
    app.ui().SelectMode(0);
    app.ui().LaunchMode();
    app.ui().NextModScreen1();
    app.ui().NextAbout();
    app.ui().NextHowToInstall();
    app.Frames(1);
    return LogsAfter(app, [&] { press(app); });
  };
  const auto clicked = logsOfInstallPage([](AppHarness& app) { app.Click("onPressedDownloadOrInstallButton"); });
  ASSERT_NE(std::find(clicked.begin(), clicked.end(), "StartLoading"), clicked.end());
  for (const char* key : {"Return", "Space", "Keypad Enter"}) {
    SCOPED_TRACE(key);
    const auto keyed = logsOfInstallPage([key](AppHarness& app) {
      for (int i = 0; i < 3; ++i) Press(app, "Tab");
      ASSERT_EQ(Focused(app), "onPressedDownloadOrInstallButton");
      // The key's click runs in the frame that Press runs.
      Press(app, key);
    });
    // The click's lines, together and in order; the frame may add lines of its own (a reply that
    // came in), which a click made outside a frame does not see.
    EXPECT_NE(std::search(keyed.begin(), keyed.end(), clicked.begin(), clicked.end()), keyed.end())
        << ::testing::PrintToString(keyed) << " vs " << ::testing::PrintToString(clicked);
    EXPECT_EQ(std::count(keyed.begin(), keyed.end(), "StartLoading"), 1);
  }
}

TEST(KeyboardFocus, APanelKeepsTheFocusAndGivesItBackToWhatOpenedIt) {
  AppHarness app;
  app.Build();
  PastSplash(app);
  ASSERT_TRUE(InternetCheckingManager::Instance(app.engine())->isInternetAvilable);
  app.ui().SelectMode(0);
  app.Frames(1);
  for (int i = 0; i < 5; ++i) Press(app, "Tab");
  ASSERT_EQ(Focused(app), "ExportGallery");
  Press(app, "Return");
  // The panel opens once the picture is saved, which the disk lane tells in a later frame.
  ASSERT_TRUE(app.RunUntil([&app] { return app.Active("RatingPanel"); }));
  EXPECT_EQ(Focused(app), "RateNow") << "the panel takes the focus at once";
  // Neither Tab nor the arrows leave it.
  for (const char* key : {"Tab", "Tab", "Tab", "Up", "Left", "Down"}) {
    Press(app, key);
    const std::string f = Focused(app);
    EXPECT_TRUE(f == "RateNow" || f == "CloseRatingPanel") << key << " went to " << f;
  }
  Press(app, "Tab");
  if (Focused(app) != "CloseRatingPanel") Press(app, "Tab");
  ASSERT_EQ(Focused(app), "CloseRatingPanel");
  Press(app, "Space");
  app.Frames(1);
  EXPECT_FALSE(app.Active("RatingPanel"));
  EXPECT_EQ(Focused(app), "ExportGallery");

  // The more-apps list gives it back to All Apps, which opened it.
  app.ui().BackFromSkinScreen();
  app.Frames(1);
  KeyboardFocus::Of(app.engine()).PointerPressed(&app.Object("TurnOffMoreApps"));
  Press(app, "Return");
  app.Frames(1);
  ASSERT_TRUE(app.Active("MoreAppsList"));
  EXPECT_EQ(Focused(app), "CloseMoreApps");
  Press(app, "Return");
  app.Frames(1);
  EXPECT_FALSE(app.Active("MoreAppsList"));
  EXPECT_EQ(Focused(app), "TurnOffMoreApps");
}

TEST(KeyboardFocus, ReturnOrSpacePassesTheSplashOnlyOnceItReadsTapToContinue) {
  for (const char* key : {"Return", "Space", "Keypad Enter"}) {
    SCOPED_TRACE(key);
    AppHarness app;
    app.Build();
    app.test().time().SetStep(0.25);
    app.Frames(10);  // 2.5 s: still counting
    Press(app, key);
    EXPECT_TRUE(app.Active("splashScreen"));
    app.Frames(3);
    ASSERT_EQ(app.TextOf("loadingText").text(), "Tap to Continue");
    EXPECT_TRUE(app.Active("splashScreen")) << "the early press is not remembered";
    Press(app, "Tab");
    EXPECT_TRUE(app.Active("splashScreen")) << "Tab is no tap";
    Press(app, key);
    EXPECT_FALSE(app.Active("splashScreen"));
    EXPECT_TRUE(app.Active("HomeScreen"));
  }
}

TEST(KeyboardFocus, TheFocusedViewerTurnsWithLeftAndRightAndZoomsWithinItsBounds) {
  AppHarness app;
  app.Build();
  PastSplash(app);
  app.ui().SelectMode(0);
  app.Frames(1);
  Zoom* zoom = app.Object("SkinViewer").GetComponent<Zoom>();
  ASSERT_NE(zoom, nullptr);
  EXPECT_EQ(zoom->value(), 1.0f) << "the first look is unchanged";
  // + and - zoom the viewer on show, focused or not.
  Press(app, "+");
  EXPECT_FLOAT_EQ(zoom->value(), Zoom::kKeyStep);
  Press(app, "Keypad -");
  EXPECT_FLOAT_EQ(zoom->value(), 1.0f);
  for (int i = 0; i < 20; ++i) Press(app, "=");
  EXPECT_FLOAT_EQ(zoom->value(), Zoom::kMax);
  for (int i = 0; i < 20; ++i) Press(app, "-");
  EXPECT_FLOAT_EQ(zoom->value(), Zoom::kMin);

  Press(app, "Tab");
  Press(app, "Tab");
  Press(app, "Tab");
  ASSERT_EQ(Focused(app), "SkinViewer");
  auto* rotate = app.Object("MainCharacterObject").GetComponent<app::Rotate>();
  ASSERT_NE(rotate, nullptr);
  // The model turns by itself as well; what a key adds is measured within one call.
  const float before = rotate->angle.y;
  KeyboardFocus::Of(app.engine()).HandleKey(Key("Right"));
  EXPECT_FLOAT_EQ(rotate->angle.y, before + 15);
  KeyboardFocus::Of(app.engine()).HandleKey(Key("Left"));
  KeyboardFocus::Of(app.engine()).HandleKey(Key("Left"));
  EXPECT_FLOAT_EQ(rotate->angle.y, before - 15);
  EXPECT_EQ(Focused(app), "SkinViewer") << "Left and Right stay on the viewer";
  Press(app, "Down");
  EXPECT_NE(Focused(app), "SkinViewer") << "the other arrows leave it";
}

}  // namespace
}  // namespace kribble::testing
