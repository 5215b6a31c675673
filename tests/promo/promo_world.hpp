// PromoWorld: a test engine with web client, storage over a fresh temporary directory and a
// recording platform, beside a loopback promotion service whose catalogue and media a test sets.
#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "engine/platform/platform_event.hpp"
#include "promo/fern_hollow_sdk_manager.hpp"
#include "tests/support/loopback_server.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/test_engine.hpp"

namespace kribble::testing {

// One catalogue entry as the service sends it.
struct CatalogueEntry {
  std::string appname;
  std::string appstoreid = "com.example.app";
  std::string appvideoname = "promo";
  std::string appvideotype = "1";
  std::string appbannername = "wide";
  std::string appiconname = "icon";
  std::string appdescription = "An app.";
  std::string appdownloads = "1K+";
  // Media addresses are the world's own "/media/<file>" unless set.
  std::string appvideourl, appbannerurl, appiconurl;
};

class PromoWorld {
 public:
  PromoWorld();
  ~PromoWorld();

  TestEngine& te() { return te_; }
  Engine& engine() { return te_.engine(); }
  LoopbackServer& server() { return server_; }
  const std::string& dataDir() const { return data_.path(); }

  // The catalogue service's reply.
  void SetCatalogue(int status, std::string body, std::string contentType = "application/json");
  // A JSON catalogue of the entries, as a service would write it (slashes escaped).
  std::string CatalogueJson(const std::vector<CatalogueEntry>& entries) const;
  void ServeCatalogue(const std::vector<CatalogueEntry>& entries) { SetCatalogue(200, CatalogueJson(entries)); }
  // A medium at "/media/<file>"; files not set are answered 404.
  void SetMedium(const std::string& file, std::string bytes);
  std::string MediaUrl(const std::string& file) const { return server_.url("/media/" + file); }
  // Writes a file into the data directory, as an earlier launch would have.
  void Cache(const std::string& fileName, const std::string& bytes = "cached");

  int catalogueRequests() const { return catalogueRequests_; }
  std::string lastCatId() const;
  // Media requests so far, by file name.
  int mediaRequests(const std::string& file) const;
  int allMediaRequests() const;

  // A manager object with settings pointing at this world (switches as given).
  FernHollowSdk::FernHollowSdkManager& AddManager(Engine& engine, bool video, bool banner, bool icon);
  // Builds a scene of just a manager and runs until its catalogue reply has been handled.
  bool StartManager(bool video = true, bool banner = true, bool icon = true);
  // The reply step has ended: its closing "data " line or its error is in the log.
  bool ReplyHandled();
  bool RunUntilReplyHandled();
  FernHollowSdk::FernHollowSdkManager* manager() { return FernHollowSdk::FernHollowSdkManager::Instance(engine()).get(); }
  // Runs frames until the log holds the text (10 s of real time at most).
  bool RunUntilLogged(const std::string& text);

  std::vector<PlatformEvent> events() const;
  std::vector<std::string> openedUrls() const;
  // The log from the first entry that contains the text on.
  std::vector<std::string> LogFrom(const std::string& text);

  static constexpr const char* kStoreHost = "https://play.example";

 private:
  TempDir data_;  // first, so that it goes after the engine that writes into it
  TestEngine te_;
  LoopbackServer server_;
  mutable std::mutex mutex_;
  int catalogueStatus_ = 200;
  std::string catalogueBody_;
  std::string catalogueType_ = "application/json";
  std::string lastCatId_;
  std::map<std::string, std::string> media_;
  std::map<std::string, int> mediaRequests_;
  std::atomic<int> catalogueRequests_{0};
  std::shared_ptr<std::vector<PlatformEvent>> events_;
};

}  // namespace kribble::testing
