// CatalogueReply: what the text of a completed catalogue request comes to, with the log lines of each
// outcome written on the way.
#pragma once

#include <string>

#include "engine/core/log.hpp"
#include "promo/fh_cross_promo_asset.hpp"

namespace FernHollowSdk {

struct CatalogueReply {
  enum class Outcome { Catalogue, Empty, Unreadable };
  Outcome outcome = Outcome::Empty;
  FHCrossPromoAssetRoot catalogue;  // read when outcome is Catalogue
};

// Logs "data " + body, unescapes it, logs "data " + the result; an empty result ends there; else logs
// "data1 " + the result and reads it. An unescape or read error is logged and gives Unreadable.
CatalogueReply ReadCatalogueReply(kribble::Log& log, const std::string& body);

}  // namespace FernHollowSdk
