#include "platform/code_signature.h"

#include "base/files.h"
#include "base/json.h"
#include "platform/sim_dir.h"

namespace platform {

std::optional<std::string> own_entitlement(std::string_view key) {
  auto text = base::files::read(sim_dir() / "entitlements.json");
  if (!text) return std::nullopt;
  auto signature = base::try_parse_json(*text);
  if (!signature || !signature->is_object()) return std::nullopt;
  auto it = signature->find(std::string(key));
  if (it == signature->end()) return std::nullopt;
  return base::dump(*it, {.compact = true, .ensure_ascii = false});
}

}  // namespace platform
