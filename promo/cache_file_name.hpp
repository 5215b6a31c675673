// The cache naming rule of promotion media: <data directory>/<appname><name field><extension>.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "promo/fh_cross_promo_asset.hpp"

namespace FernHollowSdk {

enum class MediaKind { Video, Banner, Icon };

// appname + the kind's name field + ".mp4" or ".jpg"; absent values are empty parts.
std::string CacheFileName(const FHCrossPromoAsset& entry, MediaKind kind);
// The data directory, "/", then the file name.
std::string CachePath(const std::string& dataDirectory, const FHCrossPromoAsset& entry, MediaKind kind);
// The address the medium is downloaded from; empty when the entry has none.
const std::string& MediaAddress(const FHCrossPromoAsset& entry, MediaKind kind);

// Names come from the service: one that could reach outside the data directory is refused. Returns
// the reason, or nothing when the name is safe.
std::optional<std::string> CacheFileNameProblem(std::string_view fileName);

}  // namespace FernHollowSdk
