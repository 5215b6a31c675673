#include "promo/catalogue_reply.hpp"

#include "promo/catalogue_reader.hpp"
#include "promo/unescape.hpp"

namespace FernHollowSdk {

using kribble::LogLevel;

UnescapedCatalogueReply UnescapeCatalogueReply(std::string body) {
  UnescapedCatalogueReply reply;
  auto unescaped = Unescape(body);
  // The body itself becomes its line: no second copy of it is made.
  body.insert(0, "data ");
  reply.lines.emplace_back(LogLevel::Info, std::move(body));
  if (!unescaped) {
    reply.lines.emplace_back(LogLevel::Error, unescaped.error());
    return reply;
  }
  reply.text = std::move(*unescaped);
  return reply;
}

CatalogueReply ReadUnescapedCatalogue(std::string text) {
  CatalogueReply reply;
  if (text.empty()) {
    reply.lines.emplace_back(LogLevel::Info, "data ");
    reply.outcome = CatalogueReply::Outcome::Empty;
    return reply;
  }
  // The lines that quote the text are made after the read, so they do not add to its peak.
  auto catalogue = ReadCatalogue(text);
  std::string line;
  line.reserve(text.size() + 5);
  line += "data ";
  line += text;
  reply.lines.emplace_back(LogLevel::Info, std::move(line));
  text.insert(0, "data1 ");
  reply.lines.emplace_back(LogLevel::Info, std::move(text));
  if (!catalogue) {
    reply.lines.emplace_back(LogLevel::Error, catalogue.error());
    reply.outcome = CatalogueReply::Outcome::Unreadable;
    return reply;
  }
  reply.outcome = CatalogueReply::Outcome::Catalogue;
  reply.catalogue = std::move(*catalogue);
  return reply;
}

}  // namespace FernHollowSdk
