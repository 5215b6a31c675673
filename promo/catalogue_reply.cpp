#include "promo/catalogue_reply.hpp"

#include "promo/catalogue_reader.hpp"
#include "promo/unescape.hpp"

namespace FernHollowSdk {

namespace {

std::string Prefixed(std::string_view prefix, const std::string& text) {
  std::string line;
  line.reserve(prefix.size() + text.size());
  line += prefix;
  line += text;
  return line;
}

}  // namespace

CatalogueReply ReadCatalogueReply(std::string body) {
  using kribble::LogLevel;
  CatalogueReply reply;
  reply.lines.emplace_back(LogLevel::Info, Prefixed("data ", body));
  auto unescaped = Unescape(body);
  body = std::string();
  if (!unescaped) {
    reply.lines.emplace_back(LogLevel::Error, unescaped.error());
    reply.outcome = CatalogueReply::Outcome::Unreadable;
    return reply;
  }
  std::string text = std::move(*unescaped);
  if (text.empty()) {
    reply.lines.emplace_back(LogLevel::Info, "data ");
    reply.outcome = CatalogueReply::Outcome::Empty;
    return reply;
  }
  // The lines that quote the text are made after the read, so they do not add to its peak.
  auto catalogue = ReadCatalogue(text);
  reply.lines.emplace_back(LogLevel::Info, Prefixed("data ", text));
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

void WriteCatalogueReplyLines(kribble::Log& log, CatalogueReply& reply) {
  for (auto& [level, text] : reply.lines) log.Write(level, std::move(text));
  reply.lines.clear();
}

}  // namespace FernHollowSdk
