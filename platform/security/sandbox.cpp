#include "platform/security/sandbox.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <set>

#include "platform/system/sim_dir.h"
#include "platform/system/system_programs.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// One parenthesised form of the profile: its words and strings, and the forms inside it.
struct Form {
  std::vector<std::string> words;  // the head and operation, e.g. "deny", "file-write*"
  std::vector<Form> inner;         // filters such as (subpath "/x")
  std::vector<std::string> strings;
};

class ProfileReader {
 public:
  explicit ProfileReader(std::string_view text) : s_(text) {}

  std::vector<Form> forms() {
    std::vector<Form> out;
    for (skip(); i_ < s_.size(); skip()) {
      if (s_[i_] != '(') fail("expected '('");
      out.push_back(form());
    }
    return out;
  }

 private:
  [[noreturn]] void fail(const std::string& what) const {
    throw SandboxError("profile: " + what + " at character " + std::to_string(i_ + 1));
  }
  void skip() {
    while (i_ < s_.size()) {
      if (std::isspace(static_cast<unsigned char>(s_[i_]))) {
        ++i_;
      } else if (s_[i_] == ';') {
        while (i_ < s_.size() && s_[i_] != '\n') ++i_;
      } else {
        break;
      }
    }
  }
  Form form() {
    ++i_;  // '('
    Form f;
    for (skip(); i_ < s_.size() && s_[i_] != ')'; skip()) {
      if (s_[i_] == '(') {
        f.inner.push_back(form());
      } else if (s_[i_] == '"') {
        f.strings.push_back(quoted());
      } else {
        std::size_t start = i_;
        while (i_ < s_.size() && !std::isspace(static_cast<unsigned char>(s_[i_])) &&
               s_[i_] != '(' && s_[i_] != ')' && s_[i_] != '"')
          ++i_;
        f.words.emplace_back(s_.substr(start, i_ - start));
      }
    }
    if (i_ >= s_.size()) fail("unclosed '('");
    ++i_;  // ')'
    return f;
  }
  std::string quoted() {
    std::string out;
    for (++i_; i_ < s_.size() && s_[i_] != '"'; ++i_) {
      if (s_[i_] == '\\' && i_ + 1 < s_.size()) ++i_;
      out += s_[i_];
    }
    if (i_ >= s_.size()) fail("unclosed string");
    ++i_;
    return out;
  }

  std::string_view s_;
  std::size_t i_ = 0;
};

std::string describe(const Form& f) {
  std::string out = "(";
  for (const auto& w : f.words) out += (out.size() > 1 ? " " : "") + w;
  return out + (f.inner.empty() ? ")" : " ...)");
}

// What the profile allows, as far as the translation needs it.
struct Policy {
  bool network = true;
  bool write_anywhere = true;
  std::vector<fs::path> writable;
  // In profile order; a later rule for the same folder overrides an earlier one.
  std::vector<std::pair<fs::path, bool>> reads;  // (folder, readable)
  std::vector<std::string> no_exec;
  bool no_services = false;
};

// The paths of a rule's filters; kinds other than those given are refused.
std::vector<std::string> filter_paths(const Form& rule, std::initializer_list<std::string_view> kinds) {
  std::vector<std::string> out;
  for (const Form& filter : rule.inner) {
    const bool known = filter.words.size() == 1 && filter.strings.size() == 1 &&
                       std::find(kinds.begin(), kinds.end(), filter.words[0]) != kinds.end();
    if (!known) throw SandboxError("profile: unsupported filter in " + describe(rule));
    out.push_back(filter.strings[0]);
  }
  return out;
}

Policy read_policy(std::string_view profile) {
  Policy p;
  bool versioned = false;
  for (const Form& rule : ProfileReader(profile).forms()) {
    const auto& w = rule.words;
    if (w.size() == 2 && w[0] == "version") {
      if (w[1] != "1") throw SandboxError("profile: unsupported version " + w[1]);
      versioned = true;
      continue;
    }
    if (w.size() != 2 || (w[0] != "allow" && w[0] != "deny") || !rule.strings.empty())
      throw SandboxError("profile: unsupported rule " + describe(rule));
    const bool allow = w[0] == "allow";
    const std::string& op = w[1];
    if (op == "default" && allow && rule.inner.empty()) {
      // Everything not denied below is allowed: the starting point of the translation.
    } else if (op == "network*" || op == "network-outbound" || op == "network-inbound" ||
               op == "network-bind") {
      if (!rule.inner.empty()) throw SandboxError("profile: unsupported " + describe(rule));
      p.network = allow;
    } else if (op == "file-write*" && rule.inner.empty()) {
      p.write_anywhere = allow;
      p.writable.clear();
    } else if (op == "file-write*" && allow) {
      for (const auto& path : filter_paths(rule, {"subpath", "literal"})) p.writable.emplace_back(path);
    } else if ((op == "file-read-data" || op == "file-read*") && !rule.inner.empty()) {
      for (const auto& path : filter_paths(rule, {"subpath"})) p.reads.emplace_back(path, allow);
    } else if ((op == "process-exec" || op == "process-exec*") && !allow && !rule.inner.empty()) {
      for (const auto& path : filter_paths(rule, {"literal"})) p.no_exec.push_back(path);
    } else if ((op == "appleevent-send" || op == "mach-lookup") && !allow) {
      filter_paths(rule, {"global-name"});
      p.no_services = true;
    } else {
      throw SandboxError("profile: unsupported rule " + describe(rule));
    }
  }
  if (!versioned) throw SandboxError("profile: no (version 1)");
  return p;
}

