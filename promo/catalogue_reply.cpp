#include "promo/catalogue_reply.hpp"

#include "promo/catalogue_reader.hpp"
#include "promo/unescape.hpp"

namespace FernHollowSdk {

CatalogueReply ReadCatalogueReply(kribble::Log& log, const std::string& body) {
  CatalogueReply reply;
  log.Info("data " + body);
  auto unescaped = Unescape(body);
  if (!unescaped) {
    log.Error(unescaped.error());
    reply.outcome = CatalogueReply::Outcome::Unreadable;
    return reply;
  }
  log.Info("data " + *unescaped);
  if (unescaped->empty()) {
    reply.outcome = CatalogueReply::Outcome::Empty;
    return reply;
  }
  log.Info("data1 " + *unescaped);
  auto catalogue = ReadCatalogue(*unescaped);
  if (!catalogue) {
    log.Error(catalogue.error());
    reply.outcome = CatalogueReply::Outcome::Unreadable;
    return reply;
  }
  reply.outcome = CatalogueReply::Outcome::Catalogue;
  reply.catalogue = std::move(*catalogue);
  return reply;
}

}  // namespace FernHollowSdk
