#pragma once
// Random (version 4) UUIDs.
#include <string>

namespace base {

std::string uuid_string();  // the canonical upper-case text form, as the platform writes it:
                            // e.g. "3F2504E0-4F89-41D3-9A0C-0305E82C3301"
std::string uuid_hex();     // 32 lowercase hex digits, no dashes: e.g. "3f2504e04f8941d39a0c..."

}  // namespace base
