#include "platform/code_signature.h"

namespace platform {

std::optional<std::string> own_entitlement(std::string_view) { return std::nullopt; }

}  // namespace platform
