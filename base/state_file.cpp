#include "base/state_file.h"

#include <cerrno>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

#include "base/files.h"
#include "base/log.h"
#include "base/text.h"

namespace base {
namespace {

using SetAsideFile = std::pair<std::filesystem::path, std::filesystem::path>;

struct SetAsideListeners {
  std::mutex mu;
  SetAsideListener listener;
  std::vector<SetAsideFile> untold;  // set aside while nobody listened
};
SetAsideListeners& set_aside_listeners() {
  static auto* listeners = new SetAsideListeners;
  return *listeners;
}

void tell_set_aside(const std::filesystem::path& file, const std::filesystem::path& kept) {
  SetAsideListener listener;
  {
    SetAsideListeners& l = set_aside_listeners();
    std::lock_guard lock(l.mu);
    if (!l.listener) {
      l.untold.emplace_back(file, kept);
      return;
    }
    listener = l.listener;
  }
  listener(file, kept);
}

}  // namespace

std::optional<Json> read_json_state(const std::filesystem::path& p, Json::value_t kind, StateUse use) {
  std::optional<std::string> text;
  try {
    text = files::read_existing(p);
  } catch (const std::system_error& e) {
    if (use == StateUse::rewrite) throw;
    log::failed("Reading " + p.string() + " failed", e);
    return std::nullopt;
  }
  if (!text || text::strip(*text).empty()) return std::nullopt;
  auto parsed = try_parse_json(text::valid_utf8(*text));
  if (parsed && parsed->type() == kind) return parsed;
  try {
    std::filesystem::path kept = files::set_aside(p, "unreadable");
    log::line(p.string() + " could not be read; it is kept as " + kept.string() +
              " and the defaults are used");
    tell_set_aside(p, kept);
  } catch (const std::system_error& e) {
    // Another thread set it aside first: nothing is left to keep.
    if (e.code().value() != ENOENT) log::failed("Setting aside " + p.string(), e);
  }
  return std::nullopt;
}

void on_set_aside(SetAsideListener listener) {
  std::vector<SetAsideFile> untold;
  {
    SetAsideListeners& l = set_aside_listeners();
    std::lock_guard lock(l.mu);
    l.listener = listener;
    untold.swap(l.untold);
  }
  if (!listener) return;
  for (const auto& [file, kept] : untold) listener(file, kept);
}

}  // namespace base
