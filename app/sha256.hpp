// SHA-256 of a byte string, for checking downloaded files against their published digest.
#pragma once

#include <cstdint>
#include <span>
#include <string>

// The digest as 64 lower-case hex digits.
std::string Sha256Hex(std::span<const uint8_t> bytes);
