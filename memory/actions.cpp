#include "memory/actions.h"

#include <algorithm>
#include <mutex>
#include <system_error>

#include "base/clock.h"
#include "base/files.h"
#include "base/free_names.h"
#include "base/html_escape.h"
#include "base/log.h"
#include "base/text.h"
#include "memory/receipt.h"

namespace memory::actions {
namespace {

namespace fs = std::filesystem;
namespace text = base::text;
using base::Json;

constexpr std::size_t RESULT_KEPT = 500;
constexpr std::size_t LISTED_ARGUMENTS = 200;
constexpr std::size_t LISTED_RESULT = 150;
constexpr std::size_t PAGE_ARGUMENTS = 400;
constexpr std::size_t PAGE_RESULT = 300;
constexpr double DAY = 86400;
constexpr const char* WHEN = "%a %d %b %H:%M";

std::mutex _LOCK;

// The JSON text of a value as the log and its readers show it: one line, non-ASCII kept.
std::string json_text(const Json& value) { return base::dump(value, {.ensure_ascii = false}); }

std::string cut(std::string_view s, std::size_t n) {
  return text::slice(s, 0, static_cast<long>(n));
}

std::optional<long long> number_of(const ActionEntry& entry) {
  auto it = entry.find("n");
  if (it == entry.end() || !it->is_number_integer()) return std::nullopt;
  return it->get<long long>();
}

std::string string_of(const ActionEntry& entry, const char* key) {
  auto it = entry.find(key);
  return it != entry.end() && it->is_string() ? it->get<std::string>() : std::string();
}

double time_of(const ActionEntry& entry) {
  auto it = entry.find("time");
  return it != entry.end() && it->is_number() ? it->get<double>() : 0;
}

bool has(const ActionEntry& entry, const char* key) {
  auto it = entry.find(key);
  return it != entry.end() && !it->is_null();
}

// The verification's scope, when the entry has one.
std::string scope_of(const ActionEntry& entry) {
  auto it = entry.find("verification");
  if (it == entry.end() || !it->is_object()) return {};
  return string_of(*it, "scope");
}

// ---- The file ----

struct Stored {
  std::vector<ActionEntry> entries;
  bool damaged = false;  // lines that are no entry, or a file that cannot be read
};

Stored read_log() {
  Stored out;
  const fs::path path = ACTIONS_PATH();
  if (!base::files::exists(path)) return out;
  std::optional<std::string> raw = base::files::read(path);
  if (!raw) {
    out.damaged = true;
    return out;
  }
  for (const std::string& line : text::split(*raw, "\n")) {
    if (text::strip(line).empty()) continue;
    std::optional<Json> entry = base::try_parse_json(line);
    if (entry && entry->is_object()) {
      out.entries.push_back(std::move(*entry));
    } else {
      out.damaged = true;  // a torn line costs that line alone
    }
  }
  return out;
}

// The last ACTIONS_KEEP entries as the whole log. A log that held lines this write would
// drop is first copied aside whole.
void _save(const std::vector<ActionEntry>& entries, const Stored& before) {
  const fs::path path = ACTIONS_PATH();
  if (before.damaged && base::files::exists(path)) {
    fs::path kept = base::files::copy_aside(path);
    base::log::line("The action log had lines that could not be read; it is kept as " +
                    kept.string());
  }
  std::size_t start = entries.size() > ACTIONS_KEEP ? entries.size() - ACTIONS_KEEP : 0;
  std::string data;
  for (std::size_t i = start; i < entries.size(); ++i) data += json_text(entries[i]) + "\n";
  base::files::write_atomic(path, data, 0600);
}

// ---- The Trash ----

// "report.docx", then "report 14-03-22.docx", then "report 14-03-22 (2).docx", ...
fs::path trash_name(const fs::path& trash, const fs::path& name, const std::string& time, int i) {
  if (i == 1) return trash / name;
  std::string taken = name.stem().string() + " " + time;
  if (i > 2) taken += " (" + std::to_string(i - 1) + ")";
  return trash / (taken + name.extension().string());
}

// Copies to the first free name, then deletes the original: a move to another volume.
fs::path move_across_volumes(const fs::path& from, const std::function<fs::path(int)>& name) {
  const fs::file_status status = fs::symlink_status(from);
  for (int i = 1;; ++i) {
    fs::path to = name(i);
    std::error_code ec;
    if (fs::is_directory(status)) {
      if (!fs::create_directory(to, ec)) {
        if (ec) throw fs::filesystem_error("cannot move", from, to, ec);
        continue;  // the name is taken
      }
      fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    } else if (fs::is_symlink(status)) {
      fs::copy_symlink(from, to, ec);
      if (ec == std::errc::file_exists) continue;
      if (ec) throw fs::filesystem_error("cannot move", from, to, ec);
    } else {
      fs::copy_file(from, to, fs::copy_options::none, ec);
      if (ec == std::errc::file_exists) continue;
      if (ec) throw fs::filesystem_error("cannot move", from, to, ec);
    }
    fs::remove_all(from);
    return to;
  }
}

}  // namespace

fs::path ACTIONS_PATH() { return base::files::home() / ".kelbrin_actions.jsonl"; }

const base::Regex& REFUSED() {
  static const base::Regex pattern(
      R"re((?:the user didn't allow|not sent|not added|not changed|not made|not done|not run|no task|failed|no tool|לא נשלח|לא נוסף|לא שונה|לא בוצע))re",
      base::re::IGNORECASE);
  return pattern;
}

std::vector<ActionEntry> load() { return read_log().entries; }

std::optional<long long> log(std::string_view tool, const Json& arguments, const Json& result,
                             const std::optional<Json>& undo) {
  std::optional<Json> receipt;
  if (result.is_object()) {
    receipt = result;
  } else if (result.is_string() && text::lstrip(result.get<std::string>()).starts_with("{")) {
    receipt = base::try_parse_json(result.get<std::string>());
  }
  if (receipt && refused(*receipt)) return std::nullopt;
  std::string said = result.is_object()   ? json_text(result)
                     : result.is_string() ? result.get<std::string>()
                                          : std::string();
  const std::string opening = text::strip(said);
  if (REFUSED().match(opening)) return std::nullopt;

  std::lock_guard lock(_LOCK);
  Stored stored = read_log();
  long long highest = 0;
  for (const ActionEntry& e : stored.entries) highest = std::max(highest, number_of(e).value_or(0));
  ActionEntry entry = {{"n", highest + 1},
                       {"time", base::clock().time()},
                       {"tool", std::string(tool)},
                       {"arguments", arguments},
                       {"result", cut(said, RESULT_KEPT)}};
  if (receipt && receipt->is_object()) {
    for (const char* key : {"status", "target", "window", "verification", "disturbances"})
      if (receipt->contains(key)) entry[key] = (*receipt)[key];
  }
  if (undo && !undo->is_null()) entry["undo"] = *undo;
  stored.entries.push_back(entry);
  _save(stored.entries, stored);
  return highest + 1;
}

std::string listed(int days) {
  double since = base::clock().time() - days * DAY;
  std::vector<ActionEntry> entries = load();
  std::vector<std::string> lines;
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    const ActionEntry& e = *it;
    if (time_of(e) <= since) continue;
    std::string line = "[" + std::to_string(number_of(e).value_or(0)) + "] " +
                       base::format_local(time_of(e), WHEN) + " " + string_of(e, "tool") + "(" +
                       cut(json_text(e.value("arguments", Json::object())), LISTED_ARGUMENTS) +
                       ") → " + cut(string_of(e, "result"), LISTED_RESULT);
    if (has(e, "status")) line += " [" + string_of(e, "status") + "]";
    if (std::string scope = scope_of(e); !scope.empty()) line += " (" + scope + ")";
    line += has(e, "undone") ? " (undone)" : has(e, "undo") ? " (can undo)" : " (can't be undone)";
    lines.push_back(std::move(line));
  }
  if (lines.empty()) return "Nothing done in the last " + std::to_string(days) + " days.";
  return text::join(lines, "\n");
}

