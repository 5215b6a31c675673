// Saving the skin on show to the gallery: refused offline, confirmed only when saved, and the
// rating panel while the user has not rated.
#include <gtest/gtest.h>

#include "net/internet_checking_manager.hpp"
#include "tests/app/app_harness.hpp"

namespace kribble::testing {
namespace {

void Online(AppHarness& app) {
  // The monitor's first check runs in the first frame; the recording network is reachable.
  app.Frames(1);
  ASSERT_TRUE(InternetCheckingManager::Instance(app.engine())->isInternetAvilable);
}

// The picture is written on the disk lane: its toast comes in a later frame.
void UntilToldHowTheSaveWent(AppHarness& app) {
  ASSERT_TRUE(app.RunUntil([&app] { return !app.Toasts().empty(); }));
}

TEST(ExportGallery, RightAfterStartUpTheFlagIsFalseAndTheSaveIsRefused) {
  AppHarness app;
  app.Build();
  app.ui().SelectMode(0);
  app.Click("ExportGallery");
  EXPECT_EQ(app.Toasts(), std::vector<std::string>{"Please check Your Connection"});
  EXPECT_TRUE(app.EventsNamed("gallery").empty());
  EXPECT_FALSE(app.Active("RatingPanel"));
}

TEST(ExportGallery, OfflineShowsTheNoInternetToastAndSavesNothing) {
  AppHarness app({.reachability = Reachability::NotReachable});
  app.Build();
  app.Frames(1);
  app.ui().SelectMode(0);
  app.ui().ExportGallery();
  EXPECT_EQ(app.Toasts(), std::vector<std::string>{"Please check Your Connection"});
  EXPECT_TRUE(app.EventsNamed("gallery").empty());
  EXPECT_FALSE(std::filesystem::exists(app.picturesDir() + "/3VUvaru"));
}

TEST(ExportGallery, OnlineSavesAPngNamedSkinAndOffersTheRatingPanelEachTime) {
  AppHarness app;
  app.Build();
  Online(app);
  app.ui().SelectMode(0);
  app.Click("ExportGallery");
  UntilToldHowTheSaveWent(app);
  EXPECT_EQ(app.Toasts(), std::vector<std::string>{"Skin Saved Successfully!."});
  EXPECT_TRUE(app.Active("RatingPanel"));
  app.Click("CloseRatingPanel");
  app.Click("ExportGallery");
  ASSERT_TRUE(app.RunUntil([&app] { return app.EventsNamed("gallery").size() == 2; }));
  EXPECT_TRUE(app.Active("RatingPanel"));
  auto saved = app.EventsNamed("gallery");
  ASSERT_EQ(saved.size(), 2u);
  EXPECT_EQ(saved[0].Field("album"), "3VUvaru");
  EXPECT_EQ(saved[0].Field("file"), "Skin.png");
  EXPECT_EQ(saved[1].Field("file"), "Skin (1).png");
  // The picture is the skin on show, pixel for pixel.
  auto written = LoadTextureFile(std::string(saved[0].Field("path")));
  ASSERT_TRUE(written.ok());
  EXPECT_EQ((*written)->pixels(), app.ui().currentSkin->pixels());
}

TEST(ExportGallery, OnceRatedOnlyTheToastIsShown) {
  AppHarness app;
  app.Build();
  Online(app);
  app.ui().RateGive(2);
  app.ui().SelectMode(0);
  app.ui().ExportGallery();
  UntilToldHowTheSaveWent(app);
  EXPECT_EQ(app.Toasts(), std::vector<std::string>{"Skin Saved Successfully!."});
  EXPECT_FALSE(app.Active("RatingPanel"));
}

TEST(ExportGallery, AFailedSaveShowsItsReasonAndNoSuccessOrRatingPanel) {
  AppHarness app({.galleryWorks = false});
  app.Build();
  Online(app);
  app.ui().SelectMode(0);
  app.ui().ExportGallery();
  UntilToldHowTheSaveWent(app);
  ASSERT_EQ(app.Toasts().size(), 1u);
  EXPECT_TRUE(app.Toasts()[0].starts_with("Could not save the skin: ")) << app.Toasts()[0];
  EXPECT_FALSE(app.Active("RatingPanel"));
  EXPECT_TRUE(app.EventsNamed("gallery").empty());
}

}  // namespace
}  // namespace kribble::testing
