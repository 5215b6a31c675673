// BuildAppScene: the app's one scene: every screen and panel on the 1080 x 1920 canvas, the
// controller, toasts, theme, player models and connectivity monitor, then the promotion, ad and push
// objects.
#include "scene/app_scene.hpp"

#include <algorithm>

#include "app/mod_data_main.hpp"
#include "app/rotate.hpp"
#include "app/theme_manager.hpp"
#include "app/toast_manager.hpp"
#include "app/uim_anager.hpp"
#include "net/internet_checking_manager.hpp"
#include "engine/gfx/resources.hpp"
#include "engine/ui/scroll_view.hpp"
#include "scene/app_operations.hpp"
#include "scene/home_layout.hpp"
#include "scene/player_models.hpp"
#include "scene/ui_builder.hpp"
#include "engine/ui/focusable.hpp"
#include "engine/ui/zoom.hpp"

namespace kribble {

namespace {

constexpr Color kBackground{0.11f, 0.13f, 0.17f, 1.0f};
constexpr Color kCard{0.18f, 0.21f, 0.27f, 1.0f};
constexpr Color kSplash{0.16f, 0.35f, 0.18f, 1.0f};
constexpr Color kBarBack{0.30f, 0.33f, 0.38f, 1.0f};
constexpr Color kBarFill{0.42f, 0.80f, 0.30f, 1.0f};
constexpr Color kMuted{0.78f, 0.81f, 0.86f, 1.0f};

// Anchors are fractions of the parent, with x from the left and y from the bottom. Offsets from a
// top anchor are therefore negative to go down, and those from a bottom anchor positive to go up.
constexpr glm::vec2 kTop{0.5f, 1.0f};
constexpr glm::vec2 kCentre{0.5f, 0.5f};
constexpr glm::vec2 kBottom{0.5f, 0.0f};
constexpr glm::vec2 kTopLeft{0.0f, 1.0f};
constexpr glm::vec2 kTopRight{1.0f, 1.0f};

const TextStyle kTitle{64, Color::White(), TextAlignment::Center, true};
const TextStyle kBody{40, Color::White(), TextAlignment::TopLeft, false};

// What the screen builders hand to the controller.
struct Screens {
  SceneObject* home = nullptr;
  SceneObject* menuBar = nullptr;
  // One picture per mode, in the order of content.modes.
  std::vector<Image*> homePictures;
  SceneObject* skinScreen = nullptr;
  SceneObject* saveButton = nullptr;
  SceneObject* pages[5] = {};  // ModScreen1, AboutScreen, HowToInstallScreen, InstallScreen, HowToPlayScreen
  // The position in these two lists is the slot number the controller sees. Images 0 to 3 belong
  // to the skin screen and the first three pages. Texts 0 to 3 match them, 4 is the install page
  // and 5 the play page.
  std::vector<Image*> modeImages;
  std::vector<Text*> modeTexts;
  SceneObject* downloadOrInstall = nullptr;
  Image* barBack = nullptr;
  Image* barFill = nullptr;
  Text* percentage = nullptr;
  Text* buttonLabel = nullptr;
  SceneObject* playButton = nullptr;
  SceneObject* rating = nullptr;
  SceneObject* splash = nullptr;
  Text* loading = nullptr;
  SceneObject* toastParent = nullptr;
  SceneObject* overlay = nullptr;
};

// A screen fills the canvas with its own background. The home screen is the only one built active;
// the others wait hidden until they are switched on.
SceneObject& Screen(UiBuilder& ui, const std::string& name, SceneObject& canvas, bool active) {
  SceneObject& screen = ui.FullPanel(name, &canvas);
  ui.AddImage(screen, kBackground);
  screen.SetActive(active);
  return screen;
}

void BuildHome(UiBuilder& ui, SceneObject& canvas, const Content& content, Screens& s) {
  SceneObject& home = Screen(ui, "HomeScreen", canvas, true);
  s.home = &home;
  ui.TextObject("HomeTitle", &home, {kTop, {0, -130}, {1000, 110}}, "Kribble", {80, Color::White(), TextAlignment::Center, true});
  ui.TextObject("HomeSubtitle", &home, {kTop, {0, -225}, {1000, 70}}, "Choose a mode to get started",
                {40, kMuted, TextAlignment::Center, false});

  // The mode pictures share the band from y = 1640 down to y = 760; below it the promotion views
  // have room above the menu bar.
  const int count = static_cast<int>(content.modes.size());
  const float bandTop = 1640, bandBottom = 760, gap = 30;
  // The height is what remains of the 880 units after the gaps, split evenly and capped at 420.
  // Two modes would get 425 each and are cut to 420; three get (880 - 60) / 3, about 273.
  const float height = std::min(420.0f, (bandTop - bandBottom - gap * static_cast<float>(count - 1)) / static_cast<float>(count));
  for (int i = 0; i < count; ++i) {
    // Places buttons from the top of the band down. With three modes the centres are at about
    // 1503, 1200 and 897, and the last button ends exactly at 760.
    const float centreY = bandTop - height / 2 - static_cast<float>(i) * (height + gap);
    // The mode's index goes along as the operation's argument, so the buttons must keep the order
    // of content.modes.
    SceneObject& button = ui.ButtonObject("SelectMode" + std::to_string(i), &home,
                                          {kBottom, {0, centreY}, {960, height}}, "", "UIMAnager.SelectMode", i,
                                          Color::White());
    // The button's own image is the mode's picture. It is kept here so that the controller can
    // reach it through ModeMainSprites.
    s.homePictures.push_back(button.GetComponent<Image>());
    SceneObject& strip = ui.Panel("ModeLabel" + std::to_string(i), &button, {kBottom, {0, 40}, {960, 80}});
    ui.AddImage(strip, {0, 0, 0, 0.55f}, false);
    SceneObject& label = ui.FullPanel("Label", &strip);
    // The first string of a mode is its name on the home screen, so each mode must come with at
    // least one string.
    ui.AddText(label, content.modes[i].ModDataStrings[0], {44, Color::White(), TextAlignment::Center, true});
  }

  SceneObject& bar = ui.Panel("MenuBar", &home, {kBottom, {0, 100}, {1080, 200}});
  ui.AddImage(bar, kCard);
  s.menuBar = &bar;
  // The three arrays are read with the same index: a button added or moved in one has to be added
  // or moved in the others, and the loop's count adjusted.
  const char* labels[] = {"Rate", "Share", "Privacy", "Theme"};
  const char* names[] = {"OnRateButtonPressed", "Share", "OnClickPrivacyButton", "ChangeTheme"};
  const char* operations[] = {"UIMAnager.OnRateButtonPressed", "FernHollowSdkManager.Share",
                              "FernHollowSdkManager.OnClickPrivacyButton", "ThemeManager.ChangeTheme"};
  for (int i = 0; i < 4; ++i) {
    // The centres fall at -405, -135, 135 and 405. With a width of 240 this leaves 30 units
    // between buttons and 15 at each side of the canvas.
    ui.ButtonObject(names[i], &bar, {kCentre, {-405.0f + 270.0f * static_cast<float>(i), 0}, {240, 120}}, labels[i],
                    operations[i], std::nullopt, UiBuilder::kQuietButtonColor);
  }
}

// A title, back and home buttons: what every instruction page has.
SceneObject& Page(UiBuilder& ui, SceneObject& canvas, const std::string& name, const std::string& title,
                  const std::string& backOperation) {
  SceneObject& page = Screen(ui, name, canvas, false);
  // Drops the six letters of "Screen" from the page's name, so "AboutScreen" gives "AboutTitle".
  // "ModScreen1" ends in a digit and would be cut in the wrong place, hence its own case.
  ui.TextObject(name == "ModScreen1" ? "ModScreen1Title" : name.substr(0, name.size() - 6) + "Title", &page,
                {kTop, {0, -90}, {700, 100}}, title, kTitle);
  SceneObject* back = nullptr;
  if (!backOperation.empty()) {
    // The same word names the object and, after the prefix, the operation: "BackAbout" calls
    // "UIMAnager.BackAbout".
    back = &ui.ButtonObject(backOperation, &page, {kTopLeft, {120, -90}, {200, 100}}, "Back",
                            "UIMAnager." + backOperation, std::nullopt, UiBuilder::kQuietButtonColor);
  }
  SceneObject& home = ui.ButtonObject("BackToHome", &page, {kTopRight, {-120, -90}, {200, 100}}, "Home",
                                      "UIMAnager.BackToHome", std::nullopt, UiBuilder::kQuietButtonColor);
  // The back key goes one page back, or home from a page without Back.
  if (!back) back = &home;
  back->GetComponent<Button>()->backKey = true;
  return page;
}

// A page's text scrolls in its rectangle, so that the whole of a long one can be read.
Text* Body(UiBuilder& ui, SceneObject& page, int index, float top, float height) {
  // top is the offset of the text's upper edge, while a placement wants the centre, so half the
  // height is taken off. On the first three pages, -780 and 820 give a centre of -1190 and a box
  // that ends 320 above the canvas's bottom, clear of the Next button's top at 220.
  Text& text = ui.TextObject("ModeText" + std::to_string(index), &page, {kTop, {0, top - height / 2}, {960, height}}, "",
                             kBody);
  text.SetScrolls(true);
  text.object().AddComponent<ScrollView>().SetEndPadding(10);
  return &text;
}

Image* Picture(UiBuilder& ui, SceneObject& page, int index, const Placement& placement) {
  Image& image = ui.ImageObject("ModeImage" + std::to_string(index), &page, placement, Color::White());
  // The picture is only for show, so it must not catch the pointer from what lies under it.
  image.blocksPointer = false;
  return &image;
}

// Fills slot 0 of modeImages and modeTexts, so it has to run before BuildPages, which appends the
// slots after it.
void BuildSkinScreen(UiBuilder& ui, SceneObject& canvas, Screens& s) {
  SceneObject& screen = Screen(ui, "SkinSelectionScreen", canvas, false);
  s.skinScreen = &screen;
  // Clear of the back button above it (down to 105 from the top) and of the title below.
  s.modeImages.push_back(Picture(ui, screen, 0, {kTop, {0, -285}, {960, 320}}));
  s.modeTexts.push_back(&ui.TextObject("ModeText0", &screen, {kTop, {0, -500}, {960, 100}}, "", kTitle));
  ui.ButtonObject("BackFromSkinScreen", &screen, {kTopLeft, {120, -60}, {200, 90}}, "Back",
                  "UIMAnager.BackFromSkinScreen", std::nullopt, UiBuilder::kQuietButtonColor)
      .GetComponent<Button>()
      ->backKey = true;
  // The 3D viewer draws MainCharacterObject over this frame.
  SceneObject& viewer = ui.Panel("SkinViewer", &screen, {kCentre, {0, -90}, {720, 720}});
  ui.AddImage(viewer, {1, 1, 1, 0.08f}, false);
  ui.ButtonObject("PreviousSkinLoad", &screen, {kCentre, {-440, -90}, {150, 150}}, "<", "UIMAnager.PreviousSkinLoad",
                  std::nullopt, UiBuilder::kQuietButtonColor);
  ui.ButtonObject("NextSkinLoad", &screen, {kCentre, {440, -90}, {150, 150}}, ">", "UIMAnager.NextSkinLoad",
                  std::nullopt, UiBuilder::kQuietButtonColor);
  s.saveButton = &ui.ButtonObject("ExportGallery", &screen, {kBottom, {0, 330}, {640, 120}}, "Save Skin to Gallery",
                                  "UIMAnager.ExportGallery");
  ui.ButtonObject("LaunchMode", &screen, {kBottom, {0, 170}, {640, 120}}, "Install This Mode", "UIMAnager.LaunchMode");
}

void BuildPages(UiBuilder& ui, SceneObject& canvas, Screens& s) {
  struct PageLayout {
    const char* name;
    const char* title;
    const char* back;
    const char* next;
  };
  // The table's order sets both the index in Screens::pages and the slot of the page's picture and
  // text, and BuildController relies on both.
  const PageLayout pages[] = {{"ModScreen1", "Features", "BackModScreen1", "NextModScreen1"},
                            {"AboutScreen", "About", "BackAbout", "NextAbout"},
                            {"HowToInstallScreen", "How to Install", "BackHowToInstall", "NextHowToInstall"}};
  for (int i = 0; i < 3; ++i) {
    SceneObject& page = Page(ui, canvas, pages[i].name, pages[i].title, pages[i].back);
    s.pages[i] = &page;
    // Slot 0 belongs to the skin screen, so page i takes slot i + 1. The picture spans 190 to 730
    // below the top, and the text starts at 780.
    s.modeImages.push_back(Picture(ui, page, i + 1, {kTop, {0, -460}, {960, 540}}));
    s.modeTexts.push_back(Body(ui, page, i + 1, -780, 820));
    ui.ButtonObject(pages[i].next, &page, {kBottom, {0, 160}, {640, 120}}, "Next", std::string("UIMAnager.") + pages[i].next);
  }

  // This page and the play page have no picture, so modeImages stops at four entries while
  // modeTexts goes on to six.
  SceneObject& install = Page(ui, canvas, "InstallScreen", "Install", "BackInstallFile");
  s.pages[3] = &install;
  // The text has room for twice the demo's longest; the button follows it closely.
  s.modeTexts.push_back(Body(ui, install, 4, -220, 300));
  // Built with no label of its own, because the text object below carries it and is handed to the
  // controller as downloadInstallText. The button's top is at 1360 and the text above it ends at
  // 1400, which leaves 40 units between them.
  SceneObject& button = ui.ButtonObject("onPressedDownloadOrInstallButton", &install, {kBottom, {0, 1290}, {640, 140}}, "",
                                        "UIMAnager.onPressedDownloadOrInstallButton");
  s.downloadOrInstall = &button;
  s.buttonLabel = &ui.TextObject("downloadInstallText", &button, {kCentre, {0, 0}, {640, 140}}, "Download",
                                 {56, Color::White(), TextAlignment::Center, true});
  SceneObject& bar = ui.Panel("DownloadSlider", &install, {kBottom, {0, 1170}, {800, 44}});
  s.barBack = &ui.AddImage(bar, kBarBack, false);
  // The fill covers the whole bar and shows progress by its fill amount, so its rectangle never
  // has to change. It starts at 0, which is empty.
  SceneObject& fill = ui.FullPanel("downloadingImageSlider", &bar);
  s.barFill = &ui.AddImage(fill, kBarFill, false);
  s.barFill->SetFillAmount(0);
  s.percentage = &ui.TextObject("downloadingText", &install, {kBottom, {0, 1100}, {500, 70}}, "+0 %",
                                {40, kMuted, TextAlignment::Center, false});
  ui.ButtonObject("NextInstallFile", &install, {kBottom, {0, 160}, {640, 120}}, "Next", "UIMAnager.NextInstallFile",
                  std::nullopt, UiBuilder::kQuietButtonColor);

  // Uses the same text box and button height as the install page, so the two pages line up.
  SceneObject& play = Page(ui, canvas, "HowToPlayScreen", "How to Play", "");
  s.pages[4] = &play;
  s.modeTexts.push_back(Body(ui, play, 5, -220, 300));
  s.playButton = &ui.ButtonObject("OnPlayButtonPressed", &play, {kBottom, {0, 1290}, {700, 140}}, "Open in Minecraft",
                                  "UIMAnager.OnPlayButtonPressed");
}

// A dimmed panel over the whole canvas, built hidden. It is opened and closed through its own
// SetActive, which the operation "RatingPanel.SetActive" reaches.
void BuildRatingPanel(UiBuilder& ui, SceneObject& canvas, Screens& s) {
  SceneObject& panel = ui.FullPanel("RatingPanel", &canvas);
  ui.AddImage(panel, {0, 0, 0, 0.6f});
  panel.SetActive(false);
  s.rating = &panel;
  SceneObject& card = ui.Panel("RatingCard", &panel, {kCentre, {0, 0}, {900, 620}});
  ui.AddImage(card, kCard);
  ui.TextObject("RatingTitle", &card, {kTop, {0, -90}, {800, 90}}, "Enjoying Kribble?", kTitle);
  ui.TextObject("RatingText", &card, {kCentre, {0, 40}, {800, 160}},
                "If the skins and modes made your day, a rating on the store helps us a lot.",
                {38, kMuted, TextAlignment::Center, false});
  // One press carries three operations: RateGive with 1, then OnRateButtonPressed, then
  // RatingPanel.SetActive with 0 to close the panel. The "Later" button has the last of these
  // alone.
  SceneObject& rate = ui.ButtonObject("RateNow", &card, {kBottom, {-190, 100}, {340, 120}}, "Rate Now",
                                      "UIMAnager.RateGive", 1);
  ui.AddOperation(rate, "UIMAnager.OnRateButtonPressed", std::nullopt);
  ui.AddOperation(rate, "RatingPanel.SetActive", 0);
  ui.ButtonObject("CloseRatingPanel", &card, {kBottom, {190, 100}, {340, 120}}, "Later", "RatingPanel.SetActive", 0,
                  UiBuilder::kQuietButtonColor)
      .GetComponent<Button>()
      ->backKey = true;
}

// Left active, unlike the rating panel, so it covers the home screen from the start. The
// controller receives it as splashScreen.
void BuildSplash(UiBuilder& ui, SceneObject& canvas, Screens& s) {
  SceneObject& splash = ui.FullPanel("splashScreen", &canvas);
  ui.AddImage(splash, kSplash);
  s.splash = &splash;
  ui.TextObject("SplashTitle", &splash, {kCentre, {0, 160}, {1000, 160}}, "Kribble",
                {120, Color::White(), TextAlignment::Center, true});
  ui.TextObject("SplashSubtitle", &splash, {kCentre, {0, 30}, {1000, 80}}, "Mods and skins for Minecraft PE",
                {44, kMuted, TextAlignment::Center, false});
  s.loading = &ui.TextObject("loadingText", &splash, {kBottom, {0, 260}, {800, 80}}, "Loading  0 %",
                             {48, Color::White(), TextAlignment::Center, false});
}

// Copies the content and the collected scene pointers into the controller's fields. It reads
// nearly every member of Screens, so all the screen builders must have run before it; a pointer
// not yet set would be copied as null.
app::UIMAnager& BuildController(Engine& engine, const Content& content, const Screens& s, const PlayerModels& models) {
  app::UIMAnager& u = engine.CreateObject("UIMAnager").AddComponent<app::UIMAnager>();
  // Adds one entry per mode to both ModsData and SubModeSprites, so an index means the same mode
  // in either list and on the home screen's buttons.
  for (const ModeContent& m : content.modes) {
    auto mode = std::make_shared<app::ModDataMain>();
    mode->ModDataStrings = m.ModDataStrings;
    mode->isDownloaded = m.isDownloaded;
    mode->ItemData = m.ItemData;
    u.ModsData.push_back(std::move(mode));
    u.SubModeSprites.push_back(app::ModeDataSprite{m.pictures});
  }
  u.AllModesImageReference.assign(s.modeImages.begin(), s.modeImages.end());
  u.AllModesTextReference.assign(s.modeTexts.begin(), s.modeTexts.end());
  u.ModeMainSprites.assign(s.homePictures.begin(), s.homePictures.end());
  u.Skins = content.controller.skins;
  // Read before the first frame, so that showing one reads no file while frames run.
  if (auto* resources = engine.Find<Resources>(); resources && resources->root() == content.controller.resources) {
    // The number in "Skins/0", "Skins/1" and so on is the index into u.Skins, so both must come
    // from the same list in the same order. The step is skipped when there is no Resources or its
    // root differs from the one the content names.
    for (size_t i = 0; i < content.controller.skins.size(); ++i) {
      resources->Add("Skins/" + std::to_string(i), content.controller.skins[i]);
    }
  }
  u.currentSkinIndex = content.controller.currentSkinIndex;
  u.loadingTime = content.controller.loadingTime;
  u.startTime = content.controller.startTime;
  u.player64x32 = models.player64x32;
  u.player64x64 = models.player64x64;
  u.playerSlim = models.playerSlim;
  // The same root object that the viewer's arrow keys turn.
  u.MainCharacterObject = models.root;
  u.HomeScreen = s.home;
  u.SkinSelectionScreen = s.skinScreen;
  u.ModScreen1 = s.pages[0];
  u.AboutScreen = s.pages[1];
  u.HowToInstallScreen = s.pages[2];
  u.InstallScreen = s.pages[3];
  u.HowToPlayScreen = s.pages[4];
  u.splashScreen = s.splash;
  u.RatingPanel = s.rating;
  u.MenuPanel = s.menuBar;
  u.DownloadButton = s.downloadOrInstall;
  // Despite the field's name, this is the play page's button. The install page's single button,
  // which serves for both download and install, went to DownloadButton above.
  u.InstallButton = s.playButton;
  u.DownloadSliderImage = s.barBack;
  u.loadingText = s.loading;
  u.downloadingImageSlider = s.barFill;
  u.downloadingText = s.percentage;
  u.downloadInstallText = s.buttonLabel;
  // Differs from DownloadButton by the case of one letter only: this one is the skin screen's save
  // button.
  u.downloadButton = s.saveButton;
  return u;
}

app::ToastManager& BuildToasts(Engine& engine, UiBuilder& ui, const Screens& s) {
  // The toast is a template and not a child of the canvas. The manager gets it together with the
  // parent panel, so s.toastParent must be set before this function runs.
  SceneObject& toast = engine.CreateTemplate("Toast");
  toast.AddComponent<LayoutRect>().Place(kBottom, {0, 0}, {900, 120});
  // Opaque, so that a toast stays readable over whatever is under it.
  ui.AddImage(toast, {0.05f, 0.05f, 0.06f, 1.0f}, false);
  SceneObject& text = ui.FullPanel("ToastText", &toast);
  ui.AddText(text, "", {40, Color::White(), TextAlignment::Center, false});
  app::ToastManager& toasts = engine.CreateObject("ToastManager").AddComponent<app::ToastManager>();
  toasts.tostObject = &toast;
  toasts.tostParent = s.toastParent;
  return toasts;
}

// Resolves the theme's object names to components once, at build time. It can find only what
// exists by then, so it runs after the screens and the toast template; objects made later by the
// promotion and ad builders are out of its reach.
app::ThemeManager& BuildTheme(Engine& engine, const Content& content) {
  app::ThemeManager& theme = engine.CreateObject("ThemeManager").AddComponent<app::ThemeManager>();
  for (const ThemeGroupContent& g : content.theme) {
    app::ThemeDataQuandle group{g.MainPanelColor, g.textColor, {}, {}};
    // The names were checked against the scene's themable objects when the content was read.
    for (const std::string& name : g.allImages) {
      // A name gives one object even where several share it, as the five "BackToHome" buttons do.
      // A name that isn't found, or whose object has no Image, is skipped without a message.
      auto found = engine.FindObject(name);
      if (found && (*found)->GetComponent<Image>()) group.allImages.emplace_back((*found)->GetComponent<Image>());
    }
    for (const std::string& name : g.allText) {
      auto found = engine.FindObject(name);
      if (found && (*found)->GetComponent<Text>()) group.allText.emplace_back((*found)->GetComponent<Text>());
    }
    theme.themeDataQuandle.push_back(std::move(group));
  }
  return theme;
}

// Turns a failed lookup into null, for callers that can do without the object.
SceneObject* Named(Engine& engine, const char* name) {
  auto found = engine.FindObject(name);
  return found ? *found : nullptr;
}

// The viewer takes the keyboard's focus and zooms; focused, Left and Right turn the model a step.
void MakeViewerKeyable(SceneObject& viewer, const PlayerModels& models) {
  // At 15 degrees a press, 24 presses make a full turn.
  constexpr float kTurnDegrees = 15;
  viewer.AddComponent<Zoom>();
  // The key handler outlives the models argument, so it keeps its own Ref and tests it on each
  // key.
  Ref<SceneObject> model(models.root);
  viewer.AddComponent<Focusable>().onKey = [model](const KeyPress& press) {
    // Returns true only when the model was turned; for other keys, or with no model or no Rotate,
    // it returns false.
    if (!model || (press.name != "LEFT" && press.name != "RIGHT")) return false;
    app::Rotate* rotate = model->GetComponent<app::Rotate>();
    if (!rotate) return false;
    // The same sense as dragging: Right turns the model's front towards the right.
    rotate->angle.y += press.name == "RIGHT" ? kTurnDegrees : -kTurnDegrees;
    // The new angle is stored in Rotate and also set on the object, so the two stay equal and the
    // next step starts from what is on screen.
    model->SetEulerAngles(rotate->angle);
    return true;
  };
}

// Looks up by name objects that none of the screen builders here make, so it must run after
// BuildPromoObjects and BuildAdsAndPushObjects. A name that isn't found leaves its field null.
void BuildHomeLayout(Engine& engine, const Screens& s) {
  HomeLayout& layout = s.home->AddComponent<HomeLayout>();
  // The layout works with the mode buttons themselves, which are the objects that own the home
  // pictures.
  for (Image* picture : s.homePictures) layout.modeButtons.emplace_back(&picture->object());
  layout.videoPanel = Named(engine, "FHCrosspromo");
  layout.videoContainer = Named(engine, "CrosspromoContainer");
  layout.bannerContainer = Named(engine, "NativeBannerContainer");
  layout.moreAppsButton = Named(engine, "ShowMoreApps");
  layout.allAppsButton = Named(engine, "TurnOffMoreApps");
}

}  // namespace

// Builds in dependency order: the screens fill s, the controller and managers read from it, the
// operations are registered on those components, and the promotion and ad objects come after. The
// buttons carry operation names that aren't registered until later in this function.
void BuildAppScene(Engine& engine, const Content& content) {
  UiBuilder ui(engine);
  Screens s;
  SceneObject& canvas = ui.FullPanel("Canvas", nullptr);
  // Draw order is child order: screens, then the panels over them, the splash, toasts, the overlay.
  BuildHome(ui, canvas, content, s);
  BuildSkinScreen(ui, canvas, s);
  BuildPages(ui, canvas, s);
  BuildRatingPanel(ui, canvas, s);
  BuildSplash(ui, canvas, s);
  // Made after the splash and before the overlay, so toasts show over the splash but under a
  // full-screen ad.
  s.toastParent = &ui.FullPanel("ToastParent", &canvas);
  s.overlay = &ui.FullPanel("Overlay", &canvas);

  const PlayerModels models = BuildPlayerModels(engine);
  // The frame was made by BuildSkinScreen; the keys can be attached only now that the models
  // exist.
  if (SceneObject* viewer = Named(engine, "SkinViewer")) MakeViewerKeyable(*viewer, models);
  app::UIMAnager& controller = BuildController(engine, content, s, models);
  app::ToastManager& toasts = BuildToasts(engine, ui, s);
  app::ThemeManager& theme = BuildTheme(engine, content);
  InternetCheckingManager& monitor =
      engine.CreateObject("InternetCheckingManager").AddComponent<InternetCheckingManager>();
  monitor.pingHost = content.INTERNET_TEST_PING_IP;

  // Needs all four components and the rating panel to exist, since the table entries take their
  // references here.
  RegisterAppOperations(engine, AppComponents{&controller, &toasts, &theme, &monitor, s.rating});

  const AppSceneAnchors anchors{&canvas, s.home, s.overlay};
  BuildPromoObjects(engine, content, anchors);
  BuildAdsAndPushObjects(engine, content, anchors);
  // Comes last because it refers to objects the two builders above may add.
  BuildHomeLayout(engine, s);
}

}  // namespace kribble
