// The whole road as a new user walks it, against the demo server on loopback.
#include <gtest/gtest.h>

#include "engine/storage/sha256.hpp"
#include "main/demo_server.hpp"
#include "net/internet_checking_manager.hpp"
#include "tests/app/app_harness.hpp"

namespace kribble::testing {
namespace {

// Walks one path in order, each step relying on the screen and state the one before left, so the
// ASSERTs stop the walk where it first goes wrong.
TEST(Road, FromTheSplashToTheGameWithADownloadFromTheDemoServer) {
  DemoServer server(DemoServer::DefaultDemoDir());
  // The callback starts the server while the content loads and yields an empty base URL if the
  // start fails; the running() check below then stops the test.
  auto loaded = LoadContent(DemoContentPath(), [&] { return server.Start().ok() ? server.baseUrl() : std::string(); });
  ASSERT_TRUE(loaded.ok()) << loaded.error();
  ASSERT_TRUE(server.running());
  AppHarness app({}, *loaded);
  app.Build();

  // Twelve frames of 0.25 s pass 3 s of app time; the step drops to 1/60 s before the frame that
  // handles the tap.
  app.test().time().SetStep(0.25);
  app.Frames(12);
  ASSERT_EQ(app.TextOf("loadingText").text(), "Tap to Continue");
  app.engine().input().QueuePointerPress();
  app.test().time().SetStep(1.0 / 60.0);
  app.Frames(1);
  ASSERT_FALSE(app.Active("splashScreen"));

  for (const char* button : {"SelectMode1", "LaunchMode", "NextModScreen1", "NextAbout", "NextHowToInstall"}) {
    app.Click(button);
  }
  ASSERT_TRUE(app.Active("InstallScreen"));
  app.Click("onPressedDownloadOrInstallButton");
  ASSERT_TRUE(app.RunUntil([&] { return app.ui().OnDownloadindex == 2; }));
  EXPECT_EQ(app.TextOf("downloadInstallText").text(), "play");
  // The bar moved through values between empty and full.
  int between = 0;
  for (const auto& e : app.log().entries) {
    if (e.text.starts_with("Checking the progress : 0.")) ++between;
  }
  EXPECT_GT(between, 0);

  // Hashing the stored bytes against the content's own digest catches a cut or altered download
  // that the "play" label alone would not show.
  const app::ItemClassRoot& item = app.ui().ModsData[1]->ItemData;
  const std::string stored = app.dataDir() + "/" + item.ItemId + item.ItemExtention;
  auto bytes = Storage::ReadAll(stored);
  ASSERT_TRUE(bytes.ok());
  EXPECT_EQ(Sha256Hex(*bytes), *item.sha256);

  // The same button as before: with the file stored it leads to the how-to-play screen.
  app.Click("onPressedDownloadOrInstallButton");
  ASSERT_TRUE(app.Active("HowToPlayScreen"));
  app.Click("OnPlayButtonPressed");
  auto opened = app.EventsNamed("open-file");
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].Field("path"), stored);

  // Leaving and choosing the mode again must still offer "play", so the finished download is
  // remembered.
  app.Click("Canvas/HowToPlayScreen/BackToHome");
  app.Click("SelectMode1");
  EXPECT_EQ(app.TextOf("downloadInstallText").text(), "play");
  ASSERT_TRUE(InternetCheckingManager::Instance(app.engine())->isInternetAvilable);
  app.Click("NextSkinLoad");
  app.Click("ExportGallery");
  // Written on the disk lane, the picture is reported in a later frame.
  ASSERT_TRUE(app.RunUntil([&app] { return !app.EventsNamed("gallery").empty(); }));
  EXPECT_EQ(app.EventsNamed("gallery").size(), 1u);
  EXPECT_EQ(app.Toasts(), std::vector<std::string>{"Skin Saved Successfully!."});
  EXPECT_TRUE(app.Active("RatingPanel"));
}

}  // namespace
}  // namespace kribble::testing
