// Fuzz target: the reply unescape must never crash, and what it returns must be valid UTF-8 whenever
// the input was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include <utf8proc.h>

#include "promo/unescape.hpp"

namespace {
bool IsValidUtf8(std::string_view s) {
  const auto* p = reinterpret_cast<const utf8proc_uint8_t*>(s.data());
  auto left = static_cast<utf8proc_ssize_t>(s.size());
  while (left > 0) {
    utf8proc_int32_t cp;
    utf8proc_ssize_t n = utf8proc_iterate(p, left, &cp);
    if (n <= 0) return false;
    p += n;
    left -= n;
  }
  return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto result = FernHollowSdk::Unescape(text);
  if (result) {
    if (IsValidUtf8(text) && !IsValidUtf8(*result)) std::abort();
    if (text.find('\\') == std::string_view::npos && *result != text) std::abort();
  } else if (result.error().empty()) {
    std::abort();
  }
  return 0;
}
