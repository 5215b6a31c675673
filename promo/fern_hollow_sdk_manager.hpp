// FernHollowSdkManager: the promotion SDK's long-lived manager: the app's SDK settings, the catalogue
// request and media cache, the data-arrived event, and the rate, share and privacy actions.
#pragma once

#include <string>

#include "engine/core/component.hpp"
#include "engine/core/event.hpp"
#include "engine/core/object.hpp"
#include "promo/fh_cross_promo_asset.hpp"

namespace FernHollowSdk {

using kribble::Ref;
using kribble::Routine;

struct SdkDataClass {
  std::string AndroidAppName, iOSAppId;              // general
  std::string AndroidGameId, iOSGameId;              // promotion service
  std::string AndroidAppKey, iOSAppKey;              // ad mediation
  std::string AndroidAdmobAppId, iOSAdmobAppId;      // second ad network
  std::string PushAppId, PrivacyPolicyUrl;           // push
  std::string AndroidBundleId, iOSAppBundleId;       // share
};

struct APIDataClass {
  std::string CrossPromoDataURL;
};

using OnDataArrivedDelegate = kribble::Event;

class FernHollowSdkManager final : public kribble::ComponentOf<FernHollowSdkManager> {
 public:
  static constexpr const char* kTypeName = "FernHollowSdkManager";

  static inline Ref<FernHollowSdkManager> Instance;
  SdkDataClass Settings;
  APIDataClass APIDataSettings;
  bool isCrossPromoOn = false;
  bool isNativeBannerOn = false;
  bool isNativeBannerCollectionOn = false;
  FHCrossPromoAssetRoot crossPromoAssetsRoot;
  bool isCrossPromoDataArrived = false;
  static inline OnDataArrivedDelegate OnDataArrive;

  // Scheme and host of the two store links (settings of this implementation).
  std::string PlayStoreHost;
  std::string AppStoreHost;
  // The store link patterns, "{0}" standing for the package name or store id.
  std::string PlayStoreUrl() const;
  std::string AppStoreUrl() const;

  void Rate();
  void Share();
  void OnClickPrivacyButton();

  Routine IEGetCrossPromoData();
  Routine DownloadVideo();
  Routine DownloadBanners();
  Routine DownloadIcons();

 protected:
  void OnCreate() override;
  void OnStart() override;

 private:
  Routine StartRoutineBody();
};

// Replaces "{0}" in a link pattern with the value, unchanged.
std::string FormatLink(const std::string& pattern, const std::string& value);

}  // namespace FernHollowSdk
