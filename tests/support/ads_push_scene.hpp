// BuildAdsAndPushScene: what the ad and push managers need of the app scene and no more: a disabled
// promotion manager that holds their keys, and a canvas with a home screen and an overlay.
#pragma once

#include <string>

#include "engine/core/engine.hpp"
#include "promo/fern_hollow_sdk_manager.hpp"
#include "scene/app_scene.hpp"
#include "scene/content.hpp"

namespace kribble::testing {

inline AppSceneAnchors BuildAdsAndPushScene(Engine& e, const Content& content, const std::string& pushAppId = "") {
  auto& manager = e.CreateObject("FernHollowSdkManager").AddComponent<FernHollowSdk::FernHollowSdkManager>();
  manager.Settings.AndroidAppKey = "key";
  manager.Settings.PushAppId = pushAppId;
  manager.SetEnabled(false);
  AppSceneAnchors anchors;
  anchors.canvas = &e.CreateObject("Canvas");
  anchors.homeScreen = &e.CreateObject("HomeScreen", anchors.canvas);
  anchors.overlay = &e.CreateObject("Overlay", anchors.canvas);
  BuildAdsAndPushObjects(e, content, anchors);
  return anchors;
}

}  // namespace kribble::testing
