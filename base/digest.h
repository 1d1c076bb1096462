#pragma once
// Message digests as lowercase hex, over the bytes given.
#include <string>
#include <string_view>

namespace base::digest {

std::string sha1_hex(std::string_view data);
std::string sha256_hex(std::string_view data);

}  // namespace base::digest
