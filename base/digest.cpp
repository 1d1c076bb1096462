#include "base/digest.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace base::digest {
namespace {

std::string hex_digest(const EVP_MD* md, std::string_view data) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  if (EVP_Digest(data.data(), data.size(), out, &n, md, nullptr) != 1) {
    throw std::runtime_error("digest failed");
  }
  static const char* const digits = "0123456789abcdef";
  std::string hex;
  hex.reserve(n * 2);
  for (unsigned int i = 0; i < n; ++i) {
    hex += digits[out[i] >> 4];
    hex += digits[out[i] & 0xf];
  }
  return hex;
}

}  // namespace

std::string sha1_hex(std::string_view data) { return hex_digest(EVP_sha1(), data); }

std::string sha256_hex(std::string_view data) { return hex_digest(EVP_sha256(), data); }

}  // namespace base::digest
