// The ad manager with its banner area and interstitial panel, the notification manager, and the
// local SDKs they talk to.
#include <algorithm>
#include <cassert>
#include <cmath>
#include <memory>

#include "ads/fern_hollow_ad.hpp"
#include "ads/sdk/local_ad_sdk.hpp"
#include "engine/gfx/texture.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/layout_rect.hpp"
#include "engine/ui/raw_image.hpp"
#include "engine/ui/text.hpp"
#include "push/notification_manager_script.hpp"
#include "push/sdk/local_push_sdk.hpp"
#include "scene/app_scene.hpp"

namespace kribble {

namespace {

using FernHollowSdk::FernHollowAd;

// Blends red, green and blue from a to b and sets alpha to 255 whatever the inputs hold. t = 0
// gives a and t = 1 gives b; nothing clamps it, so the caller must stay in that range. Halfway
// between 32 and 240 comes out as 136.
Color32 Mix(Color32 a, Color32 b, float t) {
  auto lerp = [t](uint8_t x, uint8_t y) { return static_cast<uint8_t>(std::lround(x + (y - x) * t)); };
  return {lerp(a.r, b.r), lerp(a.g, b.g), lerp(a.b, b.b), 255};
}

// Shared by the painter and InterstitialPicture, which has to state the texture's size before any
// pixel is painted.
constexpr int kInterstitialWidth = 270, kInterstitialHeight = 480;

// The maker's own interstitial: an evening sky over hills with a fern frond, painted at a quarter
// of the canvas size and stretched over it.
DecodedImage PaintInterstitialPixels() {
  constexpr int kWidth = kInterstitialWidth, kHeight = kInterstitialHeight;
  std::vector<uint8_t> rgba(static_cast<size_t>(kWidth) * kHeight * 4);
  const Color32 skyTop{32, 58, 96, 255}, skyBottom{240, 170, 110, 255};
  const Color32 farHill{70, 110, 80, 255}, nearHill{34, 78, 48, 255}, sun{255, 226, 150, 255};
  const Color32 frond{120, 200, 110, 255};
  for (int row = 0; row < kHeight; ++row) {
    const float y = static_cast<float>(kHeight - 1 - row);  // from the bottom
    for (int x = 0; x < kWidth; ++x) {
      // The tests below overwrite the colour in turn, so their order is the painting order from
      // back to front: sky, sun, far hill, near hill, frond. With the near hill tested last, it
      // would cover the lower part of the frond.
      Color32 c = Mix(skyTop, skyBottom, static_cast<float>(row) / kHeight);
      const float sunDx = static_cast<float>(x) - 190.0f, sunDy = y - 250.0f;
      if (sunDx * sunDx + sunDy * sunDy < 34.0f * 34.0f) c = sun;
      if (y < 200.0f + 22.0f * std::sin(static_cast<float>(x) * 0.025f)) c = farHill;
      if (y < 150.0f + 30.0f * std::sin(static_cast<float>(x) * 0.018f + 2.0f)) c = nearHill;
      // The frond: a curved stem from the lower left with leaflets that shrink toward the tip.
      const float stemX = 60.0f + 0.0009f * (y - 60.0f) * (y - 60.0f);
      if (y > 60.0f && y < 330.0f) {
        const float along = (y - 60.0f) / 270.0f;
        // How far leaflets may reach from the stem: about 61 pixels at the foot, 6 at the tip.
        const float reach = 55.0f * (1.0f - along) + 6.0f;
        const float dx = std::fabs(static_cast<float>(x) - stemX);
        const float phase = std::fmod(y, 18.0f);
        // The first 2.5 pixels on either side are the stem. Beyond them a leaflet repeats every 18
        // rows and narrows outward: at dx = 20 it fills phases 1.2 to 6.6, and at dx = 50 both
        // limits meet at 3, so no leaflet passes 50 pixels even where reach is larger.
        if (dx < 2.5f || (dx < reach && phase < 9.0f - dx * 0.12f && phase > dx * 0.06f)) c = frond;
      }
      uint8_t* p = &rgba[(static_cast<size_t>(row) * kWidth + x) * 4];
      p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
    }
  }
  return {kWidth, kHeight, std::move(rgba)};
}

// Painted when an interstitial is first shown, not while the start waits for its first frame.
std::shared_ptr<Texture> InterstitialPicture() {
  auto texture = Texture::Deferred({kInterstitialWidth, kInterstitialHeight},
                                   [] { return Result<DecodedImage>(PaintInterstitialPixels()); });
  texture->SetName("interstitial");
  return texture;
}

// The anchor is a fraction of the parent with y counted from the bottom, and position is the
// offset of the box's centre from it: {0.5, 1} with {0, -60} centres the text 60 units below the
// parent's top edge.
SceneObject& AddText(Engine& engine, SceneObject& parent, std::string name, std::string text, int size,
                     glm::vec2 anchor, glm::vec2 position, glm::vec2 boxSize, Color color) {
  SceneObject& object = engine.CreateObject(std::move(name), &parent);
  object.AddComponent<LayoutRect>().Place(anchor, position, boxSize);
  Text& label = object.AddComponent<Text>();
  label.SetText(std::move(text));
  label.SetFontSize(size);
  label.SetColor(color);
  label.SetBold(true);
  return object;
}

// The full-screen panel the local ad SDK shows while an interstitial is open.
SceneObject& BuildInterstitialPanel(Engine& engine, SceneObject& overlay) {
  // Children are made from back to front: the picture over the backdrop, the texts over the
  // picture, and the close button last.
  SceneObject& panel = engine.CreateObject("InterstitialAd", &overlay);
  panel.AddComponent<LayoutRect>().Fill();
  Image& backdrop = panel.AddComponent<Image>();
  backdrop.SetColor(Color::Black());

  SceneObject& picture = engine.CreateObject("InterstitialPicture", &panel);
  picture.AddComponent<LayoutRect>().Fill();
  picture.AddComponent<RawImage>().SetTexture(InterstitialPicture());

  AddText(engine, panel, "InterstitialLabel", "Advertisement", 34, {0.5f, 1.0f}, {0, -60}, {600, 60},
          Color{1, 1, 1, 0.8f});
  AddText(engine, panel, "InterstitialTitle", "Fern Hollow Games", 84, {0.5f, 0.5f}, {0, 560}, {1000, 120},
          Color::White());
  AddText(engine, panel, "InterstitialSubtitle", "New worlds to explore, every week", 44, {0.5f, 0.5f}, {0, 450},
          {1000, 80}, Color{1, 0.95f, 0.85f, 1});

  SceneObject& close = engine.CreateObject("CloseInterstitial", &panel);
  close.AddComponent<LayoutRect>().Place({1.0f, 1.0f}, {-90, -90}, {120, 120});
  close.AddComponent<Image>().SetColor(Color{0, 0, 0, 0.75f});
  Button& closeButton = close.AddComponent<Button>();
  // The back key closes the ad rather than leave the screen under it.
  closeButton.backKey = true;
  // The SDK is looked up at each press. The cast gives null when the engine holds a different
  // AdSdk or none, and then the press does nothing. A failed close is logged and goes no further.
  closeButton.AddListener([&engine] {
    if (auto* sdk = dynamic_cast<LocalAdSdk*>(engine.Find<AdSdk>())) {
      if (Status closed = sdk->CloseInterstitial(); !closed) engine.log().Warning("ads: " + closed.error());
    }
  });
  AddText(engine, close, "CloseLabel", "X", 64, {0.5f, 0.5f}, {0, 0}, {120, 120}, Color::White());

  panel.SetActive(false);
  return panel;
}

// The editor's bindings of the managers' operations; the after-ad action of `call` logs itself.
void AddOperations(Engine& engine, FernHollowAd& adManager, NotificationManagerScript& notifications) {
  OperationTable& ops = engine.operations();
  // The entries copy this Ref and test it on each call, so an operation called after its component
  // has gone does nothing.
  Ref<FernHollowAd> ad(adManager);
  auto afterAd = [&engine] { engine.log().Info("after-ad action"); };
  ops.Add("FernHollowAd.ShowInterstitialDirect", [ad] {
    if (ad) ad->ShowInterstitialDirect();
  });
  ops.Add("FernHollowAd.ShowTriggeredAd", [ad] {
    if (ad) ad->ShowTriggeredAd();
  });
  ops.Add("FernHollowAd.LoadInterstitialAd", [ad] {
    if (ad) ad->LoadInterstitialAd();
  });
  ops.Add("FernHollowAd.ShowInterstitial", [ad, afterAd] {
    if (ad) ad->ShowInterstitial(afterAd);
  });
  // Logs the returned value, so that a caller of the operation can see whether an ad was shown.
  // With the component gone it returns before the log line.
  ops.Add("FernHollowAd.ShowInterstitialIfReady", [ad, afterAd, &engine] {
    if (!ad) return;
    const bool shown = ad->ShowInterstitialIfReady(afterAd);
    engine.log().Info(shown ? "shown: true" : "shown: false");
  });
  ops.Add("FernHollowAd.ShowInterstitialWithFunction", [ad, afterAd] {
    if (ad) ad->ShowInterstitialWithFunction(afterAd);
  });
  Ref<NotificationManagerScript> push(notifications);
  ops.Add("NotificationManagerScript.SendNotification", [push] {
    if (push) push->SendNotification();
  });
}

}  // namespace

// Needs the canvas and the overlay in anchors, and an AdSdk provided beforehand: the panel is
// handed to the SDK only here, so running ProvideLocalSdks later would leave the SDK without a
// view.
void BuildAdsAndPushObjects(Engine& engine, const Content& content, const AppSceneAnchors& anchors) {
  assert(anchors.canvas && anchors.overlay && "the ad objects need the canvas and the overlay");

  SceneObject& banner = engine.CreateObject("bannerImage", anchors.canvas);
  // Centred 85 above the canvas's bottom edge with a height of 170, the banner fills the strip
  // from 0 to 170.
  banner.AddComponent<LayoutRect>().Place({0.5f, 0.0f}, {0, 85}, {kCanvasWidth, 170});
  banner.AddComponent<Image>().SetColor(Color{0.15f, 0.15f, 0.15f, 1});

  SceneObject& adObject = engine.CreateObject("FernHollowAd");
  FernHollowAd& adManager = adObject.AddComponent<FernHollowAd>();
  adManager.bannerImage = Ref<SceneObject>(banner);
  adManager.ReloadTime = content.ReloadTime;

  // The overlay is the canvas's last child, so the ad covers the screens, the splash and the
  // toasts.
  SceneObject& panel = BuildInterstitialPanel(engine, *anchors.overlay);
  if (auto* sdk = dynamic_cast<LocalAdSdk*>(engine.Find<AdSdk>())) sdk->SetInterstitialView(&panel);

  SceneObject& pushObject = engine.CreateObject("NotificationManagerScript");
  NotificationManagerScript& notifications = pushObject.AddComponent<NotificationManagerScript>();

  AddOperations(engine, adManager, notifications);
}

// Registers both SDKs under their interface types, because lookups such as Find<AdSdk>() go by
// those. The engine takes ownership of them.
void ProvideLocalSdks(Engine& engine, const Content& content) {
  engine.Provide<AdSdk>(std::make_unique<LocalAdSdk>(engine.clock()));
  engine.Provide<PushSdk>(std::make_unique<LocalPushSdk>(engine, content.pushApiUrl));
}

}  // namespace kribble
