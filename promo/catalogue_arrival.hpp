// The handling of a catalogue reply that needs no main thread, as two pure functions for the engine's
// worker: the body decoded by its charset and unescaped; then the text read. Between them the manager
// writes the quoted body, so it is freed before the read takes its memory.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "promo/catalogue_reply.hpp"

namespace FernHollowSdk {

UnescapedCatalogueReply UnescapeArrivedCatalogue(std::vector<uint8_t> body, const std::string& contentType);

CatalogueReply ReadArrivedCatalogue(std::string text);

}  // namespace FernHollowSdk
