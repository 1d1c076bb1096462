#include "platform/local_ports.h"

#include <string>

#include "base/files.h"
#include "base/json.h"
#include "platform/sim_dir.h"

namespace platform {

int local_port(int macos_port) {
  auto text = base::files::read(sim_dir() / "ports.json");
  if (!text) return macos_port;
  auto table = base::try_parse_json(*text);
  if (!table || !table->is_object()) return macos_port;
  auto it = table->find(std::to_string(macos_port));
  if (it == table->end() || !it->is_number_integer()) return macos_port;
  int port = it->get<int>();
  return port > 0 && port <= 65535 ? port : macos_port;
}

}  // namespace platform
