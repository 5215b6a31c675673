// The app scene: every name the driver and the tests reach, the controller's references, the layout
// on the canvas, the models, the toast template and the operation table behind the buttons.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

#include "app/rotate.hpp"
#include "app/theme_manager.hpp"
#include "engine/gfx/renderer.hpp"
#include "engine/ui/layout_rect.hpp"
#include "net/internet_checking_manager.hpp"
#include "scene/app_scene_names.hpp"
#include "scene/home_layout.hpp"
#include "tests/app/app_harness.hpp"

namespace kribble::testing {
namespace {

// Builds the whole app scene through AppHarness in each test and checks what the rest of the
// program relies on: names that can be found, controller fields that point at those objects,
// rectangles on the canvas, back-key marks, models, the toast template and button operations.
// Objects are reached by name and measured with CanvasRect, where y grows upwards. Most tests only
// read the scene as Build leaves it; the home layout test switches views on and off and lays them
// out again, and the last test clicks the buttons.
TEST(AppScene, EveryNamedObjectExistsOnceAndTheControllerRefersToIt) {
  AppHarness app;
  app.Build();
  const char* unique[] = {
      "HomeScreen", "SkinSelectionScreen", "ModScreen1", "AboutScreen", "HowToInstallScreen", "InstallScreen",
      "HowToPlayScreen", "splashScreen", "RatingPanel", "loadingText", "downloadingText", "downloadingImageSlider",
      "downloadInstallText", "SelectMode0", "SelectMode1", "SelectMode2", "LaunchMode", "NextModScreen1",
      "BackModScreen1", "NextAbout", "BackAbout", "NextHowToInstall", "BackHowToInstall", "NextInstallFile",
      "BackInstallFile", "BackFromSkinScreen", "onPressedDownloadOrInstallButton", "OnPlayButtonPressed",
      "NextSkinLoad", "PreviousSkinLoad", "ExportGallery", "OnRateButtonPressed", "Share", "OnClickPrivacyButton",
      "ChangeTheme", "RateNow", "CloseRatingPanel", "MainCharacterObject", "player64x32", "player64x64", "playerSlim",
      "UIMAnager", "ToastManager", "ThemeManager", "InternetCheckingManager", "FernHollowSdkManager", "ToastParent"};
  // Not fatal, so one run lists all the names that are missing.
  for (const char* name : unique) EXPECT_TRUE(app.engine().FindObject(name).ok()) << name;
  // Five pages each have a BackToHome, so the bare name would not tell them apart and each one is
  // looked up by its path.
  for (const char* page : {"ModScreen1", "AboutScreen", "HowToInstallScreen", "InstallScreen", "HowToPlayScreen"}) {
    EXPECT_TRUE(app.engine().FindObject(std::string("Canvas/") + page + "/BackToHome").ok()) << page;
  }
  app::UIMAnager& ui = app.ui();
  // Pointers are compared: field i must be the very component on ModeText followed by i. Two
  // swapped fields would fail, though both hold a Text.
  for (size_t i = 0; i < kModeStringsNeeded; ++i)
    EXPECT_EQ(ui.AllModesTextReference[i].get(), app.Object("ModeText" + std::to_string(i)).GetComponent<Text>());
  for (size_t i = 0; i < kModeSpritesNeeded; ++i)
    EXPECT_EQ(ui.AllModesImageReference[i].get(), app.Object("ModeImage" + std::to_string(i)).GetComponent<Image>());
  EXPECT_EQ(ui.loadingText.get(), app.Object("loadingText").GetComponent<Text>());
  EXPECT_EQ(ui.downloadingText.get(), app.Object("downloadingText").GetComponent<Text>());
  EXPECT_EQ(ui.downloadingImageSlider.get(), app.Object("downloadingImageSlider").GetComponent<Image>());
  EXPECT_EQ(ui.downloadInstallText.get(), app.Object("downloadInstallText").GetComponent<Text>());
  // The controller's downloadButton is the object named ExportGallery, not
  // onPressedDownloadOrInstallButton.
  EXPECT_EQ(ui.downloadButton.get(), &app.Object("ExportGallery"));
  EXPECT_EQ(ui.RatingPanel.get(), &app.Object("RatingPanel"));
  // The expected sizes come from the demo content, so adding a mode or a skin there needs no
  // change here.
  EXPECT_EQ(ui.ModsData.size(), DemoContent().modes.size());
  EXPECT_EQ(ui.Skins.size(), DemoContent().controller.skins.size());
  // The ModeText fields lie in order on the mode screen and the five pages.
  const char* owners[] = {"SkinSelectionScreen", "ModScreen1", "AboutScreen", "HowToInstallScreen", "InstallScreen",
                          "HowToPlayScreen"};
  // owners is indexed by field number, so field 0 belongs on SkinSelectionScreen and field 5 on
  // HowToPlayScreen. It has six entries; if either count grows past that, the list must grow with
  // it.
  for (size_t i = 0; i < kModeStringsNeeded; ++i)
    EXPECT_EQ(app.Object("ModeText" + std::to_string(i)).parent()->name(), owners[i]);
  for (size_t i = 0; i < kModeSpritesNeeded; ++i)
    EXPECT_EQ(app.Object("ModeImage" + std::to_string(i)).parent()->name(), owners[i]);
}

TEST(AppScene, StartsWithTheSplashOverTheHomeScreenAndEverythingElseOff) {
  AppHarness app;
  app.Build();
  EXPECT_TRUE(app.Active("splashScreen"));
  EXPECT_TRUE(app.Active("HomeScreen"));
  for (const char* off : {"SkinSelectionScreen", "ModScreen1", "AboutScreen", "HowToInstallScreen", "InstallScreen",
                          "HowToPlayScreen", "RatingPanel", "MainCharacterObject"})
    EXPECT_FALSE(app.Object(off).activeSelf()) << off;
  // The splash is drawn above the screens, and toasts above the splash.
  EXPECT_GT(app.Object("splashScreen").siblingIndex(), app.Object("RatingPanel").siblingIndex());
  // A later sibling is drawn over an earlier one, which gives the order RatingPanel, splashScreen,
  // ToastParent. Indexes can be compared only among children of one parent, so moving one of these
  // objects elsewhere would empty the check of meaning.
  EXPECT_GT(app.Object("ToastParent").siblingIndex(), app.Object("splashScreen").siblingIndex());
}

TEST(AppScene, TheScreensLieOnTheCanvasWithTheirButtonsApartAndTheBarUnderTheDownloadButton) {
  AppHarness app;
  app.Build();
  const Rect canvas{0, 0, kCanvasWidth, kCanvasHeight};
  for (const char* screen : {"HomeScreen", "SkinSelectionScreen", "ModScreen1", "AboutScreen", "HowToInstallScreen",
                             "InstallScreen", "HowToPlayScreen", "RatingPanel", "splashScreen"}) {
    SceneObject& s = app.Object(screen);
    std::vector<std::pair<std::string, Rect>> buttons;
    // Walks the screen and all its descendants with a stack of its own. It does not ask whether an
    // object is active, because all but two of these screens are off after Build.
    std::vector<SceneObject*> stack{&s};
    while (!stack.empty()) {
      SceneObject* o = stack.back();
      stack.pop_back();
      if (o->GetComponent<LayoutRect>()) {
        // Half a unit of slack allows for rounding: a left edge at -0.3 passes and one at -0.6
        // does not.
        Rect r = CanvasRect(*o);
        EXPECT_TRUE(r.x >= -0.5f && r.y >= -0.5f && r.x + r.width <= canvas.width + 0.5f &&
                    r.y + r.height <= canvas.height + 0.5f)
            << o->path() << " leaves the canvas";
      }
      // Only buttons directly under the screen are collected for the overlap check. One nested
      // deeper is still tested against the canvas, but not against the other buttons.
      if (o->GetComponent<Button>() && o->parent() && o->parent()->name() == screen) buttons.emplace_back(o->name(), CanvasRect(*o));
      for (const auto& c : o->children()) stack.push_back(c.get());
    }
    for (size_t i = 0; i < buttons.size(); ++i) {
      // Starting at i + 1 takes each pair once and never compares a button with itself.
      for (size_t j = i + 1; j < buttons.size(); ++j) {
        const Rect& a = buttons[i].second;
        const Rect& b = buttons[j].second;
        // The comparisons are strict, so buttons that merely touch do not overlap: with one from 0
        // to 100 and the next starting at 100, 100 < 100 is false.
        const bool overlap = a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
        EXPECT_FALSE(overlap) << buttons[i].first << " and " << buttons[j].first << " overlap on " << screen;
      }
    }
  }
  const Rect button = CanvasRect(app.Object("onPressedDownloadOrInstallButton"));
  const Rect bar = CanvasRect(app.Object("DownloadSlider"));
  const Rect percentage = CanvasRect(app.Object("downloadingText"));
  // With y growing upwards, y is the lower edge and y + height the upper one: the bar's top has to
  // stay below the button's bottom.
  EXPECT_LT(bar.y + bar.height, button.y);
  // The percentage lies below the bar in turn, and may reach into it by less than one unit.
  EXPECT_LT(percentage.y + percentage.height, bar.y + 1);
}

// The back key presses one marked button: the screen's Back (Home where a page has no Back), or the
// Close of a panel or ad over it; the home screen and the splash have none.
TEST(AppScene, EveryScreenMarksTheButtonTheBackKeyPresses) {
  AppHarness app;
  app.Build();
  // The objects a marked button can belong to. HomeScreen and splashScreen are listed although
  // they expect no mark, so that a mark on them is reported under their own name.
  const std::vector<std::string> holders = {"MoreAppsList", "HomeScreen", "SkinSelectionScreen", "ModScreen1",
                                            "AboutScreen", "HowToInstallScreen", "InstallScreen", "HowToPlayScreen",
                                            "RatingPanel", "splashScreen", "InterstitialAd"};
  std::map<std::string, std::vector<std::string>> marked;
  // A std::function, because the lambda calls itself for the children and an auto variable could
  // not be named inside its own initialiser.
  std::function<void(SceneObject&)> visit = [&](SceneObject& o) {
    if (auto* button = o.GetComponent<Button>(); button && button->backKey) {
      // Climbs from the button's parent to the nearest holder, so a button nested inside a page
      // still counts for that page. Without a holder the climb ends at null and the button goes
      // under "(none)", which is not expected and so fails.
      const SceneObject* holder = o.parent();
      while (holder && std::find(holders.begin(), holders.end(), holder->name()) == holders.end()) holder = holder->parent();
      marked[holder ? holder->name() : "(none)"].push_back(o.name());
    }
    for (const auto& child : o.children()) visit(*child);
  };
  for (const auto& root : app.engine().roots()) visit(*root);
  // The whole maps are compared, so a missing mark, a mark on a screen not listed here and a
  // second mark on one screen all fail. HowToPlayScreen has BackToHome because it has no Back
  // button.
  const std::map<std::string, std::vector<std::string>> expected = {
      {"MoreAppsList", {"CloseMoreApps"}},
      {"SkinSelectionScreen", {"BackFromSkinScreen"}},
      {"ModScreen1", {"BackModScreen1"}},
      {"AboutScreen", {"BackAbout"}},
      {"HowToInstallScreen", {"BackHowToInstall"}},
      {"InstallScreen", {"BackInstallFile"}},
      {"HowToPlayScreen", {"BackToHome"}},
      {"RatingPanel", {"CloseRatingPanel"}},
      {"InterstitialAd", {"CloseInterstitial"}},
  };
  EXPECT_EQ(marked, expected);
}

// Hidden promotion views leave no hole: the list buttons take the row of a hidden video panel or
// banner, and the mode pictures reach down to them.
TEST(AppScene, TheHomeScreenClosesUpAroundHiddenPromotionViews) {
  AppHarness app;
  app.Build();
  auto* layout = app.Object("HomeScreen").GetComponent<HomeLayout>();
  // Fatal, as the pointer is used in each case below.
  ASSERT_NE(layout, nullptr);
  struct Case {
    bool video, banner;
    float rowBottom;  // where the list buttons and the video sit
  };
  // The row's height depends on the banner alone: its bottom is at 400 with the banner shown and
  // drops by 185 to 215 without it. The video decides only whether the two buttons are stacked or
  // side by side.
  for (const Case& c : {Case{true, true, 400}, Case{true, false, 215}, Case{false, true, 400}, Case{false, false, 215}}) {
    const std::string what = std::string(c.video ? "video" : "no video") + (c.banner ? ", banner" : ", no banner");
    app.Object("CrosspromoContainer").SetActive(c.video);
    app.Object("NativeBannerContainer").SetActive(c.banner);
    // Applied by hand after both switches are set, so the rectangles read below belong to this
    // case without running a frame.
    layout->Apply();
    const Rect more = CanvasRect(app.Object("ShowMoreApps")), all = CanvasRect(app.Object("TurnOffMoreApps"));
    const Rect video = CanvasRect(app.Object("FHCrosspromo"));
    float top = 0;  // of the promotion area
    if (c.video) {
      // Stacked at the left of the video, as an editor placed them.
      EXPECT_EQ(more.x, 20) << what;
      EXPECT_EQ(more.y, c.rowBottom) << what;
      // The second button's bottom is 120 above the first one's: at 520 with the banner and at 335
      // without.
      EXPECT_EQ(all.y, c.rowBottom + 120) << what;
      EXPECT_EQ(video.y, c.rowBottom) << what;
      EXPECT_LT(more.x + more.width, video.x) << what;
      top = video.y + video.height;
    } else {
      // Side by side across the screen.
      EXPECT_EQ(more.y, c.rowBottom) << what;
      EXPECT_EQ(all.y, c.rowBottom) << what;
      // The outer edges are taken with min and max: together the two buttons span from 20 to 1060.
      EXPECT_EQ(std::min(more.x, all.x), 20) << what;
      EXPECT_EQ(std::max(more.x + more.width, all.x + all.width), 1060) << what;
      // This gap also settles the order. ShowMoreApps has to be the right-hand button, with its
      // left edge within 20.5 of the other's right edge; were it on the left, the difference would
      // be |20 - 1060| = 1040.
      EXPECT_LE(std::abs(more.x - (all.x + all.width)), 20.5f) << what;
      top = more.y + more.height;
    }
    // The last mode's picture stands for the lowest row, and its index follows the number of modes
    // in the demo content.
    const Rect lowestMode = CanvasRect(app.Object("SelectMode" + std::to_string(DemoContent().modes.size() - 1)));
    EXPECT_GE(lowestMode.y, top) << what;
    // With the check before it, this holds the gap between 0 and 30.5: the pictures may not cover
    // the promotion area, nor leave a hole above it.
    EXPECT_LE(lowestMode.y - top, 30.5f) << what << ": the pictures reach down to the views";
    // The first picture's top stays at 1640 in all four cases, so the freed space is filled by
    // reaching further down and not by moving the pictures.
    EXPECT_NEAR(CanvasRect(app.Object("SelectMode0")).y + CanvasRect(app.Object("SelectMode0")).height, 1640, 0.5f) << what;
  }
}

TEST(AppScene, TheModelsHaveSixRenderedBodyPartsAndTurn) {
  AppHarness app;
  app.Build();
  EXPECT_NE(app.Object("MainCharacterObject").GetComponent<app::Rotate>(), nullptr);
  // Upright, so that turning about the vertical axis never makes it lean sideways or away; the
  // window's camera gives it its lean towards the viewer.
  EXPECT_EQ(app.Object("MainCharacterObject").eulerAngles(), glm::vec3(0));
  for (const char* name : {"player64x32", "player64x64", "playerSlim"}) {
    SceneObject& model = app.Object(name);
    EXPECT_EQ(model.parent()->name(), "MainCharacterObject");
    // Fatal, since the loop takes children 0 to 5. Further children are allowed and not looked at.
    ASSERT_GE(model.childCount(), 6u);
    for (size_t k = 0; k < 6; ++k) {
      auto* renderer = model.child(k).GetComponent<MeshRenderer>();
      ASSERT_NE(renderer, nullptr) << name << " part " << k;
      // The order of the children is part of the contract: child k has to be the body part whose
      // enum value is k.
      EXPECT_EQ(renderer->part, static_cast<SkinPart>(k));
      const bool arm = renderer->part == SkinPart::RightArm || renderer->part == SkinPart::LeftArm;
      EXPECT_EQ(renderer->slimArms, arm && std::string(name) == "playerSlim");
      // A slim arm is 3 wide and any other arm 4. For the remaining parts the expected value is
      // the part's own width, so they are bound to no size here.
      EXPECT_FLOAT_EQ(renderer->boxSize.x, renderer->slimArms ? 3.0f : (arm ? 4.0f : renderer->boxSize.x));
    }
  }
}

TEST(AppScene, ToastsAreCopiesOfATemplateUnderTheToastParent) {
  AppHarness app;
  app.Build();
  app::ToastManager& toasts = *app::ToastManager::Instance(app.engine());
  EXPECT_EQ(toasts.tostParent.get(), &app.Object("ToastParent"));
  // Fatal, because the next two checks go through this reference.
  ASSERT_TRUE(toasts.tostObject);
  EXPECT_TRUE(toasts.tostObject->isTemplate());
  EXPECT_NE(toasts.tostObject->GetComponentInChildren<Text>(), nullptr);
  EXPECT_EQ(InternetCheckingManager::Instance(app.engine()).get(), app.Object("InternetCheckingManager").GetComponent<InternetCheckingManager>());
  // The host to ping comes from the demo content, so the manager must have been given it while the
  // scene was built.
  EXPECT_EQ(InternetCheckingManager::Instance(app.engine())->pingHost, DemoContent().INTERNET_TEST_PING_IP);
}

TEST(AppScene, EveryThemableNameIsOneObjectWithItsComponent) {
  AppHarness app;
  app.Build();
  for (std::string_view name : kThemeImageObjects) {
    auto found = app.engine().FindObject(name);
    // Fatal, as the result is dereferenced next. The name alone is not enough: the object must
    // also carry an Image here, and a Text in the second loop.
    ASSERT_TRUE(found.ok()) << name;
    EXPECT_NE((*found)->GetComponent<Image>(), nullptr) << name;
  }
  for (std::string_view name : kThemeTextObjects) {
    auto found = app.engine().FindObject(name);
    ASSERT_TRUE(found.ok()) << name;
    EXPECT_NE((*found)->GetComponent<Text>(), nullptr) << name;
  }
}

TEST(AppScene, TheOperationTableHoldsEveryOperationAndEveryButtonReachesOne) {
  AppHarness app;
  app.Build();
  const char* names[] = {
      "UIMAnager.SelectMode", "UIMAnager.GetEnvironmentPath", "UIMAnager.LaunchMode", "UIMAnager.NextModScreen1",
      "UIMAnager.BackModScreen1", "UIMAnager.NextAbout", "UIMAnager.BackAbout", "UIMAnager.NextHowToInstall",
      "UIMAnager.BackHowToInstall", "UIMAnager.NextInstallFile", "UIMAnager.BackInstallFile", "UIMAnager.BackToHome",
      "UIMAnager.BackFromSkinScreen", "UIMAnager.OnRateButtonPressed", "UIMAnager.RateGive",
      "UIMAnager.onPressedDownloadOrInstallButton", "UIMAnager.StartDownload", "UIMAnager.OnPlayButtonPressed",
      "UIMAnager.NextSkinLoad", "UIMAnager.PreviousSkinLoad", "UIMAnager.LoadSkinWithIndex", "UIMAnager.LoadSkinDirect",
      "UIMAnager.ExportGallery", "ToastManager.ShowNoInternetToast", "ToastManager.ShowDataLoading",
      "ThemeManager.ChangeTheme", "FernHollowSdkManager.Rate", "FernHollowSdkManager.Share",
      "FernHollowSdkManager.OnClickPrivacyButton", "InternetCheckingManager.CheckInternet"};
  for (const char* name : names) EXPECT_TRUE(app.engine().operations().Has(name)) << name;
  // The operations that need a number have to be registered as taking one; Has alone would not
  // show the difference.
  EXPECT_TRUE(app.engine().operations().TakesInt("UIMAnager.SelectMode"));
  EXPECT_TRUE(app.engine().operations().TakesInt("UIMAnager.LoadSkinDirect"));

  // Clicking every button of the app's screens finds its operation (the promotion views wire their
  // own buttons when they show something).
  app.ui().SelectMode(0);
  for (SceneObject* o : app.engine().AllObjects()) {
    // Objects under a name that begins with FH, such as FHCrosspromo, are passed over.
    if (o->path().find("/FH") != std::string::npos) continue;
    if (Button* b = o->GetComponent<Button>()) {
      // Checked separately because clicking a button without a listener would do nothing and leave
      // no trace in the log.
      EXPECT_GT(b->listenerCount(), 0u) << o->path();
      b->Click();
    }
  }
  // Click returns nothing to test, so a button whose operation was not found is recognised by this
  // text in the log.
  for (const auto& e : app.log().entries) EXPECT_EQ(e.text.find("could not run"), std::string::npos) << e.text;
  // The two events show that clicks really reached their operations; a log free of errors would
  // look the same if nothing had run.
  EXPECT_FALSE(app.EventsNamed("share").empty());
  EXPECT_FALSE(app.EventsNamed("open-url").empty());
}

}  // namespace
}  // namespace kribble::testing
