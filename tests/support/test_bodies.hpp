// Bodies for download tests: a patterned text whose bytes differ along its length (so a part in the
// wrong place shows), and its SHA-256 as content publishes it.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "engine/storage/sha256.hpp"

namespace kribble::testing {

inline std::string PatternText(size_t size, char seed) {
  std::string text(size, '\0');
  for (size_t i = 0; i < size; ++i) text[i] = static_cast<char>(seed + (i * 7 + i / 251) % 61);
  return text;
}

inline std::string Sha256Of(const std::string& text) {
  return Sha256Hex(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

}  // namespace kribble::testing
