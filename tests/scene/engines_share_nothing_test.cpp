// Two app engines in one process share no class-wide state, and a fresh engine starts from the
// values a fresh process has, with nothing reset by hand.
#include <gtest/gtest.h>

#include <memory>

#include "ads/fern_hollow_ad.hpp"
#include "net/connection_tester.hpp"
#include "net/internet_checking_manager.hpp"
#include "promo/fern_hollow_sdk_manager.hpp"
#include "push/notification_manager_script.hpp"
#include "tests/app/app_harness.hpp"

namespace kribble::testing {
namespace {

using FernHollowSdk::FernHollowAd;
using FernHollowSdk::FernHollowSdkManager;

template <class T>
T* Component(AppHarness& app, const char* object) {
  return app.Object(object).GetComponent<T>();
}

// Every class-wide slot of one engine refers to that engine's own components.
void ExpectSlotsOwnedBy(AppHarness& app) {
  Engine& e = app.engine();
  EXPECT_EQ(app::UIMAnager::Instance(e).get(), Component<app::UIMAnager>(app, "UIMAnager"));
  EXPECT_EQ(app::ToastManager::Instance(e).get(), Component<app::ToastManager>(app, "ToastManager"));
  EXPECT_EQ(InternetCheckingManager::Instance(e).get(),
            Component<InternetCheckingManager>(app, "InternetCheckingManager"));
  EXPECT_EQ(NotificationManagerScript::Instance(e).get(),
            Component<NotificationManagerScript>(app, "NotificationManagerScript"));
  EXPECT_EQ(FernHollowAd::Instance(e).get(), Component<FernHollowAd>(app, "FernHollowAd"));
  EXPECT_EQ(FernHollowSdkManager::Instance(e).get(),
            Component<FernHollowSdkManager>(app, "FernHollowSdkManager"));
  ASSERT_TRUE(ConnectionTester::instance(e));
  EXPECT_EQ(&ConnectionTester::instance(e)->engine(), &e);
}

TEST(EnginesShareNothing, TwoAppEnginesSideBySideKeepTheirOwnSlotsEventsAndValues) {
  auto first = std::make_unique<AppHarness>();
  AppHarness second;
  first->Build();
  second.Build();
  first->Frames(2);
  second.Frames(5);
  ExpectSlotsOwnedBy(*first);
  ExpectSlotsOwnedBy(second);
  // The views of each scene follow their own manager's event only.
  EXPECT_GT(FernHollowSdkManager::OnDataArrive(first->engine()).subscriberCount(), 0u);
  EXPECT_EQ(FernHollowSdkManager::OnDataArrive(first->engine()).subscriberCount(),
            FernHollowSdkManager::OnDataArrive(second.engine()).subscriberCount());
  // Start set each pacing time to -1000 on its own clock; a show recorded in one leaves the other.
  EXPECT_EQ(FernHollowAd::lastInterstitial(first->engine()), -1000.0f);
  FernHollowAd::lastInterstitial(first->engine()) = 12.5f;
  EXPECT_EQ(FernHollowAd::lastInterstitial(second.engine()), -1000.0f);
  NotificationManagerScript::requiresUserPrivacyConsent(first->engine()) = true;
  EXPECT_FALSE(NotificationManagerScript::requiresUserPrivacyConsent(second.engine()));

  // The first engine goes; the second keeps everything and goes on.
  first.reset();
  second.Frames(2);
  ExpectSlotsOwnedBy(second);
  EXPECT_GT(FernHollowSdkManager::OnDataArrive(second.engine()).subscriberCount(), 0u);
  EXPECT_EQ(FernHollowAd::lastInterstitial(second.engine()), -1000.0f);
}

TEST(EnginesShareNothing, AnEngineAfterAnotherStartsFromAFreshProcessesValues) {
  {
    AppHarness earlier;
    earlier.Build();
    earlier.Frames(2);
    NotificationManagerScript::requiresUserPrivacyConsent(earlier.engine()) = true;
  }
  AppHarness later;
  Engine& e = later.engine();
  EXPECT_FALSE(app::UIMAnager::Instance(e));
  EXPECT_FALSE(FernHollowSdkManager::Instance(e));
  EXPECT_EQ(FernHollowSdkManager::OnDataArrive(e).subscriberCount(), 0u);
  EXPECT_EQ(FernHollowAd::lastInterstitial(e), 0.0f) << "0 until start has run";
  EXPECT_FALSE(NotificationManagerScript::requiresUserPrivacyConsent(e));
  EXPECT_FALSE(ConnectionTester::instance(e));
  later.Build();
  ExpectSlotsOwnedBy(later);
}

TEST(EnginesShareNothing, ASceneLoadOnTheSameEngineKeepsTheState) {
  AppHarness app;
  app.Build();
  FernHollowSdkManager* manager = FernHollowSdkManager::Instance(app.engine()).get();
  app.engine().LoadScene();
  app.Frames(2);
  EXPECT_TRUE(app::UIMAnager::Instance(app.engine()));
  EXPECT_EQ(FernHollowSdkManager::Instance(app.engine()).get(), manager);
  EXPECT_GT(FernHollowSdkManager::OnDataArrive(app.engine()).subscriberCount(), 0u);
  EXPECT_NE(FernHollowAd::lastInterstitial(app.engine()), 0.0f);
}

}  // namespace
}  // namespace kribble::testing
