// A scene with the promotion manager's settings, a banner area and the ad manager over a local ad
// SDK, on a manual clock of quarter-second frames (exact in binary, so clock sums compare exactly).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "ads/fern_hollow_ad.hpp"
#include "ads/sdk/local_ad_sdk.hpp"
#include "engine/platform/platform.hpp"
#include "promo/fern_hollow_sdk_manager.hpp"
#include "tests/support/test_engine.hpp"

namespace kribble::testing {

class AdFixture : public ::testing::Test {
 protected:
  static constexpr double kStep = 0.25;

  AdFixture() : t(kStep) {}

  void SetUp() override {
    t->Provide(std::make_unique<Platform>());
    sdk = &static_cast<LocalAdSdk&>(t->Provide<AdSdk>(std::make_unique<LocalAdSdk>(t->clock(), 0.5)));
    t.Build([this](Engine& e) {
      auto& manager = e.CreateObject("FernHollowSdkManager").AddComponent<FernHollowSdk::FernHollowSdkManager>();
      manager.Settings.AndroidAppKey = "demo-app-key";
      manager.SetEnabled(false);  // its settings only; no catalogue request
      banner = &e.CreateObject("bannerImage");
      ad = &e.CreateObject("FernHollowAd").AddComponent<FernHollowSdk::FernHollowAd>();
      ad->bannerImage = banner;
    });
  }

  // Runs frames until an interstitial is ready; fails the test after 5 seconds of frames.
  void WaitReady() {
    ASSERT_TRUE(t.FramesUntil([this] { return sdk->IsInterstitialReady(); }, 20)) << "no interstitial got ready";
  }
  // Closes the open interstitial and runs the frame that delivers the close.
  void CloseAndDeliver() {
    ASSERT_TRUE(sdk->CloseInterstitial().ok());
    t.Frames(1);
  }
  float Now() { return t->clock().time(); }
  long Count(const std::string& text) {
    auto texts = t.log().Texts();
    return std::count(texts.begin(), texts.end(), text);
  }

  TestEngine t;
  LocalAdSdk* sdk = nullptr;
  FernHollowSdk::FernHollowAd* ad = nullptr;
  SceneObject* banner = nullptr;
};

}  // namespace kribble::testing
