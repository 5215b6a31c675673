// The screen flow: each navigation button switches exactly its screens, and the rating flag persists.
#include <gtest/gtest.h>

#include <map>

#include "tests/app/app_harness.hpp"
#include "tests/support/switch_recorder.hpp"

namespace kribble::testing {
namespace {

// The splash and the rating panel are not listed, so comparisons built on this table say nothing
// about them; tests that care check them separately.
const char* const kScreens[] = {"HomeScreen",         "SkinSelectionScreen", "MainCharacterObject", "ModScreen1",
                                "AboutScreen",        "HowToInstallScreen",  "InstallScreen",       "HowToPlayScreen"};

// The screens that are on, by name.
std::map<std::string, bool> OnScreens(AppHarness& app) {
  std::map<std::string, bool> on;
  for (const char* name : kScreens) on[name] = app.Object(name).activeSelf();
  return on;
}

// Every screen is entered as off before the named ones are turned on, so comparing with OnScreens
// also demands that the rest are off. A name missing from kScreens would add a key that OnScreens
// never has, and the comparison could not succeed.
std::map<std::string, bool> Only(std::initializer_list<const char*> names) {
  std::map<std::string, bool> on;
  for (const char* name : kScreens) on[name] = false;
  for (const char* name : names) on[name] = true;
  return on;
}

// One app runs through all the steps, so each click starts from the screens the previous one left.
// Inserting or moving a step changes the starting point of those after it.
TEST(Navigation, TheButtonsWalkTheWholeRoadAndBackOneStepAtATime) {
  AppHarness app;
  app.Build();
  struct Step {
    const char* button;
    std::map<std::string, bool> after;
  };
  // Each forward button is used again after its back button, which shows that going back leaves
  // the road usable. BackToHome is given by its full path because each instruction page has a
  // button of that name.
  const Step steps[] = {
      {"SelectMode1", Only({"SkinSelectionScreen", "MainCharacterObject"})},
      {"LaunchMode", Only({"ModScreen1"})},
      {"BackModScreen1", Only({"SkinSelectionScreen", "MainCharacterObject"})},
      {"LaunchMode", Only({"ModScreen1"})},
      {"NextModScreen1", Only({"AboutScreen"})},
      {"BackAbout", Only({"ModScreen1"})},
      {"NextModScreen1", Only({"AboutScreen"})},
      {"NextAbout", Only({"HowToInstallScreen"})},
      {"BackHowToInstall", Only({"AboutScreen"})},
      {"NextAbout", Only({"HowToInstallScreen"})},
      {"NextHowToInstall", Only({"InstallScreen"})},
      {"BackInstallFile", Only({"HowToInstallScreen"})},
      {"NextHowToInstall", Only({"InstallScreen"})},
      {"NextInstallFile", Only({"HowToPlayScreen"})},
      {"Canvas/HowToPlayScreen/BackToHome", Only({"HomeScreen"})},
      {"SelectMode0", Only({"SkinSelectionScreen", "MainCharacterObject"})},
      {"BackFromSkinScreen", Only({"HomeScreen"})},
  };
  for (const Step& step : steps) {
    app.Click(step.button);
    EXPECT_EQ(OnScreens(app), step.after) << "after " << step.button;
  }
}

TEST(Navigation, EachOperationSwitchesItsScreensInTheTablesOrder) {
  std::vector<std::string> record;  // outlives the engine, whose teardown still disables
  AppHarness app;
  app.Build();
  // All the recorders append to the same list, so the order of switches across different screens
  // can be compared, not just the final state.
  for (const char* name : kScreens) app.Object(name).AddComponent<SwitchRecorder>(&record);
  struct Case {
    const char* operation;
    std::vector<std::string> steps;
  };
  // The order differs between operations: NextModScreen1 shows the new page before hiding the old
  // one, while NextAbout hides first. BackToHome hides all five instruction pages, whichever is
  // open.
  const Case cases[] = {
      {"BackFromSkinScreen", {"hide MainCharacterObject", "hide SkinSelectionScreen", "show HomeScreen"}},
      {"LaunchMode", {"hide MainCharacterObject", "hide SkinSelectionScreen", "show ModScreen1"}},
      {"BackModScreen1", {"show MainCharacterObject", "show SkinSelectionScreen", "hide ModScreen1"}},
      {"NextModScreen1", {"show AboutScreen", "hide ModScreen1"}},
      {"BackAbout", {"hide AboutScreen", "show ModScreen1"}},
      {"NextAbout", {"hide AboutScreen", "show HowToInstallScreen"}},
      {"BackHowToInstall", {"show AboutScreen", "hide HowToInstallScreen"}},
      {"NextHowToInstall", {"show InstallScreen", "hide HowToInstallScreen"}},
      {"BackInstallFile", {"show HowToInstallScreen", "hide InstallScreen"}},
      {"NextInstallFile", {"hide InstallScreen", "show HowToPlayScreen"}},
      {"BackToHome",
       {"hide AboutScreen", "hide ModScreen1", "hide HowToInstallScreen", "hide HowToPlayScreen", "hide InstallScreen",
        "show HomeScreen"}},
  };
  for (const Case& c : cases) {
    // Every step must change its screen, so that each one leaves a line.
    for (const std::string& step : c.steps) {
      // "show " and "hide " are both five characters long, so substr(5) leaves the object's name.
      // For "hide AboutScreen" the screen is switched on here, ready for the operation to hide it.
      const bool shows = step.starts_with("show ");
      app.Object(step.substr(5)).SetActive(!shows);
    }
    // The preparation above is recorded too, so the list is emptied just before the operation
    // runs.
    record.clear();
    // The operation is invoked by its registered name, without a button, so the spelling of the
    // prefix must stay as it is.
    ASSERT_TRUE(app.engine().operations().Invoke(std::string("UIMAnager.") + c.operation, std::nullopt).ok());
    // The whole list is compared, so an extra switch of a recorded screen fails as surely as a
    // missing or misplaced one.
    EXPECT_EQ(record, c.steps) << c.operation;
  }
}

TEST(Navigation, BackToHomeFromAnyInstructionPageShowsOnlyTheHomeScreen) {
  for (const char* page : {"ModScreen1", "AboutScreen", "HowToInstallScreen", "InstallScreen", "HowToPlayScreen"}) {
    AppHarness app;
    app.Build();
    app.ui().SelectMode(0);
    app.ui().LaunchMode();
    // LaunchMode has opened ModScreen1. It is closed so that the page under test is the only one
    // open; when that page is ModScreen1 itself, the next line opens it again.
    app.ui().ModScreen1->SetActive(false);
    app.Object(page).SetActive(true);
    app.Click(std::string("Canvas/") + page + "/BackToHome");
    EXPECT_EQ(OnScreens(app), Only({"HomeScreen"})) << page;
  }
}

// BackToHome closes only the instruction pages. Called straight from the mode screen, it therefore
// adds the home screen to what is already on, and the splash stays up.
TEST(Navigation, BackToHomeLeavesTheModeScreenAndViewerAsTheyAre) {
  AppHarness app;
  app.Build();
  app.ui().SelectMode(0);
  app.ui().BackToHome();
  EXPECT_EQ(OnScreens(app), Only({"HomeScreen", "SkinSelectionScreen", "MainCharacterObject"}));
  EXPECT_TRUE(app.Active("splashScreen"));
  EXPECT_FALSE(app.Active("RatingPanel"));
}

TEST(Navigation, NavigationWritesNoLogLines) {
  AppHarness app;
  app.Build();
  app.ui().SelectMode(0);
  // Counted after SelectMode, so that lines from start-up or from choosing a mode don't matter.
  // The calls below go forward to the last page and back to the mode screen without reaching home.
  const size_t before = app.log().entries.size();
  app.ui().LaunchMode();
  app.ui().NextModScreen1();
  app.ui().NextAbout();
  app.ui().NextHowToInstall();
  app.ui().NextInstallFile();
  app.ui().BackInstallFile();
  app.ui().BackHowToInstall();
  app.ui().BackAbout();
  app.ui().BackModScreen1();
  // (Showing the home screen again enables the promotion views there, which log for themselves.)
  EXPECT_EQ(app.log().entries.size(), before);
}

TEST(Rating, TheFlagReadsZeroOnAFreshInstallAndPersistsAcrossRestarts) {
  // Declared before both apps, so the directory outlives them and the second finds what the first
  // stored.
  TempDir data;
  {
    // The inner scope destroys the first app before the second is built on the same directory, so
    // the 3 read at the end cannot come from the first app's memory. RateGive reads without an
    // argument and stores with one.
    AppHarness app({.dataDir = data.path()});
    app.Build();
    EXPECT_EQ(app.ui().RateGive(), 0);
    app.ui().RateGive(3);
    EXPECT_EQ(app.ui().RateGive(), 3);
  }
  AppHarness restarted({.dataDir = data.path()});
  restarted.Build();
  EXPECT_EQ(restarted.ui().RateGive(), 3);
}

TEST(Rating, TheRateButtonOpensTheStorePageWithoutTouchingTheFlag) {
  AppHarness app;
  app.Build();
  app.Click("OnRateButtonPressed");
  auto urls = app.EventsNamed("open-url");
  ASSERT_EQ(urls.size(), 1u);
  // Only the end of the address is compared, so the test leaves its beginning open.
  EXPECT_TRUE(urls[0].Field("url").ends_with("/store/apps/details?id=com.kribble.creatures")) << urls[0].Field("url");
  EXPECT_EQ(app.ui().RateGive(), 0);
}

// Closing the panel comes first, while the flag is still 0 and no address has been opened. The
// single open-url event counted at the end can then only come from RateNow.
TEST(Rating, RateNowSetsTheFlagOpensTheStoreAndClosesThePanelWhileLaterOnlyCloses) {
  AppHarness app;
  app.Build();
  app.ui().RatingPanel->SetActive(true);
  app.Click("CloseRatingPanel");
  EXPECT_FALSE(app.Active("RatingPanel"));
  EXPECT_EQ(app.ui().RateGive(), 0);
  EXPECT_TRUE(app.EventsNamed("open-url").empty());

  app.ui().RatingPanel->SetActive(true);
  app.Click("RateNow");
  EXPECT_FALSE(app.Active("RatingPanel"));
  EXPECT_EQ(app.ui().RateGive(), 1);
  EXPECT_EQ(app.EventsNamed("open-url").size(), 1u);
}

}  // namespace
}  // namespace kribble::testing
