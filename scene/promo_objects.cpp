// The promotion manager and the three promotion views on the home screen, as an editor would place them.
#include <memory>
#include <optional>

#include "engine/gfx/render_texture.hpp"
#include "engine/media/video_player.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/layout_rect.hpp"
#include "engine/ui/raw_image.hpp"
#include "engine/ui/scroll_view.hpp"
#include "engine/ui/text.hpp"
#include "engine/ui/text_below.hpp"
#include "promo/fern_hollow_sdk_manager.hpp"
#include "promo/fh_banner_collection.hpp"
#include "promo/fh_banner_details.hpp"
#include "promo/fh_bringto_front.hpp"
#include "promo/fh_crosspromo.hpp"
#include "promo/fh_native_banner.hpp"
#include "scene/app_scene.hpp"

namespace kribble {

namespace {

using namespace FernHollowSdk;

constexpr Color kPanelColor{0.10f, 0.13f, 0.18f, 1.0f};
constexpr Color kBackdropColor{0.0f, 0.0f, 0.0f, 0.6f};
// The more-apps sheet, from the top of the canvas down.
constexpr float kSheetTop = 130;
constexpr float kSheetHeight = 1420;
constexpr float kSheetTitleHeight = 120;
constexpr Color kCardColor{0.18f, 0.22f, 0.29f, 1.0f};
constexpr Color kButtonColor{0.08f, 0.36f, 0.20f, 1.0f};
constexpr Color kLightText{0.96f, 0.96f, 0.96f, 1.0f};

// The video panel's render texture matches the promotion videos (16:9).
constexpr int kVideoWidth = 480;
constexpr int kVideoHeight = 270;

LayoutRect& Lay(SceneObject& object, glm::vec2 anchor, glm::vec2 pivot, glm::vec2 position, glm::vec2 size) {
  auto& rect = object.AddComponent<LayoutRect>();
  rect.Place(anchor, position, size);
  rect.SetPivot(pivot);
  return rect;
}

Text& AddText(SceneObject& object, std::string text, int fontSize, TextAlignment alignment, Color color) {
  auto& t = object.AddComponent<Text>();
  t.SetText(std::move(text));
  t.SetFontSize(fontSize);
  t.SetAlignment(alignment);
  t.SetColor(color);
  return t;
}

// A green button with a centred label.
Button& AddLabelledButton(Engine& engine, SceneObject& object, const std::string& label, int fontSize) {
  object.AddComponent<Image>().SetColor(kButtonColor);
  auto& button = object.AddComponent<Button>();
  auto& caption = engine.CreateObject(object.name() + "Label", &object);
  caption.AddComponent<LayoutRect>().Fill();
  AddText(caption, label, fontSize, TextAlignment::Center, kLightText).SetBold(true);
  return button;
}

// A button whose click goes through the operation table, as an editor-bound control does.
void BindToOperation(Engine& engine, Button& button, std::string operation) {
  button.AddListener([&engine, operation = std::move(operation)] {
    Status done = engine.operations().Invoke(operation, std::nullopt);
    if (!done) engine.log().Error(done.error());
  });
}

// Where a part sits in its parent: anchor, pivot, position and size.
struct Placement {
  glm::vec2 anchor, pivot, position, size;
};

// What the video panel and the banner share: a card that is a button, with a picture, a title and
// an install button on it.
struct CardParts {
  SceneObject& container;
  Button& containerButton;
  RawImage& picture;
  Text& title;
  Button& playButton;
};

CardParts BuildCard(Engine& engine, SceneObject& parent, const std::string& prefix, const std::string& pictureName,
                    const Placement& picturePlace,
                    const Placement& titlePlace, TextAlignment titleAlignment, const Placement& playPlace) {
  auto& container = engine.CreateObject(prefix + "Container", &parent);
  container.AddComponent<LayoutRect>().Fill();
  container.AddComponent<Image>().SetColor(kCardColor);
  Button& containerButton = container.AddComponent<Button>();

  auto& picture = engine.CreateObject(pictureName, &container);
  Lay(picture, picturePlace.anchor, picturePlace.pivot, picturePlace.position, picturePlace.size);
  auto& raw = picture.AddComponent<RawImage>();
  raw.blocksPointer = false;

  auto& title = engine.CreateObject(prefix + "Title", &container);
  Lay(title, titlePlace.anchor, titlePlace.pivot, titlePlace.position, titlePlace.size);
  Text& titleText = AddText(title, "", 30, titleAlignment, kLightText);
  titleText.SetMaxLines(1);

  auto& play = engine.CreateObject(prefix + "PlayButton", &container);
  Lay(play, playPlace.anchor, playPlace.pivot, playPlace.position, playPlace.size);
  Button& playButton = AddLabelledButton(engine, play, "Install", 32);
  return {container, containerButton, raw, titleText, playButton};
}

FernHollowSdkManager& BuildManager(Engine& engine, const Content& content) {
  auto& object = engine.CreateObject("FernHollowSdkManager");
  auto& manager = object.AddComponent<FernHollowSdkManager>();
  const SdkContent& sdk = content.sdk;
  manager.Settings = SdkDataClass{sdk.AndroidAppName, sdk.iOSAppId,      sdk.AndroidGameId,     sdk.iOSGameId,
                                  sdk.AndroidAppKey,  sdk.iOSAppKey,     sdk.AndroidAdmobAppId, sdk.iOSAdmobAppId,
                                  sdk.PushAppId,      sdk.PrivacyPolicyUrl, sdk.AndroidBundleId, sdk.iOSAppBundleId};
  manager.APIDataSettings.CrossPromoDataURL = content.CrossPromoDataURL;
  manager.isCrossPromoOn = content.promo.isCrossPromoOn;
  manager.isNativeBannerOn = content.promo.isNativeBannerOn;
  manager.isNativeBannerCollectionOn = content.promo.isNativeBannerCollectionOn;
  manager.PlayStoreHost = content.store.android;
  manager.AppStoreHost = content.store.ios;
  return manager;
}

// A card above the banner, at the right: the video, the app's name and an install button.
FHCrosspromo& BuildVideoPanel(Engine& engine, const Content& content, SceneObject& home) {
  auto& object = engine.CreateObject("FHCrosspromo", &home);
  Lay(object, {1, 0}, {1, 0}, {-20, 400}, {520, 350});
  auto& panel = object.AddComponent<FHCrosspromo>();
  panel.CrosspromoType = content.promo.CrosspromoType;
  panel.PlayStoreHost = content.store.android;
  panel._renderTexture = std::make_shared<RenderTexture>(kVideoWidth, kVideoHeight);

  // The player stays outside the container, so it keeps running while the frame is hidden.
  auto& playerObject = engine.CreateObject("CrosspromoVideoPlayer", &object);
  playerObject.AddComponent<VideoPlayer>();
  panel._videoPlayerObject = &playerObject;

  CardParts card = BuildCard(engine, object, "Crosspromo", "CrosspromoVideo",
                             {{0.5f, 1}, {0.5f, 1}, {0, -8}, {400, 225}},
                             {{0.5f, 0}, {0.5f, 0}, {0, 64}, {500, 48}}, TextAlignment::Center,
                             {{0.5f, 0}, {0.5f, 0}, {0, 8}, {240, 56}});
  panel._container = &card.container;
  panel._containerButton = &card.containerButton;
  panel._videoContent = &card.picture;
  panel._gameName = &card.title;
  panel._playButton = &card.playButton;
  return panel;
}

// A strip above the home screen's menu bar: the banner picture and an install button.
FHNativeBanner& BuildNativeBanner(Engine& engine, const Content& content, SceneObject& home) {
  auto& object = engine.CreateObject("FHNativeBanner", &home);
  Lay(object, {0.5f, 0}, {0.5f, 0}, {0, 215}, {1040, 170});
  auto& banner = object.AddComponent<FHNativeBanner>();
  banner.PlayStoreHost = content.store.android;

  CardParts card = BuildCard(engine, object, "NativeBanner", "NativeBannerPicture",
                             {{0, 0.5f}, {0, 0.5f}, {10, 0}, {480, 160}},
                             {{0, 0.5f}, {0, 0.5f}, {510, 30}, {320, 60}}, TextAlignment::Left,
                             {{1, 0.5f}, {1, 0.5f}, {-20, 0}, {180, 90}});
  banner._container = &card.container;
  banner._containerButton = &card.containerButton;
  banner._bannerContent = &card.picture;
  banner._gameName = &card.title;
  banner._playButton = &card.playButton;
  return banner;
}

// One list entry: icon, name, description, downloads and an install button; the whole row is a button too.
SceneObject& BuildEntryTemplate(Engine& engine) {
  auto& entry = engine.CreateTemplate("FHBannerDetails");
  Lay(entry, {0.5f, 1}, {0.5f, 1}, {0, -(kSheetTop + 140)}, {1000, 240});
  entry.AddComponent<Image>().SetColor(kCardColor);
  auto& details = entry.AddComponent<FHBannerDetails>();
  details.BannerButton = &entry.AddComponent<Button>();

  auto& icon = engine.CreateObject("EntryIcon", &entry);
  Lay(icon, {0, 0.5f}, {0, 0.5f}, {20, 0}, {200, 200});
  auto& raw = icon.AddComponent<RawImage>();
  raw.blocksPointer = false;
  details.image = &raw;

  // A name takes one line or two; the description has the lines left above the downloads.
  auto& name = engine.CreateObject("EntryName", &entry);
  Lay(name, {0, 1}, {0, 1}, {240, -19}, {450, 86});
  details.gameNameText = &AddText(name, "", 36, TextAlignment::TopLeft, kLightText);
  details.gameNameText->SetBold(true);
  details.gameNameText->SetMaxLines(2);

  auto& description = engine.CreateObject("EntryDescription", &entry);
  Lay(description, {0, 1}, {0, 1}, {240, -72}, {450, 110});
  details.gameDescriptionText = &AddText(description, "", 26, TextAlignment::TopLeft, kLightText);
  auto& below = description.AddComponent<TextBelow>();
  below.above = details.gameNameText.get();
  below.gap = 11;

  auto& downloads = engine.CreateObject("EntryDownloads", &entry);
  Lay(downloads, {0, 0}, {0, 0}, {240, 12}, {300, 40});
  details.gameDownloadsText = &AddText(downloads, "", 26, TextAlignment::Left, kLightText);
  details.gameDownloadsText->SetMaxLines(1);

  auto& play = engine.CreateObject("EntryPlayButton", &entry);
  Lay(play, {1, 0.5f}, {1, 0.5f}, {-20, 0}, {190, 90});
  details.PlayButton = &AddLabelledButton(engine, play, "Install", 32);
  return entry;
}

// The more-apps list: an opaque sheet the width of the canvas over a dimmed home screen, hidden
// until a button shows it.
FHBannerCollection& BuildMoreAppsList(Engine& engine, const Content& content, SceneObject& home) {
  auto& object = engine.CreateObject("FHBannerCollection", &home);
  object.AddComponent<LayoutRect>().Fill();
  auto& list = object.AddComponent<FHBannerCollection>();
  list.MaxBannerLoad = content.promo.MaxBannerLoad;
  list.PlayStoreHost = content.store.android;
  list.EntryStep = 250;

  // A sibling of the other home screen objects, so that showing it brings it in front of them. It is
  // the backdrop: it covers the whole screen, so nothing beneath takes presses.
  auto& panel = engine.CreateObject("MoreAppsList", &home);
  panel.AddComponent<LayoutRect>().Fill();
  panel.AddComponent<Image>().SetColor(kBackdropColor);
  panel.AddComponent<FHBringtoFront>();
  list.BannerParent = &panel;
  // The entries scroll under the sheet's title, the header (child 0) stays.
  auto& scroll = panel.AddComponent<ScrollView>();
  scroll.SetFirstScrolledChild(1);
  scroll.SetInsets(kSheetTop + kSheetTitleHeight, kCanvasHeight - kSheetTop - kSheetHeight);
  scroll.SetEndPadding(10);

  // Position 0 of the container survives every rebuild, so it carries the sheet itself, drawn under
  // the entries, with the title and the close button along its top.
  auto& header = engine.CreateObject("MoreAppsHeader", &panel);
  Lay(header, {0.5f, 1}, {0.5f, 1}, {0, -kSheetTop}, {kCanvasWidth, kSheetHeight});
  header.AddComponent<Image>().SetColor(kPanelColor);
  auto& title = engine.CreateObject("MoreAppsTitle", &header);
  Lay(title, {0, 1}, {0, 0.5f}, {50, -60}, {600, 90});
  AddText(title, "More Apps", 48, TextAlignment::Left, kLightText).SetBold(true);
  auto& close = engine.CreateObject("CloseMoreApps", &header);
  Lay(close, {1, 1}, {1, 0.5f}, {-40, -60}, {180, 80});
  Ref<SceneObject> panelRef(&panel);
  Button& closeButton = AddLabelledButton(engine, close, "Close", 32);
  closeButton.backKey = true;
  closeButton.AddListener([panelRef] {
    if (panelRef) panelRef->SetActive(false);
  });

  list.BannerTemplate = &BuildEntryTemplate(engine);
  return list;
}

void RegisterOperations(Engine& engine, FHCrosspromo& panel, FHNativeBanner& banner, FHBannerCollection& list) {
  OperationTable& ops = engine.operations();
  // The manager of the first scene stays; later scenes' controls reach it through Instance.
  ops.Add("FernHollowSdkManager.Rate", [&engine] {
    if (auto* m = FernHollowSdkManager::Instance(engine).get()) m->Rate();
  });
  ops.Add("FernHollowSdkManager.Share", [&engine] {
    if (auto* m = FernHollowSdkManager::Instance(engine).get()) m->Share();
  });
  ops.Add("FernHollowSdkManager.OnClickPrivacyButton", [&engine] {
    if (auto* m = FernHollowSdkManager::Instance(engine).get()) m->OnClickPrivacyButton();
  });

  Ref<FHCrosspromo> panelRef(&panel);
  ops.Add("FHCrosspromo.Play", [panelRef] {
    if (panelRef) panelRef->Play();
  });
  ops.Add("FHCrosspromo.OnClickEvent", [panelRef] {
    if (panelRef) panelRef->OnClickEvent();
  });

  Ref<FHNativeBanner> bannerRef(&banner);
  ops.Add("FHNativeBanner.OnClickEvent", [bannerRef] {
    if (bannerRef) bannerRef->OnClickEvent();
  });

  Ref<FHBannerCollection> listRef(&list);
  ops.Add("FHBannerCollection.ShowMoreApps", [listRef] {
    if (listRef) listRef->ShowMoreApps();
  });
  ops.Add("FHBannerCollection.TurnOffMoreApps", [listRef] {
    if (listRef) listRef->TurnOffMoreApps();
  });
  ops.Add("FHBannerCollection.StartPanel", [listRef] {
    if (listRef) listRef->StartPanel();
  });
  ops.Add("FHBannerCollection.closePanel", [listRef] {
    if (listRef) listRef->closePanel();
  });
  ops.AddWithInt("FHBannerCollection.OnClickEvent", [listRef](int index) {
    if (listRef) listRef->OnClickEvent(index);
  });
}

}  // namespace

void BuildPromoObjects(Engine& engine, const Content& content, const AppSceneAnchors& anchors) {
  assert(anchors.homeScreen && "the promotion views go on the home screen");
  BuildManager(engine, content);
  SceneObject& home = *anchors.homeScreen;
  FHBannerCollection& list = BuildMoreAppsList(engine, content, home);
  FHCrosspromo& panel = BuildVideoPanel(engine, content, home);
  FHNativeBanner& banner = BuildNativeBanner(engine, content, home);
  RegisterOperations(engine, panel, banner, list);

  auto& show = engine.CreateObject("ShowMoreApps", &home);
  Lay(show, {0, 0}, {0, 0}, {20, 400}, {300, 100});
  BindToOperation(engine, AddLabelledButton(engine, show, "More Apps", 36), "FHBannerCollection.ShowMoreApps");

  auto& browse = engine.CreateObject("TurnOffMoreApps", &home);
  Lay(browse, {0, 0}, {0, 0}, {20, 520}, {300, 100});
  BindToOperation(engine, AddLabelledButton(engine, browse, "All Apps", 36), "FHBannerCollection.TurnOffMoreApps");
}

}  // namespace kribble
