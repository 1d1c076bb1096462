#include "platform/system/user_defaults.h"

#include "base/files.h"
#include "platform/system/sim_dir.h"

namespace platform {
namespace {

std::filesystem::path folder() { return sim_dir() / "defaults"; }

}  // namespace

UserDefaults::UserDefaults(std::string domain) : domain_(std::move(domain)) {}

std::optional<std::string> UserDefaults::string(std::string_view key) const {
  const base::Json values = read_sim_object(folder() / (domain_ + ".json"));
  auto it = values.find(std::string(key));
  if (it == values.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

void UserDefaults::set(std::string_view key, const base::Json& value) {
  base::files::make_private_dir(folder());
  base::files::FileLock lock(folder() / (domain_ + ".json.lock"));
  const auto file = folder() / (domain_ + ".json");
  base::Json values = read_sim_object(file);
  if (value.is_null()) {
    values.erase(std::string(key));
  } else {
    values[std::string(key)] = value;
  }
  base::files::write_atomic(file, base::dump(values, {.indent = 2, .ensure_ascii = false}));
}

}  // namespace platform
