#include "core/set_aside_notice.h"

#include <fmt/format.h>

#include <mutex>
#include <set>

#include "base/files.h"
#include "base/log.h"
#include "base/state_file.h"
#include "core/backend.h"
#include "core/notices.h"
#include "core/settings.h"

namespace core {
namespace {

// A path as the user reads it: under the home folder it begins with "~".
std::string as_read(const std::filesystem::path& p) {
  const std::string home = base::files::home().string();
  const std::string path = p.string();
  if (home.size() > 1 && path.starts_with(home + "/")) return "~" + path.substr(home.size());
  return path;
}

}  // namespace

std::string set_aside_notice(const std::filesystem::path& file, const std::filesystem::path& kept, bool hebrew) {
  const std::string name = file.filename().string();
  return hebrew ? fmt::format("אי אפשר היה לקרוא את {}: Orvessa ממשיך בלעדיו, ושומר אותו בשם {}.", name, as_read(kept))
                : fmt::format("{} could not be read: Orvessa goes on without it, and keeps it as {}.", name,
                              as_read(kept));
}

void tell_files_set_aside() {
  base::on_set_aside([](const std::filesystem::path& file, const std::filesystem::path& kept) {
    static std::mutex mu;
    static std::set<std::filesystem::path> told;
    {
      std::lock_guard lock(mu);
      if (!told.insert(file).second) return;
    }
    // Told from inside a read that must not fail for it.
    try {
      backend().notices().notify("Orvessa", set_aside_notice(file, kept, setting_text("language") == "he"));
    } catch (const std::exception& e) {
      base::log::failed("Telling of " + file.string() + " failed", e);
    }
  });
}

}  // namespace core
