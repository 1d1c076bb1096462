#pragma once
// Ports of servers on the local machine that the Mac's own programs listen on (the local model
// server's 1976, for one). The simulated Mac may move each to another port through a table,
// sim_dir()/ports.json, from the macOS port to the one used instead:
//   {"1976": 52011}
// A port the table does not name stays as it is.

namespace platform {

int local_port(int macos_port);

}  // namespace platform
