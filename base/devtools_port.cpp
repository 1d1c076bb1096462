#include "base/devtools_port.h"

#include <charconv>

#include "base/devtools.h"
#include "base/files.h"

namespace base {

std::optional<DevToolsEndpoint> read_port_file(const std::filesystem::path& file) {
  auto text = files::read(file);
  if (!text) return std::nullopt;
  auto first_end = text->find('\n');
  if (first_end == std::string::npos) return std::nullopt;
  std::string port_text = text->substr(0, first_end);
  std::string path = text->substr(first_end + 1);
  if (path.empty()) return std::nullopt;
  if (auto end = path.find('\n'); end != std::string::npos) path.resize(end);
  if (!port_text.empty() && port_text.back() == '\r') port_text.pop_back();
  if (!path.empty() && path.back() == '\r') path.pop_back();
  long long port = 0;
  auto [end, error] = std::from_chars(port_text.data(), port_text.data() + port_text.size(), port);
  if (error != std::errc() || end != port_text.data() + port_text.size() || port_text.empty())
    return std::nullopt;
  if (port <= 0 || port >= 65536 || !path.starts_with("/devtools/browser/"))
    throw BrowserError("Chrome wrote an invalid debugging endpoint.");
  return DevToolsEndpoint{static_cast<int>(port), path};
}

}  // namespace base
