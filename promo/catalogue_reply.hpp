// CatalogueReply: what the text of a completed catalogue request comes to, with the log lines of each
// outcome, in order, for the manager to write. Pure, so it can run off the main thread.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/core/log.hpp"
#include "promo/fh_cross_promo_asset.hpp"

namespace FernHollowSdk {

struct CatalogueReply {
  enum class Outcome { Catalogue, Empty, Unreadable };
  Outcome outcome = Outcome::Empty;
  FHCrossPromoAssetRoot catalogue;  // read when outcome is Catalogue
  std::vector<std::pair<kribble::LogLevel, std::string>> lines;
};

// "data " + body, then the body unescaped; an unescape error ends there (an error line). Then
// "data " + the result; an empty result ends there; else "data1 " + the result, and it is read (a read
// error is an error line). The body is consumed, so no copy of it outlives its use.
CatalogueReply ReadCatalogueReply(std::string body);

// Writes the reply's lines, in order.
void WriteCatalogueReplyLines(kribble::Log& log, CatalogueReply& reply);

}  // namespace FernHollowSdk
