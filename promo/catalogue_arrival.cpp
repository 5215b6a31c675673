#include "promo/catalogue_arrival.hpp"

#include "engine/web/text_decoding.hpp"

namespace FernHollowSdk {

CatalogueArrival ReadArrivedCatalogue(std::vector<uint8_t> body, std::string contentType, std::string dataDirectory) {
  std::string text = kribble::DecodeToUtf8(body, kribble::CharsetOfContentType(contentType));
  body = std::vector<uint8_t>();
  CatalogueArrival arrival;
  arrival.reply = ReadCatalogueReply(std::move(text));
  if (arrival.reply.outcome == CatalogueReply::Outcome::Catalogue) {
    arrival.listing = std::make_shared<CacheListing>(std::move(dataDirectory));
  }
  return arrival;
}

}  // namespace FernHollowSdk
