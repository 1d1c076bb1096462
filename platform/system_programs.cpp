#include "platform/system_programs.h"

#include "base/json.h"
#include "platform/sim_dir.h"

namespace platform {

std::string program_path(std::string_view macos_path) {
  // Read at each look-up: programs are started rarely and a test may change the table.
  const base::Json table = read_sim_object(sim_dir() / "programs.json");
  auto it = table.find(std::string(macos_path));
  if (it == table.end() || !it->is_string()) return std::string(macos_path);
  return it->get<std::string>();
}

}  // namespace platform
