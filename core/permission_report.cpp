#include "core/permission_report.h"

#include <algorithm>
#include <mutex>

#include "base/clock.h"
#include "base/text.h"
#include "base/url.h"
#include "core/application.h"
#include "core/backend.h"

namespace core {
namespace {

struct Granted {
  double time = 0;
  TextMap states;
};

std::mutex& granted_mu() {
  static std::mutex mu;
  return mu;
}

Granted& _GRANTED() {
  static Granted cache;
  return cache;
}

bool required(std::string_view name) {
  return std::find(REQUIRED.begin(), REQUIRED.end(), name) != REQUIRED.end();
}

std::string_view use_of(std::string_view name) {
  for (const auto& u : PERMISSION_USES)
    if (u.permission == name) return u.use;
  return SOME_TOOLS;
}

bool starts_with(std::string_view s, std::string_view prefix) { return s.rfind(prefix, 0) == 0; }

}  // namespace

bool granted(std::string_view name) {
  double now = base::clock().time();
  bool stale;
  {
    std::lock_guard lock(granted_mu());
    stale = now - _GRANTED().time > GRANTED_FOR;
  }
  if (stale) {
    TextMap states = backend().application().permissions();
    std::lock_guard lock(granted_mu());
    _GRANTED() = {now, std::move(states)};
  }
  std::lock_guard lock(granted_mu());
  auto it = _GRANTED().states.find(std::string(name));
  return it != _GRANTED().states.end() && it->second == "allowed";
}

void forget_granted() {
  std::lock_guard lock(granted_mu());
  _GRANTED().time = 0;
}

// The link's safe set ("/" kept) is the link's own, not a URL query's.
std::string permission_quote(std::string_view text) {
  return base::url::percent_encoded(text, "_.-~/");
}

std::vector<std::string> permission_lines() {
  TextMap states = backend().application().permissions();
  std::vector<std::pair<std::string, std::string>> sorted(states.begin(), states.end());
  std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
    return base::text::lower(a.first) < base::text::lower(b.first);
  });
  std::vector<std::string> lines;
  for (const auto& [name, state] : sorted) {
    std::string mark = state == "allowed" ? "\u2705" : required(name) ? "\u274C" : "\u2B1C";
    bool plain = (name == "Browser history" && starts_with(state, "blocked")) ||
                 (name == "Apple Intelligence" && state.find("unavailable") != std::string::npos);
    std::string box = plain ? mark
                            : "[" + mark + "](kelbrin-permission:" + permission_quote(name) + "?" +
                                  permission_quote(state) + ")";
    std::string line = box + " **" + name + "**";
    if (!required(name)) line += ": " + std::string(use_of(name));
    if (state != "allowed" && state != "not asked" && state != "denied" &&
        !starts_with(state, "off"))
      line += " (" + state + ")";
    lines.push_back(line + "\n");
  }
  lines.emplace_back(PERMISSIONS_HINT);
  return lines;
}

}  // namespace core
