/*
 * Gives the promotion code a small world to talk to: a local HTTP server answers the catalogue and
 * media requests, and the engine gets a web client, storage in a data directory and a platform
 * that records events. A test sets the catalogue and media, caches files if needed, builds the
 * manager, and runs frames until the log shows the expected line. The server's handlers and the
 * test share the replies and media counts, which are guarded by mutex_.
 */
#include "tests/promo/promo_world.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "engine/platform/recording_platform.hpp"
#include "engine/storage/storage.hpp"
#include "engine/web/web_client.hpp"

namespace kribble::testing {

namespace {
// JSON allows a slash to be written with a backslash before it, so a/b becomes a\/b and the parser
// has to undo it. Quotes and backslashes are not escaped here.
std::string Escaped(const std::string& address) {
  std::string out;
  for (char c : address) {
    if (c == '/') out += '\\';
    out += c;
  }
  return out;
}
}  // namespace

PromoWorld::PromoWorld() : events_(std::make_shared<std::vector<PlatformEvent>>()) {
  server_.server().Post("/catalogue", [this](const httplib::Request& request, httplib::Response& response) {
    ++catalogueRequests_;
    std::lock_guard lock(mutex_);
    // A request without cat_id is stored as a marker text, so it can be told from one with an
    // empty value.
    lastCatId_ = request.has_param("cat_id") ? request.get_param_value("cat_id") : "<none>";
    response.status = catalogueStatus_;
    response.set_content(catalogueBody_, catalogueType_);
  });
  server_.server().Get(R"(/media/(.*))", [this](const httplib::Request& request, httplib::Response& response) {
    std::lock_guard lock(mutex_);
    const std::string file = request.matches[1];
    // Counted before the lookup, so requests answered with 404 are included.
    ++mediaRequests_[file];
    auto it = media_.find(file);
    if (it == media_.end()) {
      response.status = 404;
      response.set_content("missing", "text/plain");
      return;
    }
    response.set_content(it->second, "application/octet-stream");
  });
  // One request per connection, so that stopping the server never waits for an idle keep-alive.
  server_.server().set_keep_alive_max_count(1);
  server_.Start();

  engine().Provide(std::make_unique<WebClient>());
  engine().Provide(std::make_unique<Storage>(data_.path()));
  RecordingPlatformOptions options;
  // The callback holds its own share of the event list, so the list lives as long as the platform
  // does, whatever the order of destruction.
  auto events = events_;
  options.onEvent = [events](const PlatformEvent& e) { events->push_back(e); };
  engine().Provide(MakeRecordingPlatform(std::move(options)));
}

// The handlers use this object's members, so the server has to stop before those are destroyed.
PromoWorld::~PromoWorld() { server_.Stop(); }

void PromoWorld::SetCatalogue(int status, std::string body, std::string contentType) {
  std::lock_guard lock(mutex_);
  catalogueStatus_ = status;
  catalogueBody_ = std::move(body);
  catalogueType_ = std::move(contentType);
}

std::string PromoWorld::CatalogueJson(const std::vector<CatalogueEntry>& entries) const {
  std::string json = "{\"status\":true,\"message\":\"ok\",\"data\":[";
  for (size_t i = 0; i < entries.size(); ++i) {
    const CatalogueEntry& e = entries[i];
    // Without a given address, the medium is expected under the name it has in the cache: A, promo
    // and .mp4 lead to Apromo.mp4.
    auto url = [&](const std::string& given, const std::string& name, const char* ext) {
      return Escaped(given.empty() ? MediaUrl(e.appname + name + ext) : given);
    };
    if (i) json += ",";
    // Text fields go in unescaped, so a test that wants a backslash or a quote in a name must
    // write its JSON escape itself.
    json += "{\"id\":\"" + std::to_string(i) + "\",\"appname\":\"" + e.appname + "\",\"appstoreid\":\"" +
            e.appstoreid + "\",\"appvideoname\":\"" + e.appvideoname + "\",\"appvideourl\":\"" +
            url(e.appvideourl, e.appvideoname, ".mp4") + "\",\"appvideotype\":\"" + e.appvideotype +
            "\",\"appbannername\":\"" + e.appbannername + "\",\"appbannerurl\":\"" +
            url(e.appbannerurl, e.appbannername, ".jpg") + "\",\"appiconname\":\"" + e.appiconname +
            "\",\"appiconurl\":\"" + url(e.appiconurl, e.appiconname, ".jpg") + "\",\"appdescription\":\"" +
            e.appdescription + "\",\"appdownloads\":\"" + e.appdownloads + "\"}";
  }
  return json + "]}";
}

void PromoWorld::SetMedium(const std::string& file, std::string bytes) {
  std::lock_guard lock(mutex_);
  media_[file] = std::move(bytes);
}

void PromoWorld::Cache(const std::string& fileName, const std::string& bytes) {
  // The temporary stream is closed at the end of the statement, so the file is complete when this
  // returns.
  std::ofstream(data_ / fileName, std::ios::binary) << bytes;
}

std::string PromoWorld::lastCatId() const {
  std::lock_guard lock(mutex_);
  return lastCatId_;
}

int PromoWorld::mediaRequests(const std::string& file) const {
  std::lock_guard lock(mutex_);
  // Looks the name up without inserting it; a file that was never requested counts as 0.
  auto it = mediaRequests_.find(file);
  return it == mediaRequests_.end() ? 0 : it->second;
}

int PromoWorld::allMediaRequests() const {
  std::lock_guard lock(mutex_);
  int n = 0;
  for (const auto& [file, count] : mediaRequests_) n += count;
  return n;
}

// Sets the fields right after the component is added, inside the caller's scene build. The icon
// switch goes to isNativeBannerCollectionOn.
FernHollowSdk::FernHollowSdkManager& PromoWorld::AddManager(Engine& engine, bool video, bool banner, bool icon) {
  auto& m = engine.CreateObject("FernHollowSdkManager").AddComponent<FernHollowSdk::FernHollowSdkManager>();
  m.Settings.AndroidGameId = "42";
  m.Settings.AndroidBundleId = "com.kribble.app";
  m.Settings.iOSAppBundleId = "123456";
  m.Settings.PrivacyPolicyUrl = "https://privacy.example/policy";
  m.APIDataSettings.CrossPromoDataURL = server_.url("/catalogue");
  m.isCrossPromoOn = video;
  m.isNativeBannerOn = banner;
  m.isNativeBannerCollectionOn = icon;
  m.PlayStoreHost = kStoreHost;
  m.AppStoreHost = "https://apps.example";
  return m;
}

bool PromoWorld::StartManager(bool video, bool banner, bool icon) {
  te_.Build([this, video, banner, icon](Engine& e) { AddManager(e, video, banner, icon); });
  return RunUntilReplyHandled();
}

// Scans the log in two stages: entries before the request line are ignored, and after it either
// the closing "data " or an error ends the wait. A failed reply therefore counts as handled, and
// the caller must check the outcome itself.
bool PromoWorld::ReplyHandled() {
  bool sent = false;
  for (const LogEntry& e : te_.log().entries) {
    if (e.text == "IEGetCrossPromoData ") sent = true;
    if (!sent) continue;
    if (e.text == "data ") return true;
    // The reply's own errors; the views write some progress lines at the error level too.
    if (e.level == LogLevel::Error && e.text != "on enable called" && e.text != "SetUpCrosspromo" &&
        e.text != "SetUpNativeBanner" && e.text != "Video Prepared" && e.text != "Error recieved ") {
      return true;
    }
  }
  return false;
}

bool PromoWorld::RunUntilReplyHandled() {
  // Each poll reads the log from its start, so once a reply has been handled this holds at once
  // and can't be used to wait for a second reply while those entries remain.
  return te_.RunUntil([this] { return ReplyHandled(); });
}

bool PromoWorld::RunUntilLogged(const std::string& text) {
  return te_.RunUntil([&] { return te_.log().Contains(text); });
}

std::vector<PlatformEvent> PromoWorld::events() const { return *events_; }

std::vector<std::string> PromoWorld::openedUrls() const {
  std::vector<std::string> urls;
  for (const auto& e : *events_) {
    if (e.name == "open-url") urls.emplace_back(e.Field("url"));
  }
  return urls;
}

// Matches part of a line and starts at the first match, so a start line can be found without its
// address. Gives an empty list if nothing matches.
std::vector<std::string> PromoWorld::LogFrom(const std::string& text) {
  std::vector<std::string> all = te_.log().Texts();
  for (size_t i = 0; i < all.size(); ++i) {
    if (all[i].find(text) != std::string::npos) return {all.begin() + static_cast<long>(i), all.end()};
  }
  return {};
}

}  // namespace kribble::testing
