#include "core/app_info.h"

#include <sys/utsname.h>

#include <cctype>
#include <stdexcept>
#include <vector>

#include "base/clock.h"
#include "base/files.h"
#include "base/text.h"

namespace core {
namespace {

std::vector<long> version_parts(std::string_view version) {
  std::vector<long> parts;
  for (const std::string& part : base::text::split(version, ".")) {
    std::string s = base::text::strip(part);
    std::size_t digits = 0;
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) digits = 1;
    bool whole = s.size() > digits;
    for (std::size_t i = digits; i < s.size(); ++i)
      if (!std::isdigit(static_cast<unsigned char>(s[i]))) whole = false;
    if (!whole) throw std::invalid_argument("invalid version part: '" + part + "'");
    parts.push_back(std::stol(s));
  }
  return parts;
}

}  // namespace

std::filesystem::path LOG() { return base::files::home() / "Library" / "Logs" / "Kelbrin.log"; }

std::filesystem::path FILES_DIR() { return base::files::home() / "Kelbrin Files"; }

std::filesystem::path own_executable() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : exe;
}

std::filesystem::path VIMBRY() {
  return own_executable().parent_path() / "vimbry.app" / "Contents" / "MacOS" / "vimbry";
}

bool newer(std::string_view version, std::string_view than) {
  return version_parts(than) < version_parts(version);
}

std::string banner(double now, const std::optional<std::string>& product_version) {
  utsname u{};
  uname(&u);
  std::string system = product_version && !product_version->empty()
                           ? *product_version
                           : std::string(u.sysname) + "-" + u.release + "-" + u.machine;
  return "=== " + base::format_local(now, "%Y-%m-%d %H:%M:%S") + " Orvessa " +
         std::string(VERSION) + " on " + system + " " + u.machine + " ===";
}

bool in_bundle(const std::filesystem::path& executable) {
  return executable.string().find(".app/Contents/MacOS/") != std::string::npos;
}

}  // namespace core
