#pragma once
// Message digests over the bytes given: as lowercase hex, or as the digest's own bytes.
#include <string>
#include <string_view>

namespace base::digest {

std::string sha1_hex(std::string_view data);
std::string sha256_hex(std::string_view data);
std::string sha1(std::string_view data);  // the 20 bytes

}  // namespace base::digest
