// FernHollowSdkManager: the promotion SDK's long-lived manager: the app's SDK settings, the catalogue
// request and media cache, the data-arrived event, and the rate, share and privacy actions.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>

#include "engine/core/class_wide.hpp"
#include "engine/core/component.hpp"
#include "engine/core/event.hpp"
#include "engine/core/object.hpp"
#include "engine/core/result.hpp"
#include "promo/api_data_class.hpp"
#include "promo/cache_file_name.hpp"
#include "promo/catalogue_reply.hpp"
#include "promo/fh_cross_promo_asset.hpp"
#include "promo/sdk_data_class.hpp"
#include "promo/store_link.hpp"

namespace FernHollowSdk {

using kribble::Ref;
using kribble::Routine;

class CacheListing;

using OnDataArrivedDelegate = kribble::Event<>;

class FernHollowSdkManager final : public kribble::ComponentOf<FernHollowSdkManager> {
 public:
  static constexpr const char* kTypeName = "FernHollowSdkManager";

  static inline const kribble::ClassWide<Ref<FernHollowSdkManager>> Instance;
  SdkDataClass Settings;
  APIDataClass APIDataSettings;
  bool isCrossPromoOn = false;
  bool isNativeBannerOn = false;
  bool isNativeBannerCollectionOn = false;
  FHCrossPromoAssetRoot crossPromoAssetsRoot;
  bool isCrossPromoDataArrived = false;
  static inline const kribble::ClassWide<OnDataArrivedDelegate> OnDataArrive;

  // Scheme and host of the two store links, such as "https://store.example".
  std::string PlayStoreHost;
  std::string AppStoreHost;
  // The store link patterns, "{0}" standing for the package name or store id.
  std::string PlayStoreUrl() const { return PlayStoreUrlPattern(PlayStoreHost); }
  std::string AppStoreUrl() const { return AppStoreUrlPattern(AppStoreHost); }

  // The real time a cache routine spends on a run of cached entries before it goes on in the next
  // frame; the lines keep their order whatever it is.
  std::chrono::microseconds cacheRunBudget{8000};

  void Rate();
  void Share();
  void OnClickPrivacyButton();

  // Once per launch, 0.2 s after start: the catalogue request and its reply.
  Routine IEGetCrossPromoData();
  // The media cache, one routine per kind; each walks the catalogue once.
  Routine DownloadVideo() { return DownloadMedia(MediaKind::Video); }
  Routine DownloadBanners() { return DownloadMedia(MediaKind::Banner); }
  Routine DownloadIcons() { return DownloadMedia(MediaKind::Icon); }
  // A view found the entry's cached medium empty or undecodable: its file is deleted (on the disk
  // lane) and the medium fetched again, at most once per file in a launch, so that a server that keeps
  // sending a broken one costs one request more and not one per look.
  void RefetchBrokenMedium(MediaKind kind, const FHCrossPromoAsset& entry, const std::string& why);

 protected:
  void OnCreate() override;
  void OnStart() override;

 private:
  Routine StartRoutineBody();
  // The steps of IEGetCrossPromoData. The request, then the reply decoded and unescaped: its text, or
  // nothing when there is nothing to read.
  kribble::RoutineOf<std::optional<std::string>> FetchCatalogueText();
  // The text read and the data directory listed: whether a catalogue came.
  kribble::RoutineOf<bool> ReadCatalogue(std::string text);
  // The cache routines of the kinds that are on, each started once the one before it has flagged its
  // leading run of cached entries.
  Routine StartCacheRoutines();
  // One cache routine's walk over the catalogue, with its steps.
  struct MediaRun;
  Routine DownloadMedia(MediaKind kind);
  // Writes a reply's log lines in order, waiting a frame after each very long one.
  Routine WriteLines(CatalogueLogLines& lines);
  // RefetchBrokenMedium's end, once the disk lane has removed the file or failed to.
  void BrokenMediumRemoved(MediaKind kind, const std::string& address, const std::string& fileName,
                           const std::string& medium, const std::string& why, const kribble::Status& removed);
  Routine FetchAgain(MediaKind kind, std::string address, std::string fileName);

  // The data directory as listed with the catalogue, and what the cache routines wrote since.
  std::shared_ptr<CacheListing> cacheListing_;
  // Set by a cache routine when its leading run of cached entries is over.
  bool leadingRunOver_ = true;
  // The cache files fetched again in this launch.
  std::unordered_set<std::string> fetchedAgain_;
};

}  // namespace FernHollowSdk