bool within(const fs::path& path, const fs::path& folder) {
  auto [f, p] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
  return f == folder.end();
}

std::optional<fs::path> existing(const fs::path& path) {
  std::error_code ec;
  if (!path.is_absolute()) return std::nullopt;
  fs::path real = fs::canonical(path, ec);
  if (ec) return std::nullopt;
  return real;
}

std::size_t depth(const fs::path& p) { return static_cast<std::size_t>(std::distance(p.begin(), p.end())); }

}  // namespace

std::vector<std::string> sandbox_arguments(std::string_view profile,
                                           const std::vector<std::string>& command,
                                           const fs::path& cwd) {
  if (command.empty()) throw SandboxError("no program to run");
  const Policy p = read_policy(profile);

  // The Mac's services (keychain, pasteboard, Launch Services, Apple events) answer here
  // through the simulated Mac's state folder and the session's D-Bus buses.
  std::vector<std::pair<fs::path, bool>> reads = p.reads;
  if (p.no_services)
    for (const fs::path& service : {sim_dir(), fs::path("/run/dbus"), fs::path("/run/user")})
      reads.emplace_back(service, false);

  enum class Mount { hide, show, write };
  std::vector<std::pair<fs::path, Mount>> mounts;  // the last rule of a folder wins
  auto place = [&](const fs::path& path, Mount kind) {
    auto real = existing(path);
    if (!real) return;
    if (*real == "/") throw SandboxError("profile: cannot confine the whole disk");
    mounts.erase(std::remove_if(mounts.begin(), mounts.end(),
                                [&](const auto& m) { return m.first == *real && m.second != Mount::write; }),
                 mounts.end());
    mounts.emplace_back(*real, kind);
  };
  for (const auto& [path, readable] : reads) place(path, readable ? Mount::show : Mount::hide);
  if (!p.write_anywhere)
    for (const fs::path& path : p.writable)
      if (path != "/dev/null") place(path, Mount::write);
  // Outer folders first, so each mount lands on what the ones around it left.
  std::stable_sort(mounts.begin(), mounts.end(),
                   [](const auto& a, const auto& b) { return depth(a.first) < depth(b.first); });

  std::vector<std::string> args = {"--die-with-parent", "--new-session", "--cap-drop", "ALL",
                                   "--unshare-pid", "--unshare-ipc", "--unshare-uts"};
  if (!p.network) args.push_back("--unshare-net");
  args.insert(args.end(), {p.write_anywhere ? "--bind" : "--ro-bind", "/", "/", "--dev", "/dev",
                           "--proc", "/proc"});

  std::vector<std::pair<fs::path, bool>> shown;  // (folder, visible) as mounted so far
  auto visible = [&](const fs::path& path) {
    bool result = true;
    std::size_t best = 0;
    for (const auto& [folder, seen] : shown)
      if (within(path, folder) && depth(folder) >= best) {
        best = depth(folder);
        result = seen;
      }
    return result;
  };
  std::vector<fs::path> hidden;
  for (const auto& [path, kind] : mounts) {
    const std::string s = path.string();
    if (kind == Mount::hide) {
      if (!visible(path)) continue;
      args.insert(args.end(), {"--tmpfs", s});
      hidden.push_back(path);
      shown.emplace_back(path, false);
    } else if (kind == Mount::show) {
      if (visible(path)) continue;
      args.insert(args.end(), {"--ro-bind", s, s});
      shown.emplace_back(path, true);
    } else {
      args.insert(args.end(), {"--bind", s, s});
      shown.emplace_back(path, true);
    }
  }
  // The folders that hide others stay empty and read-only once everything inside is mounted.
  if (!p.write_anywhere) args.insert(args.end(), {"--remount-ro", "/dev"});
  for (auto it = hidden.rbegin(); it != hidden.rend(); ++it)
    args.insert(args.end(), {"--remount-ro", it->string()});

  // A program that cannot be started: the device /dev/null mounted over it (and over the
  // simulated Mac's stand-in for it), so an attempt fails with "Permission denied".
  std::set<fs::path> blocked;
  for (const std::string& program : p.no_exec)
    for (const fs::path& path : {fs::path(program), fs::path(program_path(program))}) {
      auto real = existing(path);
      if (real && fs::is_regular_file(*real) && visible(*real) && blocked.insert(*real).second)
        args.insert(args.end(), {"--ro-bind", "/dev/null", real->string()});
    }

  // bubblewrap sets PWD when it changes folder: the program gets the environment it was given.
  args.insert(args.end(), {"--unsetenv", "KELBRIN_SIM_DIR", "--chdir", cwd.string(), "--",
                           "/usr/bin/env", "-u", "PWD"});
  args.insert(args.end(), command.begin(), command.end());
  return args;
}

}  // namespace platform
