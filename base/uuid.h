#pragma once
// Random (version 4) UUIDs in the canonical upper-case text form, as the platform writes them.
#include <string>

namespace base {

std::string uuid_string();  // e.g. "3F2504E0-4F89-41D3-9A0C-0305E82C3301"

}  // namespace base
