// The scene's ad and push objects: the interstitial panel, its close button and the operations
// that editor controls and the driver's `call` are bound to.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "ads/fern_hollow_ad.hpp"
#include "ads/sdk/local_ad_sdk.hpp"
#include "engine/platform/platform.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/raw_image.hpp"
#include "promo/fern_hollow_sdk_manager.hpp"
#include "push/notification_manager_script.hpp"
#include "push/sdk/local_push_sdk.hpp"
#include "scene/app_scene.hpp"
#include "tests/support/test_engine.hpp"
#include "tests/support/ads_push_scene.hpp"

namespace kribble::testing {
namespace {

using FernHollowSdk::FernHollowAd;

// Builds the ad and push scene over the local SDKs for each test. SetUp provides the platform and
// the SDKs before the scene, then keeps a borrowed pointer to the local ad SDK, which tells the
// tests whether an interstitial is ready. Operations are invoked by name, and their effects are
// read from the objects and the log.
class AdsPushObjects : public ::testing::Test {
 protected:
  void SetUp() override {
    t->Provide(std::make_unique<Platform>());
    // The first test looks for this value on FernHollowAd, to show that the content reaches the
    // component.
    content.ReloadTime = 25;
    content.pushApiUrl = "http://127.0.0.1:9/push/notifications";
    ProvideLocalSdks(t.engine(), content);
    t.Build([this](Engine& e) {
      BuildAdsAndPushScene(e, content);
    });
    sdk = dynamic_cast<LocalAdSdk*>(t->Find<AdSdk>());
    // A fatal failure here makes GoogleTest skip the test body, so the tests can use sdk without a
    // check.
    ASSERT_NE(sdk, nullptr);
  }
  SceneObject& Find(const std::string& name) {
    auto found = t->FindObject(name);
    // EXPECT, since ASSERT contains a plain return and does not compile in a function that returns
    // a reference.
    EXPECT_TRUE(found.ok()) << name;
    return *found.value();
  }

  Content content;
  TestEngine t;
  LocalAdSdk* sdk = nullptr;
};

TEST_F(AdsPushObjects, TheManagersStandInTheSceneWithTheirSettings) {
  auto* ad = Find("FernHollowAd").GetComponent<FernHollowAd>();
  ASSERT_NE(ad, nullptr);
  EXPECT_EQ(ad->ReloadTime, 25);
  EXPECT_EQ(ad->bannerImage.get(), &Find("bannerImage"));
  EXPECT_FALSE(Find("bannerImage").activeSelf());
  EXPECT_NE(Find("NotificationManagerScript").GetComponent<NotificationManagerScript>(), nullptr);
  EXPECT_NE(dynamic_cast<LocalPushSdk*>(t->Find<PushSdk>()), nullptr);
  EXPECT_FALSE(Find("InterstitialAd").activeSelf());
  EXPECT_EQ(Find("InterstitialAd").parent(), &Find("Overlay"));

  const std::set<std::string> names{"FernHollowAd.ShowInterstitialDirect",
                                    "FernHollowAd.ShowTriggeredAd",
                                    "FernHollowAd.ShowInterstitial",
                                    "FernHollowAd.ShowInterstitialIfReady",
                                    "FernHollowAd.ShowInterstitialWithFunction",
                                    "FernHollowAd.LoadInterstitialAd",
                                    "NotificationManagerScript.SendNotification"};
  // Each operation must be registered and take no integer, which is why the tests below invoke
  // with std::nullopt.
  for (const std::string& name : names) {
    EXPECT_TRUE(t->operations().Has(name)) << name;
    EXPECT_FALSE(t->operations().TakesInt(name)) << name;
  }
}

TEST_F(AdsPushObjects, ThePanelShowsTheMakersPictureAndItsCloseButtonClosesTheAd) {
  const RawImage* picture = Find("InterstitialPicture").GetComponentInChildren<RawImage>(true);
  ASSERT_NE(picture, nullptr);
  ASSERT_TRUE(picture->texture());
  const Texture& texture = *picture->texture();
  // Two pixels of one column, near opposite edges, must differ, so a picture of one flat colour
  // fails.
  EXPECT_NE(texture.GetPixel(5, texture.height() - 5), texture.GetPixel(5, 5)) << "sky and ground differ";

  ASSERT_TRUE(t.FramesUntil([&] { return sdk->IsInterstitialReady(); }, 60));
  ASSERT_TRUE(t->operations().Invoke("FernHollowAd.ShowInterstitialIfReady", std::nullopt).ok());
  EXPECT_TRUE(t.log().Contains("shown: true"));
  EXPECT_TRUE(Find("InterstitialAd").activeInHierarchy());
  // A frame with the ad open must not run the after-ad action; it waits for the close.
  t.Frames(1);
  EXPECT_FALSE(t.log().Contains("after-ad action"));

  Find("CloseInterstitial").GetComponent<Button>()->Click();
  t.Frames(1);
  EXPECT_FALSE(Find("InterstitialAd").activeSelf());
  const auto texts = t.log().Texts();
  auto closed = std::find(texts.begin(), texts.end(), "plix-script: I got InterstitialAdClosedEvent");
  ASSERT_NE(closed, texts.end());
  // The closed message could be the last entry, so this comes before the dereference. The action
  // has to follow it directly, with no other log line between.
  ASSERT_NE(closed + 1, texts.end());
  EXPECT_EQ(*(closed + 1), "after-ad action");
}

TEST_F(AdsPushObjects, ActionOperationsWithoutAnAdRunTheirLoggedActionAtOnce) {
  // The test runs no frames itself and relies on no ad being ready yet; this makes that
  // precondition explicit.
  ASSERT_FALSE(sdk->IsInterstitialReady());
  ASSERT_TRUE(t->operations().Invoke("FernHollowAd.ShowInterstitialIfReady", std::nullopt).ok());
  EXPECT_EQ(t.log().Texts().back(), "shown: false");
  ASSERT_TRUE(t->operations().Invoke("FernHollowAd.ShowInterstitialWithFunction", std::nullopt).ok());
  EXPECT_EQ(t.log().Texts().back(), "after-ad action");
  // Clearing first lets the whole log be compared: without an ad, ShowInterstitial must write this
  // one line and nothing else.
  t.log().Clear();
  ASSERT_TRUE(t->operations().Invoke("FernHollowAd.ShowInterstitial", std::nullopt).ok());
  EXPECT_EQ(t.log().Texts(), std::vector<std::string>{"Show Intrestitial Ad"});
}

}  // namespace
}  // namespace kribble::testing
