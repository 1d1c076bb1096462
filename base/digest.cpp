#include "base/digest.h"

#include <openssl/evp.h>

#include <stdexcept>

#include "base/hex.h"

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

}  // namespace

std::string sha1_hex(std::string_view data) { return base::hex(digest_bytes(EVP_sha1(), data)); }

std::string sha256_hex(std::string_view data) {
  return base::hex(digest_bytes(EVP_sha256(), data));
}

std::string sha1(std::string_view data) { return digest_bytes(EVP_sha1(), data); }

}  // namespace base::digest
