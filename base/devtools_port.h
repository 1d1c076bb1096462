#pragma once
// The file in which a Chromium started with --remote-debugging-port=0 writes the port it
// listens on and its browser endpoint's path, one a line.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace base {

inline constexpr std::string_view DEVTOOLS_PORT_FILE = "DevToolsActivePort";

struct DevToolsEndpoint {
  int port = 0;
  std::string path;  // "/devtools/browser/<id>"
};

// The endpoint of a complete port file; none while the browser is still writing it or when
// there is none. Throws BrowserError for a complete file that names no valid endpoint.
std::optional<DevToolsEndpoint> read_port_file(const std::filesystem::path& file);

}  // namespace base
