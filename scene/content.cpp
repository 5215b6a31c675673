// LoadContent: reads the content file and checks everything the scene relies on before it is built.
#include "scene/content.hpp"

#include <algorithm>
#include <filesystem>
#include <map>
#include <vector>

#include <fmt/format.h>

#include "engine/core/printable_text.hpp"
#include "engine/gfx/resources.hpp"
#include "engine/platform/platform_checks.hpp"
#include "engine/gfx/texture.hpp"
#include "engine/storage/storage.hpp"
#include "scene/app_scene_names.hpp"
#include "scene/content_reader.hpp"

namespace kribble {

namespace {

namespace fs = std::filesystem;

// The resources folder when the content does not name one: the project's own.
constexpr const char* kDefaultResources = KRIBBLE_SOURCE_DIR "/assets/Resources";

// A time longer than this (a day) in the content is a mistake; it also keeps every time finite
// and exact enough as the float the app holds it in.
constexpr double kLongestSeconds = 86400;

// Names an array element for error messages, counting from 0 as the loops do: "modes" and 1 give
// "modes[1]".
std::string Indexed(std::string_view name, size_t index) {
  return std::string(name) + "[" + std::to_string(index) + "]";
}

// A time in seconds, at most a day; above least, or from -a day when least is nullopt.
std::optional<float> Seconds(ContentReader& r, const toml::table& t, std::string_view key, const std::string& prefix,
                             std::optional<double> least) {
  // Number lets only finite values through. A NaN would fail each comparison below and so be
  // returned as a valid time.
  std::optional<double> value = r.Number(t, key, prefix, false);
  if (!value) return std::nullopt;
  const std::string name = ContentReader::Join(prefix, key);
  // The lower bound itself is refused: with least at 0, a value of 0 fails and 0.5 passes. Without
  // a bound, as for startTime, -5 passes.
  if (least && *value <= *least) {
    r.Fail(name, fmt::format("must be greater than {:g}", *least));
  } else if (!least && *value < -kLongestSeconds) {
    r.Fail(name, fmt::format("must be at least {:g} seconds", -kLongestSeconds));
  } else if (*value > kLongestSeconds) {
    r.Fail(name, fmt::format("must be at most {:g} seconds (a day)", kLongestSeconds));
  } else {
    return static_cast<float>(*value);
  }
  // An absent key and a refused value both end in nullopt, so the caller's default stays; only
  // failed() tells the two apart.
  return std::nullopt;
}


// A SHA-256 digest has 32 bytes at two hex digits each, hence 64. Upper case is refused, so the
// caller must convert it first.
bool IsLowerHexDigest(std::string_view digest) {
  return digest.size() == 64 &&
         std::all_of(digest.begin(), digest.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// The pictures of one content file by path: modes that show the same file share one texture, and so
// one decoded copy and one copy on the GPU.
using PictureCache = std::map<std::string, std::shared_ptr<Texture>>;

// Every picture is read and its header checked before the first frame, so that an unreadable or
// broken one stops the start; the pixels are decoded only when a picture is first used. Skins keep
// their few bytes (the main thread reads a skin's pixels when it is chosen); the modes' pictures keep
// their paths, are read again when first drawn and, once uploaded, live on the GPU only.
std::vector<Result<std::shared_ptr<Texture>>> LoadTextureFiles(const std::vector<std::string>& files,
                                                               PictureCache& cache, bool skins) {
  // Gets exactly one entry per file, in the same order, also for repeated and unreadable files.
  // The callers rely on this to match textures[i] with files[i].
  std::vector<Result<std::shared_ptr<Texture>>> loaded;
  for (const std::string& file : files) {
    // A hit skips the settings below, so a texture keeps those of its first load. Skins are read
    // before modes; a mode that names a skin's picture by the same path therefore shares the
    // texture whose bytes are kept.
    if (auto known = cache.find(file); known != cache.end()) {
      loaded.push_back(known->second);
      continue;
    }
    loaded.push_back(LoadTextureFileDeferred(file, skins ? PictureBytes::Kept : PictureBytes::ReadAgain));
    // A failed read stays in its slot as an error but is not cached, so the same path would be
    // tried again.
    if (!loaded.back()) continue;
    if (!skins) (*loaded.back())->SetPixelsDroppedOnceUploaded();
    cache.emplace(file, *loaded.back());
  }
  return loaded;
}

// With baseDir "/work/conf", the path "../img/a.png" becomes "/work/img/a.png". Normalising also
// lets different spellings of one path meet in the picture cache. It works on the text alone and
// does not check that the file exists.
std::string Resolve(const std::string& baseDir, const std::string& path) {
  fs::path p(path);
  return (p.is_absolute() ? p : fs::path(baseDir) / p).lexically_normal().string();
}

void ReadController(ContentReader& r, const toml::table& root, Content& c, PictureCache& pictures) {
  const toml::table* t = r.Table(root, "controller", "", false);
  // Set before the table is looked at, so that it holds when either the table or its resources key
  // is absent.
  c.controller.resources = kDefaultResources;
  if (t) {
    r.CheckKeys(*t, "controller", {"loadingTime", "startTime", "currentSkinIndex", "resources"});
    if (auto v = Seconds(r, *t, "loadingTime", "controller", 0.0)) c.controller.loadingTime = *v;
    if (auto v = Seconds(r, *t, "startTime", "controller", std::nullopt)) c.controller.startTime = *v;
    if (auto v = r.Integer(*t, "currentSkinIndex", "controller", false)) c.controller.currentSkinIndex = *v;
    if (auto v = r.String(*t, "resources", "controller", false)) c.controller.resources = Resolve(c.baseDir, *v);
  }
  // After a refused value the load is lost already, so the disk is not searched for skins.
  if (r.failed()) return;
  std::error_code ec;
  // The error_code overload reports trouble as false instead of throwing, so a missing folder and
  // one that cannot be examined both end in this message.
  if (!fs::is_directory(c.controller.resources, ec)) {
    r.Fail("controller.resources", "no folder at " + c.controller.resources);
    return;
  }
  // Skins are Skins/0, Skins/1 ... up to the first number that has no picture.
  std::vector<std::string> files;
  // With 0.png, 1.jpg and 3.png in the folder, the search stops at 2 and finds two skins; 3.png is
  // not looked at.
  for (int i = 0;; ++i) {
    const std::string base = c.controller.resources + "/Skins/" + std::to_string(i);
    std::string file;
    // When a number has both pictures, the .png one wins because it is tried first.
    for (const char* ext : {".png", ".jpg"}) {
      if (fs::is_regular_file(base + ext, ec)) {
        file = base + ext;
        break;
      }
    }
    if (file.empty()) break;
    files.push_back(std::move(file));
  }
  auto textures = LoadTextureFiles(files, pictures, true);
  for (size_t i = 0; i < files.size(); ++i) {
    if (!textures[i]) {
      r.Fail("controller.resources", "the skin " + files[i] + " cannot be read: " + textures[i].error());
      return;
    }
    // The position in skins equals the number in the file name: the search leaves no gaps, and one
    // unreadable skin ends the load.
    c.controller.skins.push_back(*textures[i]);
  }
  c.controller.skinCount = static_cast<int>(c.controller.skins.size());
}

// Fills item from the mode's ItemData table, which must be there. Problems are recorded in the
// reader and not returned, so the caller has to look at failed().
void ReadItem(ContentReader& r, const toml::table& mode, const std::string& prefix, app::ItemClassRoot& item) {
  const toml::table* t = r.Table(mode, "ItemData", prefix, true);
  if (!t) return;
  // Follows from the table being present; the content file has no key for it.
  item.isAvailable = true;
  const std::string p = prefix + ".ItemData";
  r.CheckKeys(*t, p, {"ItemId", "ItemName", "ItemFilesURL", "ItemExtention", "sha256"});
  if (auto v = r.String(*t, "ItemId", p, true)) item.ItemId = *v;
  if (auto v = r.String(*t, "ItemName", p, false)) item.ItemName = *v;
  if (auto v = r.Address(*t, "ItemFilesURL", p)) item.ItemFilesURL = *v;
  if (auto v = r.String(*t, "ItemExtention", p, true)) item.ItemExtention = *v;
  if (auto v = r.String(*t, "sha256", p, false)) {
    std::string digest = *v;
    // Only A to F are changed, so a digest written in upper case is accepted and stored in lower
    // case, while other characters stay and fail the check below.
    std::transform(digest.begin(), digest.end(), digest.begin(),
                   [](char ch) { return ch >= 'A' && ch <= 'F' ? static_cast<char>(ch - 'A' + 'a') : ch; });
    if (!IsLowerHexDigest(digest)) r.Fail(p + ".sha256", "must be 64 hex digits");
    item.sha256 = digest;
  }
  // A missing or refused field would still hold its initial value here, so the file name is
  // checked only when the table was read without a problem.
  if (r.failed()) return;
  if (item.ItemId.empty()) {
    r.Fail(p + ".ItemId", "must not be empty");
  } else if (!kribble::Storage::IsPlainFileName(item.ItemId + item.ItemExtention)) {
    r.Fail(p + ".ItemId", "ItemId and ItemExtention must make a plain file name, not \"" + item.ItemId +
                              item.ItemExtention + "\"");
  }
}

void ReadModes(ContentReader& r, const toml::table& root, Content& c, PictureCache& pictures) {
  // Looked up directly because ContentReader::Table accepts a single table, while [[modes]] is an
  // array of them.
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
  // The loop ends after the first mode with a problem. Each element can be taken as a table
  // without a test because the array was checked above to hold nothing else.
  for (size_t i = 0; i < modes->size() && !r.failed(); ++i) {
    const toml::table& t = *modes->get(i)->as_table();
    const std::string p = Indexed("modes", i);
    ModeContent mode;
    r.CheckKeys(t, p, {"ModDataStrings", "AllModeSprites", "isDownloaded", "ItemData"});
    if (auto v = r.Strings(t, "ModDataStrings", p, true)) {
      mode.ModDataStrings = *v;
      // Five strings fail and six pass; a longer list is kept whole.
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
    std::vector<std::string> files;
    // After a problem files stays empty, so no picture is read and the loop below does nothing.
    if (!r.failed()) {
      for (const std::string& sprite : mode.AllModeSprites) files.push_back(Resolve(c.baseDir, sprite));
    }
    auto textures = LoadTextureFiles(files, pictures, false);
    for (size_t k = 0; k < files.size(); ++k) {
      if (!textures[k]) {
        r.Fail(Indexed(p + ".AllModeSprites", k), "the picture " + files[k] + " cannot be read: " + textures[k].error());
        break;
      }
      // Replaces the path as written by the resolved one. As pictures grows in the same order,
      // AllModeSprites[k] and pictures[k] belong to the same picture.
      mode.AllModeSprites[k] = files[k];
      mode.pictures.push_back(*textures[k]);
    }
    c.modes.push_back(std::move(mode));
  }
}

// Reads the required sdk table through a list of keys and targets, so that all the fields share
// one loop.
void ReadSdk(ContentReader& r, const toml::table& root, Content& c) {
  const toml::table* t = r.Table(root, "sdk", "", true);
  if (!t) return;
  SdkContent& s = c.sdk;
  struct Field {
    std::string_view key;
    std::string* target;
  };
  // The pointers lead into c.sdk, so the loop writes straight to the content. A new key has to be
  // added here and to the CheckKeys list below, or a file that sets it is refused as having an
  // unknown key.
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
    // This field is a web address, so Address expands {demo} in it and checks the result. The
    // other fields must be present but may hold any string.
    if (f.key == "PrivacyPolicyUrl") {
      if (auto v = r.Address(*t, f.key, "sdk")) *f.target = *v;
    } else if (auto v = r.String(*t, f.key, "sdk", true)) {
      *f.target = *v;
    }
  }
}

// The table and each key in it are optional; whatever is absent keeps the default given in
// PromoContent.
void ReadPromo(ContentReader& r, const toml::table& root, Content& c) {
  const toml::table* t = r.Table(root, "promo", "", false);
  if (!t) return;
  r.CheckKeys(*t, "promo",
              {"isCrossPromoOn", "isNativeBannerOn", "isNativeBannerCollectionOn", "CrosspromoType", "MaxBannerLoad"});
  if (auto v = r.Bool(*t, "isCrossPromoOn", "promo", false)) c.promo.isCrossPromoOn = *v;
  if (auto v = r.Bool(*t, "isNativeBannerOn", "promo", false)) c.promo.isNativeBannerOn = *v;
  if (auto v = r.Bool(*t, "isNativeBannerCollectionOn", "promo", false)) c.promo.isNativeBannerCollectionOn = *v;
  if (const toml::node* type = t->get("CrosspromoType")) {
    // The type may be written as 2 or as "2"; both are stored as the text "2". Any other kind of
    // value goes to String, which reports it.
    if (type->is_integer()) {
      c.promo.CrosspromoType = std::to_string(type->as_integer()->get());
    } else if (auto v = r.String(*t, "CrosspromoType", "promo", false)) {
      c.promo.CrosspromoType = *v;
    }
  }
  if (auto v = r.Integer(*t, "MaxBannerLoad", "promo", false)) {
    // Fail does not leave the function, so a negative number is still stored. That does no harm,
    // because ReadContent returns the error instead of the content once a problem is recorded.
    if (*v < 0) r.Fail("promo.MaxBannerLoad", "must not be negative");
    c.promo.MaxBannerLoad = *v;
  }
}

void ReadNet(ContentReader& r, const toml::table& root, Content& c) {
  const toml::table* t = r.Table(root, "net", "", true);
  if (!t) return;
  r.CheckKeys(*t, "net", {"INTERNET_TEST_PING_IP"});
  if (auto v = r.String(*t, "INTERNET_TEST_PING_IP", "net", true)) {
    // Tested at load so that a malformed host stops the start with the key's name in the message.
    if (!IsPingableHost(*v))
      r.Fail("net.INTERNET_TEST_PING_IP",
             "must be a host name or address (an IP address, or letters, digits, hyphens and dots not starting "
             "with a hyphen), is \"" + *v + "\"");
    c.INTERNET_TEST_PING_IP = *v;
  }
}

void ReadAds(ContentReader& r, const toml::table& root, Content& c) {
  const toml::table* t = r.Table(root, "ads", "", false);
  if (!t) return;
  r.CheckKeys(*t, "ads", {"ReloadTime"});
  if (auto v = r.Integer(*t, "ReloadTime", "ads", false)) {
    if (*v < 0) r.Fail("ads.ReloadTime", "must not be negative");
    // Both ends of the range are allowed: 0 and 86400 pass, -1 and 86401 fail.
    if (*v > kLongestSeconds) r.Fail("ads.ReloadTime", fmt::format("must be at most {:g} seconds (a day)", kLongestSeconds));
    c.ReloadTime = *v;
  }
}

// The tables of the services the app talks to; the first problem found is the one reported.
void ReadServices(ContentReader& r, const toml::table& root, Content& c) {
  // The api, store, net and push tables are required, while promo and ads may be left out. Reading
  // goes on after a problem, which is fine because Fail ignores later ones.
  if (const toml::table* t = r.Table(root, "api", "", true)) {
    r.CheckKeys(*t, "api", {"CrossPromoDataURL"});
    if (auto v = r.Address(*t, "CrossPromoDataURL", "api")) c.CrossPromoDataURL = *v;
  }
  ReadPromo(r, root, c);
  if (const toml::table* t = r.Table(root, "store", "", true)) {
    r.CheckKeys(*t, "store", {"android", "ios"});
    if (auto v = r.Address(*t, "android", "store")) c.store.android = *v;
    if (auto v = r.Address(*t, "ios", "store")) c.store.ios = *v;
  }
  ReadNet(r, root, c);
  ReadAds(r, root, c);
  if (const toml::table* t = r.Table(root, "push", "", true)) {
    r.CheckKeys(*t, "push", {"api_url"});
    if (auto v = r.Address(*t, "api_url", "push")) c.pushApiUrl = *v;
  }
}

void ReadTheme(ContentReader& r, const toml::table& root, Content& c) {
  const toml::node* node = root.get("theme");
  // Without a theme the list stays empty and the load goes on.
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
    // A misspelt object name is caught here, before the scene is built, and reported with its
    // position, such as "theme[0].allImages[2]". A new themable object must be added to the lists
    // in app_scene_names.hpp to be accepted.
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
  // A directory is tested first to get its own message, as it would also fail the regular file
  // test below.
  if (fs::is_directory(path, ec))
    return Error{PrintableText(path + ": cannot be read: it is a directory, not a content file")};
  if (!fs::is_regular_file(path, ec))
    return Error{PrintableText(path + ": cannot be read: there is no such file")};
  auto text = Storage::ReadAll(path);
  if (!text) return Error{PrintableText(text.error())};
  // The view refers to the bytes in text without copying them, so text has to live until
  // ReadContent returns.
  return ReadContent(std::string_view(reinterpret_cast<const char*>(text->data()), text->size()), path, demoBaseUrl);
}

Result<Content> ReadContent(std::string_view text, const std::string& path,
                            const std::function<std::string()>& demoBaseUrl) {
  ContentReader r(path, demoBaseUrl);
  toml::table root;
  try {
    // Bad TOML syntax arrives as an exception; it is turned into an Error here, so callers deal
    // with one kind of failure.
    root = toml::parse(text, path);
  } catch (const toml::parse_error& e) {
    const auto& where = e.source().begin;
    return Error{PrintableText(path + ": line " + std::to_string(where.line) + ", column " +
                                         std::to_string(where.column) + ": " + std::string(e.description()))};
  }
  Content c;
  c.path = path;
  // Must be set before the readers run, because Resolve builds on it. Started in "/work", the path
  // "conf/app.toml" gives "/work/conf".
  c.baseDir = fs::absolute(fs::path(path)).parent_path().lexically_normal().string();
  r.CheckKeys(root, "", {"controller", "modes", "sdk", "api", "promo", "store", "net", "ads", "push", "theme"});
  // Shared by skins and modes and gone when this function returns; the textures live on through
  // the shared pointers in the content.
  PictureCache pictures;
  // Each reader starts only if those before it found no problem, so a bad controller table means
  // that no mode picture is read.
  if (!r.failed()) ReadController(r, root, c, pictures);
  if (!r.failed()) ReadModes(r, root, c, pictures);
  if (!r.failed()) ReadSdk(r, root, c);
  if (!r.failed()) ReadServices(r, root, c);
  if (!r.failed()) ReadTheme(r, root, c);
  if (r.failed()) return Error{r.error()};
  c.usesDemoServer = r.usedDemoServer();
  return c;
}

void SetPictureFailureReporter(const Content& content, const std::function<void(const std::string&)>& report) {
  // The content is const, but its shared pointers still give access to textures that can be
  // changed. A texture shared by several modes is given the same reporter more than once.
  for (const auto& skin : content.controller.skins) skin->SetDecodeFailureReporter(report);
  for (const ModeContent& mode : content.modes) {
    for (const auto& picture : mode.pictures) picture->SetDecodeFailureReporter(report);
  }
}

}  // namespace kribble
