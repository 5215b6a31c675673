// The scene builder: makes the one scene an editor would have made, from the content.
#pragma once

#include "engine/core/engine.hpp"
#include "scene/content.hpp"

namespace kribble {

// Objects of the app's scene that the other builders place their objects on.
struct AppSceneAnchors {
  SceneObject* canvas = nullptr;      // the UI root, 1080 x 1920
  SceneObject* homeScreen = nullptr;  // the home screen
  SceneObject* overlay = nullptr;     // drawn above every screen (interstitials)
};

// Builds the whole scene: screens, the controller, toasts, themes, the player models, the promotion
// manager, the connectivity monitor, and calls the builders below.
void BuildAppScene(Engine& engine, const Content& content);

// The promotion manager with its settings and the three promotion views on the home screen.
void BuildPromoObjects(Engine& engine, const Content& content, const AppSceneAnchors& anchors);
// The ad manager, the interstitial panel and the notification manager.
void BuildAdsAndPushObjects(Engine& engine, const Content& content, const AppSceneAnchors& anchors);
// Services the ad and push managers talk to (the local SDKs), provided before the scene is built.
void ProvideLocalSdks(Engine& engine, const Content& content);

}  // namespace kribble
