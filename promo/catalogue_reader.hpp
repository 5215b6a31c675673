// ReadCatalogue: maps the unescaped catalogue reply (JSON) onto FHCrossPromoAssetRoot.
#pragma once

#include <string_view>

#include "engine/core/result.hpp"
#include "promo/fh_cross_promo_asset.hpp"

namespace FernHollowSdk {

// Nesting deeper than this is refused instead of being followed.
constexpr int kCatalogueDepthLimit = 64;

// Keys match exactly, else ignoring letter case; unknown keys are ignored; numbers and booleans given
// for text fields are kept as written; whitespace only or null gives an empty catalogue. Malformed
// JSON, text after the root value, a value of the wrong type, too deep nesting or a `status` that is
// not a boolean, a number or "true"/"false" make the reply unreadable.
kribble::Result<FHCrossPromoAssetRoot> ReadCatalogue(std::string_view json);

}  // namespace FernHollowSdk
