/*
 * Computes SHA-256 through one libcrypto context that each object owns: the constructor allocates
 * and starts it, Update feeds it, and FinishHex ends it and spells the digest in hex. After
 * FinishHex, Reset must come before the next Update.
 */
#include "engine/storage/sha256.hpp"

#include <openssl/evp.h>

#include <cassert>

namespace kribble {

Sha256::Sha256() : context_(EVP_MD_CTX_new()) {
  assert(context_ && "EVP_MD_CTX_new failed: libcrypto is unusable");
  Reset();
}

Sha256::~Sha256() { EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(context_)); }

void Sha256::Reset() {
  [[maybe_unused]] const int ok = EVP_DigestInit_ex(static_cast<EVP_MD_CTX*>(context_), EVP_sha256(), nullptr);
  assert(ok == 1 && "EVP_DigestInit_ex failed for SHA-256");
}

void Sha256::Update(std::span<const uint8_t> bytes) {
  if (bytes.empty()) return;
  EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(context_), bytes.data(), bytes.size());
}

std::string Sha256::FinishHex() {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_DigestFinal_ex(static_cast<EVP_MD_CTX*>(context_), digest, &length);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(2 * length);
  for (unsigned int i = 0; i < length; ++i) {
    // High half first, with leading zeros kept: the byte 0x3a gives "3a" and 0x05 gives "05".
    hex += kHex[digest[i] >> 4];
    hex += kHex[digest[i] & 0xF];
  }
  return hex;
}

std::string Sha256Hex(std::span<const uint8_t> bytes) {
  Sha256 sha;
  sha.Update(bytes);
  return sha.FinishHex();
}

}  // namespace kribble
