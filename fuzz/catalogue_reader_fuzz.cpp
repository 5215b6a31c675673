// Fuzz target: reading a catalogue reply (after the unescape, as the manager does) must never crash,
// and every read catalogue has entries whose cache flags are all clear.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "promo/catalogue_reader.hpp"
#include "promo/unescape.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto catalogue = FernHollowSdk::ReadCatalogue(text);
  if (catalogue) {
    for (const auto& entry : catalogue->data) {
      if (!entry || entry->isVideoDownloaded || entry->isBannerDownloaded || entry->isIconDownloaded) std::abort();
    }
  } else if (catalogue.error().empty()) {
    std::abort();
  }
  if (auto unescaped = FernHollowSdk::Unescape(text)) (void)FernHollowSdk::ReadCatalogue(*unescaped);
  return 0;
}
