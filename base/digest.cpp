#include "base/digest.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace base::digest {
namespace {

std::string digest_bytes(const EVP_MD* md, std::string_view data) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  if (EVP_Digest(data.data(), data.size(), out, &n, md, nullptr) != 1) {
    throw std::runtime_error("digest failed");
  }
  return std::string(reinterpret_cast<const char*>(out), n);
}

std::string hex_digest(const EVP_MD* md, std::string_view data) {
  static const char* const digits = "0123456789abcdef";
  std::string hex;
  for (unsigned char byte : digest_bytes(md, data)) {
    hex += digits[byte >> 4];
    hex += digits[byte & 0xf];
  }
  return hex;
}

}  // namespace

std::string sha1_hex(std::string_view data) { return hex_digest(EVP_sha1(), data); }

std::string sha256_hex(std::string_view data) { return hex_digest(EVP_sha256(), data); }

std::string sha1(std::string_view data) { return digest_bytes(EVP_sha1(), data); }

}  // namespace base::digest
