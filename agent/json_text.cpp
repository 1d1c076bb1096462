#include "agent/json_text.h"

namespace agent {

std::string string_at(const base::Json& object, std::string_view key) {
  if (!object.is_object()) return {};
  const auto found = object.find(key);
  return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

std::string json_text(const base::Json& value, int indent) {
  base::DumpOptions options;
  options.ensure_ascii = false;
  options.indent = indent;
  return base::dump(value, options);
}

}  // namespace agent
