#include "platform/sim_dir.h"

#include <cstdlib>

#include "base/files.h"

namespace platform {

std::filesystem::path sim_dir() {
  const char* dir = std::getenv("KELBRIN_SIM_DIR");
  if (dir != nullptr && *dir != '\0') return dir;
  return base::files::home() / ".kelbrin_sim";
}

base::Json read_sim_object(const std::filesystem::path& file) {
  auto text = base::files::read(file);
  if (!text) return base::Json::object();
  auto json = base::try_parse_json(*text);
  return json && json->is_object() ? *json : base::Json::object();
}

}  // namespace platform
