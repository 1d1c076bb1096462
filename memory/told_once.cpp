#include "memory/told_once.h"

#include <mutex>
#include <string>

#include "base/clock.h"
#include "base/files.h"
#include "base/json.h"
#include "base/text.h"
#include "core/settings.h"

namespace memory {
namespace {

std::filesystem::path store_path() { return base::files::home() / ".kelbrin_nudges.json"; }

}  // namespace

base::Json _load_nudges() {
  base::Json kept = base::Json::object();
  auto text = base::files::read(store_path());
  auto store = text ? base::try_parse_json(base::text::valid_utf8(*text)) : std::nullopt;
  if (!store || !store->is_object()) return kept;
  const double oldest = base::clock().time() - TOLD_KEEP_SECONDS;
  for (const auto& [key, when] : store->items())
    if (std::string_view(key).starts_with("tip:") || (when.is_number() && when.get<double>() >= oldest))
      kept[key] = when;
  return kept;
}

bool nudge_on(std::string_view kind) {
  const auto settings = core::settings();
  if (!core::setting_on(*settings, "nudges")) return false;
  auto kinds = settings->find("nudge_kinds");
  if (kinds == settings->end() || !kinds->is_object()) return true;
  auto flag = kinds->find(std::string(kind));
  return flag == kinds->end() || !(flag->is_boolean() && !flag->get<bool>());
}

bool nudge_once(std::string_view key) {
  // Threads of this process ask together (the tips, the nudge loop); the rename keeps every
  // read whole for the rest.
  static std::mutex mu;
  std::lock_guard lock(mu);
  base::Json store = _load_nudges();
  if (store.contains(std::string(key))) return false;
  store[std::string(key)] = base::clock().time();
  base::files::write_atomic(store_path(), base::dump(store), 0600);
  return true;
}

}  // namespace memory
