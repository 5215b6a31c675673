// The promotion catalogue: the reply's root record and its entries, with the three local cache flags.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace FernHollowSdk {

struct FHCrossPromoAsset {
  // Reply fields, in declaration order; absent when the reply did not carry them.
  std::optional<std::string> id, cat_id, appname, appstoreid, appiconname, appiconurl, appbannername, appbannerurl,
      appdownloads, appbannervideourl, appvideoname, appvideourl, appvideotype, appdescription, appstoreindex,
      device_type, created_at, is_active, cat_name;
  // Set only by the media cache.
  bool isVideoDownloaded = false;
  bool isBannerDownloaded = false;
  bool isIconDownloaded = false;
};

struct FHCrossPromoAssetRoot {
  bool status = false;
  std::optional<std::string> message;
  // Entries are shared so that views can keep a reference to the very entry the cache flags.
  std::vector<std::shared_ptr<FHCrossPromoAsset>> data;
};

}  // namespace FernHollowSdk
