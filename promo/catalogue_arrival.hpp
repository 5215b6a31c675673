// ReadArrivedCatalogue: the whole of a catalogue reply's handling that needs no main thread (the
// body decoded by its charset, unescaped and read, and the data directory listed once for the media
// cache), as one pure function for the engine's worker.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "promo/cache_listing.hpp"
#include "promo/catalogue_reply.hpp"

namespace FernHollowSdk {

struct CatalogueArrival {
  CatalogueReply reply;
  std::shared_ptr<CacheListing> listing;  // made only for a read catalogue
};

CatalogueArrival ReadArrivedCatalogue(std::vector<uint8_t> body, std::string contentType, std::string dataDirectory);

}  // namespace FernHollowSdk
