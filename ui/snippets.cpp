#include "ui/snippets.h"

#include <mutex>
#include <set>
#include <system_error>

#include "base/files.h"
#include "base/log.h"
#include "base/state_file.h"
#include "base/text.h"
#include "core/settings.h"
#include "ui/clipboard_store.h"
#include "ui/interface_language.h"
#include "ui/json_fields.h"

namespace ui {

const std::array<std::string_view, 25> DEFAULT_DETAILS{
    "First name", "Last name", "Email", "Phone", "Street address", "Apartment", "City",
    "State / Region", "ZIP / Postal code", "Country", "ID number", "ID issued", "ID expires",
    "ID front scan", "ID back scan", "Passport number", "Passport issued", "Passport expires",
    "Passport scan", "Driver's license number", "Driver's license issued",
    "Driver's license expires", "Driver's license front scan", "Driver's license back scan",
    "Car plate"};

const std::array<Emoticon, 29> EMOTICONS{{
    {"Shrug", ":shrug", "¯\\_(ツ)_/¯"},
    {"Table flip", ":flip", "(╯°□°)╯︵ ┻━┻"},
    {"Table back", ":unflip", "┬─┬ノ( º _ ºノ)"},
    {"Lenny", ":lenny", "( \u0361° \u035C\u0296 \u0361°)"},
    {"Disapproval", ":disapprove", "ಠ_ಠ"},
    {"Bear", ":bear", "ʕ•ᴥ•ʔ"},
    {"Cool", ":cool", "(⌐■_■)"},
    {"Magic", ":magic", "(ﾉ◕ヮ◕)ﾉ*:・ﾟ✧"},
    {"Happy", ":happy", "(◕‿◕)"},
    {"Joy", ":joy", "(＾▽＾)"},
    {"Yay", ":yay", "\\(^o^)/"},
    {"Wave", ":wave", "(・ω・)ノ"},
    {"Hug", ":hug", "(っ◔◡◔)っ"},
    {"Love", ":love", "(♥ω♥)"},
    {"Kiss", ":kiss", "(˘³˘)"},
    {"Wink", ":wink", "(^_~)"},
    {"Shy", ":shy", "(⁄ ⁄•⁄ω⁄•⁄ ⁄)"},
    {"Sad", ":sad", "(︶︹︺)"},
    {"Cry", ":cry", "(╥﹏╥)"},
    {"Tears", ":tears", "(ಥ﹏ಥ)"},
    {"Angry", ":angry", "(╬ಠ益ಠ)"},
    {"Facepalm", ":facepalm", "(－‸ლ)"},
    {"Strong", ":strong", "ᕦ(ò_óˇ)ᕤ"},
    {"Fight", ":fight", "(ง'\u0300-'\u0301)ง"},
    {"Dance", ":dance", "♪┏(・o･)┛♪"},
    {"Sleepy", ":sleep", "(－_－) zzZ"},
    {"Cat", ":cat", "(=^･ω･^=)"},
    {"Thinking", ":hmm", "(￢_￢)"},
    {"Shocked", ":shock", "(⊙_⊙)"},
}};

namespace {

namespace fs = std::filesystem;

fs::path details_path() { return CLIPBOARD_DIR() / "details.json"; }
fs::path backup_path() { return CLIPBOARD_DIR() / "details.json.bak"; }

bool holds_value(const base::Json& rows) {
  for (const auto& row : rows)
    if (row.is_object() && (!string_at(row, "text").empty() || !string_at(row, "image").empty()))
      return true;
  return false;
}

void keep_images_of(const base::Json& rows, std::set<std::string>& names) {
  for (const auto& row : rows)
    if (row.is_object() && !string_at(row, "image").empty()) names.insert(string_at(row, "image"));
}

// Pictures named by snippet files set aside this run (unreadable): they stay, since that file
// may be mended. Read on the key listener's thread and on the main one.
struct KeptAside {
  std::mutex mu;
  std::set<std::string> names;
};
KeptAside& kept_aside() {
  static KeptAside kept;
  return kept;
}

// The copy keeps the file's mode and times, as a backup made by hand would.
void back_up(const fs::path& from, const fs::path& to) {
  const std::optional<std::string> bytes = base::files::read(from);
  if (!bytes) return;
  base::files::write_atomic(to, *bytes, base::files::mode_of(from).value_or(0600));
  std::error_code ec;
  auto when = fs::last_write_time(from, ec);
  if (!ec) fs::last_write_time(to, when, ec);
}

}  // namespace

fs::path DETAILS_FILES() { return CLIPBOARD_DIR() / "details"; }

std::optional<base::Json> _read_details(const std::string& file_name) {
  const fs::path path = CLIPBOARD_DIR() / file_name;
  const std::optional<std::string> raw = base::files::read(path);
  if (!raw) return std::nullopt;
  // Read at every word end: the file is parsed once, and only a broken one is read again to be
  // set aside.
  if (auto rows = base::try_parse_json(base::text::valid_utf8(*raw)); rows && rows->is_array())
    return rows;
  if (base::text::strip(*raw).empty()) return std::nullopt;
  // Replaced meanwhile by a file that reads: that one is the snippets.
  if (auto rows = base::read_json_state(path, base::Json::value_t::array)) return rows;
  std::lock_guard lock(kept_aside().mu);
  for (auto& name : content_names_in(*raw)) kept_aside().names.insert(std::move(name));
  return std::nullopt;
}

base::Json _load_details() {
  if (auto rows = _read_details("details.json")) return *rows;
  if (auto rows = _read_details("details.json.bak")) return *rows;
  base::Json rows = base::Json::array();
  for (auto name : DEFAULT_DETAILS) rows.push_back({{"name", name}, {"text", ""}});
  return rows;
}

void _save_details(const base::Json& rows) {
  base::files::make_private_dir(DETAILS_FILES());
  // A file that does not read is set aside by the reading, never overwritten.
  if (auto current = _read_details("details.json"); current && holds_value(*current))
    back_up(details_path(), backup_path());
  base::files::write_atomic(details_path(), base::dump(rows), 0600);
  std::set<std::string> keep;
  {
    std::lock_guard lock(kept_aside().mu);
    keep = kept_aside().names;
  }
  keep_images_of(rows, keep);
  if (auto backup = base::read_json_state(backup_path(), base::Json::value_t::array))
    keep_images_of(*backup, keep);
  std::error_code ec;
  for (const auto& file : fs::directory_iterator(DETAILS_FILES(), ec)) {
    if (keep.count(file.path().filename().string())) continue;
    std::error_code gone;
    fs::remove(file.path(), gone);
  }
}

std::string _add_detail_file(const fs::path& source) {
  const std::optional<std::string> bytes = base::files::read(source);
  if (!bytes)
    throw std::system_error(std::make_error_code(std::errc::no_such_file_or_directory),
                            source.string());
  return keep_by_content(DETAILS_FILES(), *bytes, base::text::lower(source.extension().string()));
}

core::TextMap snippet_triggers() {
  core::TextMap triggers;
  const base::Json rows = _load_details();
  for (const auto& row : rows) {
    if (!row.is_object()) continue;
    const std::string trigger = base::text::strip(string_at(row, "trigger"));
    const std::string text = string_at(row, "text");
    if (!trigger.empty() && !text.empty()) triggers[trigger] = text;
  }
  return triggers;
}

void _add_emoticons() {
  if (core::setting_on("emoticons_added")) return;
  base::Json rows = _load_details();
  std::set<std::string> taken;
  for (const auto& row : rows)
    if (row.is_object()) taken.insert(base::text::strip(string_at(row, "trigger")));
  for (const auto& face : EMOTICONS)
    if (!taken.count(std::string(face.trigger)))
      rows.push_back({{"name", face.name}, {"trigger", face.trigger}, {"text", face.text}});
  _save_details(rows);
  core::save_config({{"emoticons_added", true}});
}

void _add_tones() {
  const auto settings = core::settings();
  std::set<std::string> added;
  if (auto it = settings->find("tones_added"); it != settings->end() && it->is_array())
    for (const auto& name : *it)
      if (name.is_string()) added.insert(name.get<std::string>());
  base::Json commands = settings->value("commands", base::Json::array());
  if (!commands.is_array()) commands = base::Json::array();
  std::set<std::string> names;
  for (const auto& command : commands)
    if (command.is_object()) names.insert(base::text::lower(string_at(command, "name")));
  bool any_new = false;
  base::Json all = base::Json::array();
  for (const auto& tone : core::TONE_COMMANDS) {
    all.push_back(tone.name);
    if (added.count(std::string(tone.name))) continue;
    any_new = true;
    const std::string name = tr(std::string(tone.name));
    if (names.count(base::text::lower(name))) continue;
    names.insert(base::text::lower(name));
    commands.push_back({{"name", name}, {"prompt", tone.prompt}, {"key", nullptr}});
  }
  if (any_new) core::save_config({{"commands", commands}, {"tones_added", all}});
}

}  // namespace ui
