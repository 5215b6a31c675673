#include "promo/catalogue_arrival.hpp"

#include <malloc.h>

#include "engine/web/text_decoding.hpp"

namespace FernHollowSdk {

UnescapedCatalogueReply UnescapeArrivedCatalogue(std::vector<uint8_t> body, const std::string& contentType) {
  std::string text = kribble::DecodeToUtf8(body, kribble::CharsetOfContentType(contentType));
  body = std::vector<uint8_t>();
  return UnescapeCatalogueReply(std::move(text));
}

CatalogueArrival ReadArrivedCatalogue(std::string text, std::string dataDirectory) {
  CatalogueArrival arrival;
  arrival.reply = ReadUnescapedCatalogue(std::move(text));
  // The read's tree was many small blocks, now free: hand their pages back rather than keep them.
  ::malloc_trim(0);
  if (arrival.reply.outcome == CatalogueReply::Outcome::Catalogue) {
    arrival.listing = std::make_shared<CacheListing>(std::move(dataDirectory));
  }
  return arrival;
}

}  // namespace FernHollowSdk
