// Choosing a mode: the mode screen's pictures and texts, the button state, the viewer and the log.
#include <gtest/gtest.h>

#include "tests/app/app_harness.hpp"

namespace kribble::testing {
namespace {

// Runs the app in a test harness and checks what choosing a mode leaves behind: the controller's
// index and data, the pictures and texts on screen, the screens switched on, and the log. The
// tests click a "SelectMode" object or call the controller, then look scene objects up by name, so
// those names are part of what is checked. Build comes first, since it creates the scene and runs
// the start hook. The last two tests use a bare engine instead, to try a controller with almost
// nothing assigned and two controllers competing for one slot.
TEST(SelectMode, FillsTheModeScreensWithTheModesPicturesAndTexts) {
  AppHarness app;
  app.Build();
  const Content& content = DemoContent();
  app.Click("SelectMode2");
  app::UIMAnager& ui = app.ui();
  EXPECT_EQ(ui.CurrentModIndex, 2);
  EXPECT_EQ(ui.CurrentModsData, ui.ModsData[2]);
  // A wrong size stops the test here, since the loops below walk the same two counts.
  ASSERT_EQ(ui.AllModesImageReference.size(), kModeSpritesNeeded);
  ASSERT_EQ(ui.AllModesTextReference.size(), kModeStringsNeeded);
  for (size_t i = 0; i < kModeSpritesNeeded; ++i) {
    EXPECT_EQ(app.Object("ModeImage" + std::to_string(i)).GetComponent<Image>()->picture(), content.modes[2].pictures[i]);
  }
  for (size_t i = 0; i < kModeStringsNeeded; ++i) {
    EXPECT_EQ(app.TextOf("ModeText" + std::to_string(i)).text(), content.modes[2].ModDataStrings[i]);
  }
  EXPECT_TRUE(app.Active("SkinSelectionScreen"));
  EXPECT_TRUE(app.Active("MainCharacterObject"));
  EXPECT_FALSE(app.Active("HomeScreen"));
  EXPECT_EQ(ui.MobileEnvironmentPath, app.dataDir());
  // The index goes to the log's error level with no separator.
  ASSERT_TRUE(app.log().Contains("CurrentModIndex2"));
  // Contains says that the line is there but not at which level, so the entries are walked to
  // check the level of the one with exactly this text.
  for (const auto& e : app.log().entries) {
    if (e.text == "CurrentModIndex2") {
      EXPECT_EQ(e.level, LogLevel::Error);
    }
  }
}

TEST(SelectMode, ThenAnotherModeLeavesOnlyTheSecondOnShowAndTheSkinIndexAsItWas) {
  AppHarness app;
  app.Build();
  app.Click("SelectMode2");
  // One step on puts the skin index at 1, so a reset to 0 by going back or by the second selection
  // would be noticed below.
  app.ui().NextSkinLoad();
  app.ui().BackFromSkinScreen();
  app.Click("SelectMode0");
  const Content& content = DemoContent();
  EXPECT_EQ(app.ui().CurrentModsData, app.ui().ModsData[0]);
  EXPECT_EQ(app.ui().currentSkinIndex, 1);
  // Mode 2 filled these same objects a moment ago, so a slot that the second selection skipped
  // would still carry mode 2's entry.
  EXPECT_EQ(app.TextOf("ModeText0").text(), content.modes[0].ModDataStrings[0]);
  EXPECT_EQ(app.TextOf("ModeText5").text(), content.modes[0].ModDataStrings[5]);
  EXPECT_EQ(app.Object("ModeImage3").GetComponent<Image>()->picture(), content.modes[0].pictures[3]);
}

// The skins are read before the first frame; showing one reads no file, so a resources folder that
// no longer holds them still shows every skin.
TEST(SelectMode, TheSkinsShownAreThoseReadAtStartWithoutTheirFilesBeingReadAgain) {
  TempDir emptied;
  Content content = DemoContent();
  // Only the folder changes; the skins already held in the content stay. A load by name would now
  // find nothing and log that the skin "cannot be loaded".
  content.controller.resources = emptied.path();
  AppHarness app({}, content);
  app.Build();
  app.Click("SelectMode0");
  // With a single skin, a step would land on the same texture and prove nothing.
  ASSERT_GE(content.controller.skins.size(), 2u);
  for (size_t i = 0; i < content.controller.skins.size(); ++i) {
    // The expected skin is looked up by the controller's own index, so the loop holds whichever
    // skin comes first; i is just a label. The comparison is of the texture objects themselves, so
    // an equal copy read from a file would fail.
    EXPECT_EQ(app.ui().currentSkin, content.controller.skins[app.ui().currentSkinIndex]) << i;
    app.ui().NextSkinLoad();
  }
  EXPECT_FALSE(app.log().Contains("cannot be loaded"));
}

TEST(SelectMode, ADownloadedModeShowsPlayAndAFullBarWithoutTheNetwork) {
  AppHarness app;
  app.Build();
  // Setting the flag by hand takes the place of a finished download. It has to come before the
  // click, because the selection turns it into the label, the bar and OnDownloadindex.
  app.ui().ModsData[1]->isDownloaded = true;
  app.Click("SelectMode1");
  EXPECT_EQ(app.ui().OnDownloadindex, 2);
  EXPECT_EQ(app.TextOf("downloadInstallText").text(), "play");
  EXPECT_FLOAT_EQ(app.Object("downloadingImageSlider").GetComponent<Image>()->fillAmount(), 1.0f);
  EXPECT_EQ(app.TextOf("downloadingText").text(), "+100 %");
  EXPECT_TRUE(app.log().Contains("Checking the progress : 1"));
  // Mode 0 is not downloaded, so selecting it must undo all that mode 1 showed: the index goes
  // from 2 to 0, "play" becomes "Download" and the bar empties.
  app.Click("SelectMode0");
  EXPECT_EQ(app.ui().OnDownloadindex, 0);
  EXPECT_EQ(app.TextOf("downloadInstallText").text(), "Download");
  EXPECT_EQ(app.TextOf("downloadingText").text(), "+0 %");
  EXPECT_FLOAT_EQ(app.Object("downloadingImageSlider").GetComponent<Image>()->fillAmount(), 0.0f);
}

TEST(SelectMode, UpdateDownloadProgressShowsTheFigureInTheGeneralFormat) {
  AppHarness app;
  app.Build();
  struct Case {
    float progress;
    const char* text;
    const char* logged;
  };
  // Seven significant digits are shown and trailing zeros dropped: 0.5 gives 50, and 33.333336
  // rounds to 33.33334.
  const Case cases[] = {{0.5f, "+50 %", "Checking the progress : 0.5"},
                        {0.123456f, "+12.3456 %", "Checking the progress : 0.123456"},
                        // The percentage is the product in single precision: 33.333336.
                        {1.0f / 3.0f, "+33.33334 %", "Checking the progress : 0.3333333"}};
  for (const Case& c : cases) {
    app.ui().UpdateDownloadProgress(c.progress);
    EXPECT_EQ(app.TextOf("downloadingText").text(), c.text);
    EXPECT_FLOAT_EQ(app.Object("downloadingImageSlider").GetComponent<Image>()->fillAmount(), c.progress);
    // The log keeps growing over the cases, so the last entry is the one this call wrote.
    EXPECT_EQ(app.log().entries.back().text, c.logged);
  }
}

TEST(SelectMode, AnIndexWithoutAModeIsRefusedWithALogLine) {
  AppHarness app;
  app.Build();
  // The call itself reports ok even though mode 7 is refused; the refusal shows in the log line,
  // the home screen staying on and the mode data staying empty.
  EXPECT_TRUE(app.engine().operations().Invoke("UIMAnager.SelectMode", 7).ok());
  EXPECT_TRUE(app.log().Contains("SelectMode: there is no mode 7"));
  EXPECT_TRUE(app.Active("HomeScreen"));
  EXPECT_FALSE(app.ui().CurrentModsData);
}

TEST(StartHook, PutsEachModesFirstPictureOnTheHomeScreen) {
  AppHarness app;
  app.Build();
  const Content& content = DemoContent();
  // No click comes before this check: the home pictures must be in place once Build returns.
  for (size_t i = 0; i < content.modes.size(); ++i) {
    EXPECT_EQ(app.Object("SelectMode" + std::to_string(i)).GetComponent<Image>()->picture(), content.modes[i].pictures[0]);
  }
}

TEST(StartHook, WithNoHomePicturesChangesNothing) {
  TestEngine t;
  app::UIMAnager* ui = nullptr;
  t.Build([&](Engine& e) {
    ui = &e.CreateObject("UIMAnager").AddComponent<app::UIMAnager>();
    // One mode has a picture, but there is no home picture to receive it, so the start hook must
    // cope with lists of different lengths.
    ui->SubModeSprites.push_back(app::ModeDataSprite{{std::make_shared<Texture>(2, 2)}});
  });
  EXPECT_TRUE(ui->ModeMainSprites.empty());
  EXPECT_EQ(app::UIMAnager::Instance(t.engine()).get(), ui);
}

TEST(Registration, ASecondControllerStaysAliveButUnregistered) {
  TestEngine t;
  app::UIMAnager* first = nullptr;
  app::UIMAnager* second = nullptr;
  t.Build([&](Engine& e) {
    first = &e.CreateObject("First").AddComponent<app::UIMAnager>();
    second = &e.CreateObject("Second").AddComponent<app::UIMAnager>();
  });
  EXPECT_EQ(app::UIMAnager::Instance(t.engine()).get(), first);
  EXPECT_FALSE(second->isDestroyed());
  t->Destroy(first->object());
  // A frame runs so that the destruction is carried out before the slot is tried again. The second
  // controller, though still alive, does not move up into the free slot; otherwise the third could
  // not take it.
  t.Frames(1);
  // A controller created after the first is gone takes the slot.
  auto& third = t->CreateObject("Third").AddComponent<app::UIMAnager>();
  EXPECT_EQ(app::UIMAnager::Instance(t.engine()).get(), &third);
}

}  // namespace
}  // namespace kribble::testing
