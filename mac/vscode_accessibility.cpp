#include "mac/vscode_accessibility.h"

#include <algorithm>
#include <system_error>

#include "base/files.h"
#include "base/json.h"
#include "base/log.h"
#include "base/regex.h"
#include "base/text.h"
#include "memory/sqlite.h"

namespace mac {
namespace {

namespace fs = std::filesystem;

const base::Regex& _VSCODE_A11Y() {
  static const base::Regex pattern(R"re("editor\.accessibilitySupport"\s*:\s*"([^"]*)")re");
  return pattern;
}

constexpr const char* _SCREEN_READER_STATUS = "status.editor.screenReaderMode";
constexpr const char* HIDDEN_STATUS_KEY = "workbench.statusbar.hidden";
constexpr const char* ENTRY_ON = R"("editor.accessibilitySupport": "on")";
constexpr int BUSY_MS = 2000;

fs::path vscode_user() {
  return base::files::home() / "Library" / "Application Support" / "Code" / "User";
}

// The settings text with the mode turned on or off; nothing when the text holds no object to
// put an entry in.
std::optional<std::string> edited(const std::string& text, bool on) {
  if (!on) {
    static const base::Regex entry(
        R"re(\s*"editor\.accessibilitySupport"\s*:\s*"[^"]*",?)re");
    return entry.sub(text, [](const base::Match&) { return std::string(); });
  }
  if (_VSCODE_A11Y().contains(text))
    return _VSCODE_A11Y().sub(text, [](const base::Match&) { return std::string(ENTRY_ON); });
  std::size_t brace = text.find('{');
  if (brace == std::string::npos) return std::nullopt;
  std::string out = text;
  out.insert(brace + 1, "\n    " + std::string(ENTRY_ON) + ",");
  return out;
}

// VS Code reads its list of hidden status-bar items when it starts. A database that is
// missing, stays locked past the busy time-out, or holds a list that is not JSON is left as
// it is.
void hide_screen_reader_status() {
  if (!base::files::exists(VSCODE_STATE())) return;
  try {
    memory::Database db(VSCODE_STATE(), BUSY_MS);
    memory::Transaction transaction(db);
    base::Json hidden = base::Json::array();
    auto read = db.prepare("SELECT value FROM ItemTable WHERE key = ?");
    read.bind(1, HIDDEN_STATUS_KEY);
    if (read.step()) {
      auto value = base::try_parse_json(read.text(0));
      if (!value || !value->is_array()) return;
      hidden = *value;
    }
    if (std::find(hidden.begin(), hidden.end(), base::Json(_SCREEN_READER_STATUS)) !=
        hidden.end())
      return;
    hidden.push_back(_SCREEN_READER_STATUS);
    base::DumpOptions compact;
    compact.compact = true;
    compact.ensure_ascii = false;
    db.prepare("INSERT OR REPLACE INTO ItemTable (key, value) VALUES (?, ?)")
        .bind(1, HIDDEN_STATUS_KEY)
        .bind(2, base::dump(hidden, compact))
        .run();
    transaction.commit();
  } catch (const std::exception&) {
    // Nothing is reported: the item simply shows until the user hides it.
  }
}

}  // namespace

fs::path VSCODE_SETTINGS() { return vscode_user() / "settings.json"; }
fs::path VSCODE_STATE() { return vscode_user() / "globalStorage" / "state.vscdb"; }

bool vscode_accessible() {
  auto text = base::files::read(VSCODE_SETTINGS());
  if (!text) return false;
  auto entry = _VSCODE_A11Y().search(*text);
  return entry && entry->group(1) == "on";
}

void set_vscode_accessible(bool on) {
  const fs::path settings = VSCODE_SETTINGS();
  std::error_code ec;
  const bool there = fs::exists(base::files::final_target(settings), ec);
  std::optional<std::string> text = there ? base::files::read(settings) : std::string("{}");
  if (!text) {
    base::log::line("VS Code's settings file cannot be read, so it is left as it is: " +
                    settings.string());
    return;
  }
  // An empty file is VS Code's empty settings.
  auto changed = edited(on && base::text::strip(*text).empty() ? "{}" : *text, on);
  if (!changed) {
    base::log::line("VS Code's settings file holds no settings object, so it is left as it is: " +
                    settings.string());
    return;
  }
  if (*changed != *text) {
    try {
      base::files::make_dirs(settings.parent_path());
      base::files::rewrite_keeping_mode(settings, *changed);
    } catch (const std::exception& e) {
      base::log::failed("Could not write VS Code's settings", e);
      return;
    }
  }
  if (on) hide_screen_reader_status();
}

}  // namespace mac
