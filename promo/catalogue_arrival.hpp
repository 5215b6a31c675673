// The handling of a catalogue reply that needs no main thread, as two pure functions for the engine's
// worker: the body decoded by its charset and unescaped; then the text read and the data directory
// listed once for the media cache. Between them the manager writes the quoted body, so it is freed
// before the read takes its memory.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "promo/cache_listing.hpp"
#include "promo/catalogue_reply.hpp"

namespace FernHollowSdk {

UnescapedCatalogueReply UnescapeArrivedCatalogue(std::vector<uint8_t> body, const std::string& contentType);

struct CatalogueArrival {
  CatalogueReply reply;
  std::shared_ptr<CacheListing> listing;  // made only for a read catalogue
};

CatalogueArrival ReadArrivedCatalogue(std::string text, std::string dataDirectory);

}  // namespace FernHollowSdk
