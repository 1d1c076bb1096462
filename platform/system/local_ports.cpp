#include "platform/system/local_ports.h"

#include <string>

#include "base/json.h"
#include "platform/system/sim_dir.h"

namespace platform {

int local_port(int macos_port) {
  const base::Json table = read_sim_object(sim_dir() / "ports.json");
  auto it = table.find(std::to_string(macos_port));
  if (it == table.end() || !it->is_number_integer()) return macos_port;
  int port = it->get<int>();
  return port > 0 && port <= 65535 ? port : macos_port;
}

}  // namespace platform
