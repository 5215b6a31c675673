// CatalogueReply: what the text of a completed catalogue request comes to, with the log lines of each
// outcome, in order, for the manager to write. Pure, so it can run off the main thread; in two halves,
// so that the quoted body is written (and freed) before the read takes its memory.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/log.hpp"
#include "promo/fh_cross_promo_asset.hpp"

namespace FernHollowSdk {

using CatalogueLogLines = std::vector<std::pair<kribble::LogLevel, std::string>>;

struct UnescapedCatalogueReply {
  CatalogueLogLines lines;          // "data " + body; then the unescape error, if any
  std::optional<std::string> text;  // the body unescaped; absent when it cannot be
};

struct CatalogueReply {
  enum class Outcome { Catalogue, Empty, Unreadable };
  Outcome outcome = Outcome::Empty;
  FHCrossPromoAssetRoot catalogue;  // read when outcome is Catalogue
  CatalogueLogLines lines;
};

// "data " + body, then the body unescaped; an unescape error is an error line. The body is consumed.
UnescapedCatalogueReply UnescapeCatalogueReply(std::string body);
// "data " + the unescaped text; an empty text ends there; else "data1 " + the text, and it is read (a
// read error is an error line).
CatalogueReply ReadUnescapedCatalogue(std::string text);

}  // namespace FernHollowSdk
