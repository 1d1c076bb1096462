#include "base/state_file.h"

#include <cerrno>
#include <system_error>

#include "base/files.h"
#include "base/log.h"
#include "base/text.h"

namespace base {

std::optional<Json> read_json_state(const std::filesystem::path& p, Json::value_t kind) {
  std::optional<std::string> text = files::read(p);
  // Only a file can be set aside; anything else in its place makes the next write fail.
  std::error_code ec;
  if (!text && !std::filesystem::is_regular_file(p, ec)) return std::nullopt;
  if (text && text::strip(*text).empty()) return std::nullopt;
  if (text) {
    auto parsed = try_parse_json(text::valid_utf8(*text));
    if (parsed && parsed->type() == kind) return parsed;
  }
  try {
    std::filesystem::path kept = files::set_aside(p, "unreadable");
    log::line(p.string() + " could not be read; it is kept as " + kept.string() +
              " and the defaults are used");
  } catch (const std::system_error& e) {
    // Another thread set it aside first: nothing is left to keep.
    if (e.code().value() != ENOENT) log::failed("Setting aside " + p.string(), e);
  }
  return std::nullopt;
}

}  // namespace base
