// The components' class-wide state goes back to a fresh process's when an app scene's engine goes.
#include <gtest/gtest.h>

#include <memory>

#include "ads/fern_hollow_ad.hpp"
#include "promo/fern_hollow_sdk_manager.hpp"
#include "push/notification_manager_script.hpp"
#include "tests/app/app_harness.hpp"

namespace kribble::testing {
namespace {

using FernHollowSdk::FernHollowAd;
using FernHollowSdk::FernHollowSdkManager;

TEST(ClassWideState, IsResetWhenTheAppSceneIsTornDown) {
  auto app = std::make_unique<AppHarness>();
  app->Build();
  app->Frames(2);
  ASSERT_GT(FernHollowSdkManager::OnDataArrive.subscriberCount(), 0u);
  ASSERT_NE(FernHollowAd::lastInterstitial, 0.0f);
  NotificationManagerScript::requiresUserPrivacyConsent = true;

  app.reset();
  EXPECT_EQ(FernHollowSdkManager::OnDataArrive.subscriberCount(), 0u);
  EXPECT_EQ(FernHollowAd::lastInterstitial, 0.0f);
  EXPECT_FALSE(NotificationManagerScript::requiresUserPrivacyConsent);
}

TEST(ClassWideState, OutlivesASceneLoadOnTheSameEngine) {
  AppHarness app;
  app.Build();
  app.engine().LoadScene();
  app.Frames(2);
  EXPECT_TRUE(app::UIMAnager::Instance);
  EXPECT_GT(FernHollowSdkManager::OnDataArrive.subscriberCount(), 0u);
  EXPECT_NE(FernHollowAd::lastInterstitial, 0.0f);
}

}  // namespace
}  // namespace kribble::testing
