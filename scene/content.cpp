// LoadContent: reads the content file and checks everything the scene relies on before it is built.
#include "scene/content.hpp"

#include <algorithm>
#include <filesystem>

#include "engine/gfx/resources.hpp"
#include "engine/gfx/texture.hpp"
#include "engine/storage/storage.hpp"
#include "scene/app_scene_names.hpp"
#include "scene/content_reader.hpp"

namespace kribble {

namespace {

namespace fs = std::filesystem;

// The resources folder when the content does not name one: the project's own.
constexpr const char* kDefaultResources = KRIBBLE_SOURCE_DIR "/assets/Resources";

std::string Indexed(std::string_view name, size_t index) {
  return std::string(name) + "[" + std::to_string(index) + "]";
}


bool IsLowerHexDigest(std::string_view digest) {
  return digest.size() == 64 &&
         std::all_of(digest.begin(), digest.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// The error is one line whatever the file holds: a key or a parser's message may carry control characters.
std::string OneLine(std::string_view text) {
  std::string line;
  line.reserve(text.size());
  for (unsigned char c : text) {
    if (c == '\n') {
      line += "\\n";
    } else if (c == '\r') {
      line += "\\r";
    } else if (c == '\t') {
      line += "\\t";
    } else if (c < 0x20 || c == 0x7f) {
      static constexpr char kHex[] = "0123456789abcdef";
      line += "\\x";
      line += kHex[c >> 4];
      line += kHex[c & 15];
    } else {
      line += static_cast<char>(c);
    }
  }
  return line;
}

std::string Resolve(const std::string& baseDir, const std::string& path) {
  fs::path p(path);
  return (p.is_absolute() ? p : fs::path(baseDir) / p).lexically_normal().string();
}

void ReadController(ContentReader& r, const toml::table& root, Content& c) {
  const toml::table* t = r.Table(root, "controller", "", false);
  c.controller.resources = kDefaultResources;
  if (t) {
    r.CheckKeys(*t, "controller", {"loadingTime", "startTime", "currentSkinIndex", "resources"});
    if (auto v = r.Number(*t, "loadingTime", "controller", false)) {
      if (*v <= 0) r.Fail("controller.loadingTime", "must be greater than 0");
      c.controller.loadingTime = static_cast<float>(*v);
    }
    if (auto v = r.Number(*t, "startTime", "controller", false)) c.controller.startTime = static_cast<float>(*v);
    if (auto v = r.Integer(*t, "currentSkinIndex", "controller", false)) c.controller.currentSkinIndex = *v;
    if (auto v = r.String(*t, "resources", "controller", false)) c.controller.resources = Resolve(c.baseDir, *v);
  }
  if (r.failed()) return;
  std::error_code ec;
  if (!fs::is_directory(c.controller.resources, ec)) {
    r.Fail("controller.resources", "no folder at " + c.controller.resources);
    return;
  }
  // Skins are Skins/0, Skins/1 ... up to the first number that has no picture.
  for (int i = 0;; ++i) {
    const std::string base = c.controller.resources + "/Skins/" + std::to_string(i);
    std::string file;
    for (const char* ext : {".png", ".jpg"}) {
      if (fs::is_regular_file(base + ext, ec)) {
        file = base + ext;
        break;
      }
    }
    if (file.empty()) break;
    auto texture = LoadTextureFile(file);
    if (!texture) {
      r.Fail("controller.resources", "the skin " + file + " cannot be read: " + texture.error());
      return;
    }
    c.controller.skins.push_back(*texture);
  }
  c.controller.skinCount = static_cast<int>(c.controller.skins.size());
}

void ReadItem(ContentReader& r, const toml::table& mode, const std::string& prefix, ItemContent& item) {
  const toml::table* t = r.Table(mode, "ItemData", prefix, true);
  if (!t) return;
  const std::string p = prefix + ".ItemData";
  r.CheckKeys(*t, p, {"ItemId", "ItemName", "ItemFilesURL", "ItemExtention", "sha256"});
  if (auto v = r.String(*t, "ItemId", p, true)) item.ItemId = *v;
  if (auto v = r.String(*t, "ItemName", p, false)) item.ItemName = *v;
  if (auto v = r.Address(*t, "ItemFilesURL", p)) item.ItemFilesURL = *v;
  if (auto v = r.String(*t, "ItemExtention", p, true)) item.ItemExtention = *v;
  if (auto v = r.String(*t, "sha256", p, false)) {
    std::string digest = *v;
    std::transform(digest.begin(), digest.end(), digest.begin(),
                   [](char ch) { return ch >= 'A' && ch <= 'F' ? static_cast<char>(ch - 'A' + 'a') : ch; });
    if (!IsLowerHexDigest(digest)) r.Fail(p + ".sha256", "must be 64 hex digits");
    item.sha256 = digest;
  }
  if (r.failed()) return;
  if (item.ItemId.empty()) {
    r.Fail(p + ".ItemId", "must not be empty");
  } else if (!kribble::Storage::IsPlainFileName(item.ItemId + item.ItemExtention)) {
    r.Fail(p + ".ItemId", "ItemId and ItemExtention must make a plain file name, not \"" + item.ItemId +
                              item.ItemExtention + "\"");
  }
}

void ReadModes(ContentReader& r, const toml::table& root, Content& c) {
  const toml::node* node = root.get("modes");
  if (!node) {
    r.Fail("modes", "missing: at least one [[modes]] table is needed");
    return;
  }
  const toml::array* modes = node->as_array();
  if (!modes || modes->empty() || !modes->is_array_of_tables()) {
    r.Fail("modes", "must be one or more [[modes]] tables");
    return;
  }
  for (size_t i = 0; i < modes->size() && !r.failed(); ++i) {
    const toml::table& t = *modes->get(i)->as_table();
    const std::string p = Indexed("modes", i);
    ModeContent mode;
    r.CheckKeys(t, p, {"ModDataStrings", "AllModeSprites", "isDownloaded", "ItemData"});
    if (auto v = r.Strings(t, "ModDataStrings", p, true)) {
      mode.ModDataStrings = *v;
      if (v->size() < kModeStringsNeeded)
        r.Fail(p + ".ModDataStrings", "needs at least " + std::to_string(kModeStringsNeeded) + " strings, has " +
                                          std::to_string(v->size()));
    }
    if (auto v = r.Strings(t, "AllModeSprites", p, true)) {
      mode.AllModeSprites = *v;
      if (v->size() < kModeSpritesNeeded)
        r.Fail(p + ".AllModeSprites", "needs at least " + std::to_string(kModeSpritesNeeded) + " pictures, has " +
                                          std::to_string(v->size()));
    }
    if (auto v = r.Bool(t, "isDownloaded", p, false)) mode.isDownloaded = *v;
    ReadItem(r, t, p, mode.ItemData);
    for (size_t k = 0; k < mode.AllModeSprites.size() && !r.failed(); ++k) {
      const std::string file = Resolve(c.baseDir, mode.AllModeSprites[k]);
      auto texture = LoadTextureFile(file);
      if (!texture) {
        r.Fail(Indexed(p + ".AllModeSprites", k), "the picture " + file + " cannot be read: " + texture.error());
        break;
      }
      mode.AllModeSprites[k] = file;
      mode.pictures.push_back(*texture);
    }
    c.modes.push_back(std::move(mode));
  }
}

void ReadSdk(ContentReader& r, const toml::table& root, Content& c) {
  const toml::table* t = r.Table(root, "sdk", "", true);
  if (!t) return;
  SdkContent& s = c.sdk;
  struct Field {
    std::string_view key;
    std::string* target;
  };
  const Field fields[] = {{"AndroidAppName", &s.AndroidAppName},       {"iOSAppId", &s.iOSAppId},
                          {"AndroidGameId", &s.AndroidGameId},         {"iOSGameId", &s.iOSGameId},
                          {"AndroidAppKey", &s.AndroidAppKey},         {"iOSAppKey", &s.iOSAppKey},
                          {"AndroidAdmobAppId", &s.AndroidAdmobAppId}, {"iOSAdmobAppId", &s.iOSAdmobAppId},
                          {"PushAppId", &s.PushAppId},                 {"PrivacyPolicyUrl", &s.PrivacyPolicyUrl},
                          {"AndroidBundleId", &s.AndroidBundleId},     {"iOSAppBundleId", &s.iOSAppBundleId}};
  r.CheckKeys(*t, "sdk",
              {"AndroidAppName", "iOSAppId", "AndroidGameId", "iOSGameId", "AndroidAppKey", "iOSAppKey",
               "AndroidAdmobAppId", "iOSAdmobAppId", "PushAppId", "PrivacyPolicyUrl", "AndroidBundleId",
               "iOSAppBundleId"});
  for (const Field& f : fields) {
    if (f.key == "PrivacyPolicyUrl") {
      if (auto v = r.Address(*t, f.key, "sdk")) *f.target = *v;
    } else if (auto v = r.String(*t, f.key, "sdk", true)) {
      *f.target = *v;
    }
  }
}

void ReadServices(ContentReader& r, const toml::table& root, Content& c) {
  if (const toml::table* t = r.Table(root, "api", "", true)) {
    r.CheckKeys(*t, "api", {"CrossPromoDataURL"});
    if (auto v = r.Address(*t, "CrossPromoDataURL", "api")) c.CrossPromoDataURL = *v;
  }
  if (const toml::table* t = r.Table(root, "promo", "", false)) {
    r.CheckKeys(*t, "promo",
                {"isCrossPromoOn", "isNativeBannerOn", "isNativeBannerCollectionOn", "CrosspromoType", "MaxBannerLoad"});
    if (auto v = r.Bool(*t, "isCrossPromoOn", "promo", false)) c.promo.isCrossPromoOn = *v;
    if (auto v = r.Bool(*t, "isNativeBannerOn", "promo", false)) c.promo.isNativeBannerOn = *v;
    if (auto v = r.Bool(*t, "isNativeBannerCollectionOn", "promo", false)) c.promo.isNativeBannerCollectionOn = *v;
    if (const toml::node* type = t->get("CrosspromoType")) {
      if (type->is_integer()) {
        c.promo.CrosspromoType = std::to_string(type->as_integer()->get());
      } else if (auto v = r.String(*t, "CrosspromoType", "promo", false)) {
        c.promo.CrosspromoType = *v;
      }
    }
    if (auto v = r.Integer(*t, "MaxBannerLoad", "promo", false)) {
      if (*v < 0) r.Fail("promo.MaxBannerLoad", "must not be negative");
      c.promo.MaxBannerLoad = *v;
    }
  }
  if (const toml::table* t = r.Table(root, "store", "", true)) {
    r.CheckKeys(*t, "store", {"android", "ios"});
    if (auto v = r.Address(*t, "android", "store")) c.store.android = *v;
    if (auto v = r.Address(*t, "ios", "store")) c.store.ios = *v;
  }
  if (const toml::table* t = r.Table(root, "net", "", true)) {
    r.CheckKeys(*t, "net", {"INTERNET_TEST_PING_IP"});
    if (auto v = r.String(*t, "INTERNET_TEST_PING_IP", "net", true)) {
      if (v->empty() || v->find_first_of(" \t\r\n/") != std::string::npos)
        r.Fail("net.INTERNET_TEST_PING_IP", "must be a host name or address");
      c.INTERNET_TEST_PING_IP = *v;
    }
  }
  if (const toml::table* t = r.Table(root, "ads", "", false)) {
    r.CheckKeys(*t, "ads", {"ReloadTime"});
    if (auto v = r.Integer(*t, "ReloadTime", "ads", false)) {
      if (*v < 0) r.Fail("ads.ReloadTime", "must not be negative");
      c.ReloadTime = *v;
    }
  }
  if (const toml::table* t = r.Table(root, "push", "", true)) {
    r.CheckKeys(*t, "push", {"api_url"});
    if (auto v = r.Address(*t, "api_url", "push")) c.pushApiUrl = *v;
  }
}

void ReadTheme(ContentReader& r, const toml::table& root, Content& c) {
  const toml::node* node = root.get("theme");
  if (!node) return;
  const toml::array* groups = node->as_array();
  if (!groups || !groups->is_array_of_tables()) {
    r.Fail("theme", "must be [[theme]] tables, one per colour group");
    return;
  }
  for (size_t i = 0; i < groups->size() && !r.failed(); ++i) {
    const toml::table& t = *groups->get(i)->as_table();
    const std::string p = Indexed("theme", i);
    r.CheckKeys(t, p, {"MainPanelColor", "textColor", "allImages", "allText"});
    ThemeGroupContent group;
    if (auto v = r.ColorValue(t, "MainPanelColor", p)) group.MainPanelColor = *v;
    if (auto v = r.ColorValue(t, "textColor", p)) group.textColor = *v;
    if (auto v = r.Strings(t, "allImages", p, false)) group.allImages = *v;
    if (auto v = r.Strings(t, "allText", p, false)) group.allText = *v;
    for (size_t k = 0; k < group.allImages.size(); ++k) {
      if (std::find(kThemeImageObjects.begin(), kThemeImageObjects.end(), group.allImages[k]) ==
          kThemeImageObjects.end())
        r.Fail(Indexed(p + ".allImages", k), "\"" + group.allImages[k] + "\" is not a themable image of the scene");
    }
    for (size_t k = 0; k < group.allText.size(); ++k) {
      if (std::find(kThemeTextObjects.begin(), kThemeTextObjects.end(), group.allText[k]) == kThemeTextObjects.end())
        r.Fail(Indexed(p + ".allText", k), "\"" + group.allText[k] + "\" is not a themable text of the scene");
    }
    c.theme.push_back(std::move(group));
  }
}

}  // namespace

Result<Content> LoadContent(const std::string& path, const std::function<std::string()>& demoBaseUrl) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return Error{path + ": cannot be read: there is no such file"};
  auto text = Storage::ReadAll(path);
  if (!text) return Error{text.error()};
  return ReadContent(std::string_view(reinterpret_cast<const char*>(text->data()), text->size()), path, demoBaseUrl);
}

Result<Content> ReadContent(std::string_view text, const std::string& path,
                            const std::function<std::string()>& demoBaseUrl) {
  ContentReader r(path, demoBaseUrl);
  toml::table root;
  try {
    root = toml::parse(text, path);
  } catch (const toml::parse_error& e) {
    const auto& where = e.source().begin;
    return Error{OneLine(path + ": line " + std::to_string(where.line) + ", column " + std::to_string(where.column) +
                         ": " + std::string(e.description()))};
  }
  Content c;
  c.path = path;
  c.baseDir = fs::absolute(fs::path(path)).parent_path().lexically_normal().string();
  r.CheckKeys(root, "", {"controller", "modes", "sdk", "api", "promo", "store", "net", "ads", "push", "theme"});
  if (!r.failed()) ReadController(r, root, c);
  if (!r.failed()) ReadModes(r, root, c);
  if (!r.failed()) ReadSdk(r, root, c);
  if (!r.failed()) ReadServices(r, root, c);
  if (!r.failed()) ReadTheme(r, root, c);
  if (r.failed()) return Error{OneLine(r.error())};
  c.usesDemoServer = r.usedDemoServer();
  return c;
}

}  // namespace kribble
