#include "mac/device_state.h"

#include <algorithm>

#include "base/file_times.h"
#include "base/files.h"
#include "base/regex.h"
#include "platform/desktop/quartz_events.h"
#include "platform/system/system_programs.h"

namespace mac {
namespace {

namespace fs = std::filesystem;

bool still_downloading(const std::string& name) {
  for (const char* partial : {".crdownload", ".download", ".part"})
    if (name.ends_with(partial)) return true;
  return false;
}

}  // namespace

fs::path DOWNLOADS() { return base::files::home() / "Downloads"; }

bool user_active() { return platform::quartz::seconds_since_last_input() < IDLE_AFTER; }

std::optional<int> battery() {
  static const base::Regex charge(R"re(\t(\d+)%)re");
  const base::ProcessResult ran = platform::run_program("/usr/bin/pmset", {"-g", "batt"});
  auto found = charge.search(ran.out);
  if (!found) return std::nullopt;
  try {
    return std::stoi(found->group(1));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::vector<std::string> downloaded_since(double since) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(DOWNLOADS(), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.starts_with(".") || still_downloading(name)) continue;
    std::error_code kind;
    if (!it->is_regular_file(kind)) continue;
    auto created = base::files::creation_time(it->path());
    if (created && *created > since) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace mac
