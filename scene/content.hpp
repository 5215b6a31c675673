// Content: what an editor would have set on the app's components, read from one TOML file.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/item_class_root.hpp"
#include "engine/core/result.hpp"
#include "engine/ui/color.hpp"

namespace kribble {

class Texture;

// What the mode screens take from each mode: six page texts and four pictures.
constexpr size_t kModeStringsNeeded = 6;
constexpr size_t kModeSpritesNeeded = 4;

struct ModeContent {
  std::vector<std::string> ModDataStrings;  // 6 or more
  std::vector<std::string> AllModeSprites;  // 4 or more picture paths, resolved against the content file
  bool isDownloaded = false;
  app::ItemClassRoot ItemData;  // filled as the controller takes it
  std::vector<std::shared_ptr<Texture>> pictures;  // AllModeSprites, checked at load, decoded on first use
};

struct ControllerContent {
  float loadingTime = 3.0f;
  float startTime = 0.0f;
  int currentSkinIndex = 0;
  std::string resources;  // resources folder, absolute; skins are Skins/0 ... in it
  int skinCount = 0;      // number of Skins/N pictures found from 0 upwards
  std::vector<std::shared_ptr<Texture>> skins;  // Skins/0 ..., checked at load, decoded on first use
};

// The twelve fields of SdkDataClass.
struct SdkContent {
  std::string AndroidAppName, iOSAppId, AndroidGameId, iOSGameId, AndroidAppKey, iOSAppKey, AndroidAdmobAppId,
      iOSAdmobAppId, PushAppId, PrivacyPolicyUrl, AndroidBundleId, iOSAppBundleId;
};

struct PromoContent {
  bool isCrossPromoOn = true;
  bool isNativeBannerOn = true;
  bool isNativeBannerCollectionOn = true;
  std::string CrosspromoType = "1";  // the video panel's type
  int MaxBannerLoad = 5;
};

// Scheme and host of each store's link, e.g. "http://127.0.0.1:8080".
struct StoreContent {
  std::string android;
  std::string ios;
};

struct ThemeGroupContent {
  Color MainPanelColor;
  Color textColor;
  std::vector<std::string> allImages;  // scene object names carrying an Image
  std::vector<std::string> allText;    // scene object names carrying a Text
};

struct Content {
  std::string path;     // the content file
  std::string baseDir;  // its folder
  ControllerContent controller;
  std::vector<ModeContent> modes;
  SdkContent sdk;
  std::string CrossPromoDataURL;  // [api]
  PromoContent promo;
  StoreContent store;
  std::string INTERNET_TEST_PING_IP;  // [net]
  int ReloadTime = 40;                // [ads]
  std::string pushApiUrl;             // [push] api_url
  std::vector<ThemeGroupContent> theme;
  bool usesDemoServer = false;  // some address started with {demo}
};

// Reads and validates a content file. demoBaseUrl is asked for (once) when an address starts with
// "{demo}"; it returns the demo server's "http://127.0.0.1:PORT". An error names the file, the key
// and the problem in one line.
Result<Content> LoadContent(const std::string& path, const std::function<std::string()>& demoBaseUrl);
// The same for content text already read; path names the file in errors and anchors relative paths.
Result<Content> ReadContent(std::string_view text, const std::string& path,
                            const std::function<std::string()>& demoBaseUrl);

// Points every picture of the content at report for a decode that fails on first use (nullptr: at
// nobody); such a picture is then shown transparent.
void SetPictureFailureReporter(const Content& content, const std::function<void(const std::string&)>& report);

}  // namespace kribble
