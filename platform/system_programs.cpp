#include "platform/system_programs.h"

#include "base/files.h"
#include "base/json.h"
#include "platform/sim_dir.h"

namespace platform {

std::string program_path(std::string_view macos_path) {
  // Read at each look-up: programs are started rarely and a test may change the table.
  auto text = base::files::read(sim_dir() / "programs.json");
  if (!text) return std::string(macos_path);
  auto table = base::try_parse_json(*text);
  if (!table || !table->is_object()) return std::string(macos_path);
  auto it = table->find(std::string(macos_path));
  if (it == table->end() || !it->is_string()) return std::string(macos_path);
  return it->get<std::string>();
}

}  // namespace platform
