#include "platform/system/sim_dir.h"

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

std::vector<base::Json> read_sim_records(const std::filesystem::path& file) {
  std::vector<base::Json> records;
  auto text = base::files::read(file);
  if (!text) return records;
  std::size_t start = 0;
  while (start < text->size()) {
    std::size_t end = text->find('\n', start);
    if (end == std::string::npos) end = text->size();
    auto line = base::try_parse_json(std::string_view(*text).substr(start, end - start));
    start = end + 1;
    if (line && line->is_object()) records.push_back(std::move(*line));
  }
  return records;
}

}  // namespace platform
