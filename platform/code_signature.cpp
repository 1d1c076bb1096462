#include "platform/code_signature.h"

#include "base/json.h"
#include "platform/sim_dir.h"

namespace platform {

std::optional<std::string> own_entitlement(std::string_view key) {
  const base::Json signature = read_sim_object(sim_dir() / "entitlements.json");
  auto it = signature.find(std::string(key));
  if (it == signature.end()) return std::nullopt;
  return base::dump(*it, {.compact = true, .ensure_ascii = false});
}

}  // namespace platform