std::optional<ActionEntry> find(long long number) {
  for (ActionEntry& e : load())
    if (number_of(e) == number) return std::move(e);
  return std::nullopt;
}

void mark_undone(long long number) {
  std::lock_guard lock(_LOCK);
  Stored stored = read_log();
  double now = base::clock().time();
  for (ActionEntry& e : stored.entries) {
    if (number_of(e) == number) {
      e["undone"] = now;
      break;
    }
  }
  _save(stored.entries, stored);
}

std::optional<fs::path> trash(const fs::path& path) {
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(path, ec))) return std::nullopt;
  const fs::path bin = base::files::home() / ".Trash";
  base::files::make_dirs(bin, 0700);
  const fs::path name = path.filename();
  const std::string time = base::format_local(base::clock().time(), "%H-%M-%S");
  auto named = [&](int i) { return trash_name(bin, name, time, i); };
  try {
    return base::files::rename_to_free_name(path, named);
  } catch (const std::system_error& e) {
    if (e.code() != std::errc::cross_device_link) throw;
  }
  return move_across_volumes(path, named);
}

fs::path export_html(const fs::path& path) {
  auto escaped = [](std::string_view s) { return text::html_escape(s); };
  std::string page =
      "<!doctype html><meta charset=utf-8><title>What Orvessa Did</title>"
      "<style>body{font:14px -apple-system,BlinkMacSystemFont,sans-serif;margin:24px}"
      "td,th{border-bottom:1px solid #ddd;padding:6px;vertical-align:top;text-align:start}"
      "table{border-collapse:collapse;width:100%}"
      "td:nth-child(4),td:nth-child(5){unicode-bidi:plaintext}</style>"
      "<h1>What Orvessa Did</h1>"
      "<p>Every action the chat took for you. Ask the chat \"undo number N\" to take one back.</p>"
      "<table><tr><th>#</th><th>When</th><th>What</th><th>With</th><th>Result</th><th></th></tr>";
  std::vector<ActionEntry> entries = load();
  if (entries.empty()) page += "<tr><td colspan=6>Nothing yet.</td></tr>";
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    const ActionEntry& e = *it;
    std::string state = has(e, "undone") ? "undone" : has(e, "undo") ? "can undo: ask the chat" : "";
    page += "<tr><td>" + std::to_string(number_of(e).value_or(0)) + "</td><td>" +
            escaped(base::format_local(time_of(e), WHEN)) + "</td><td><b>" +
            escaped(string_of(e, "tool")) + "</b></td><td>" +
            escaped(cut(json_text(e.value("arguments", Json::object())), PAGE_ARGUMENTS)) +
            "</td><td>" + escaped(cut(string_of(e, "result"), PAGE_RESULT)) + "<br><b>" +
            escaped(string_of(e, "status")) + "</b> " + escaped(scope_of(e)) + "</td><td>" +
            state + "</td></tr>";
  }
  page += "</table>\n";
  base::files::write_atomic(path, page, 0600);
  return path;
}

}  // namespace memory::actions
