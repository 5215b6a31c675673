// Sha256: SHA-256 by libcrypto's EVP interface, fed piece by piece, for checking downloaded files
// against their published digest as they arrive.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace kribble {

class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  void Update(std::span<const uint8_t> bytes);
  // Starts over, as if nothing had been fed.
  void Reset();
  // The digest of everything fed since the last reset, as 64 lower-case hex digits; ends the feed
  // (Reset before feeding again).
  std::string FinishHex();

 private:
  void* context_;  // an EVP_MD_CTX, kept opaque so that OpenSSL's headers stay here
};

// The digest of a byte string as 64 lower-case hex digits.
std::string Sha256Hex(std::span<const uint8_t> bytes);

}  // namespace kribble
