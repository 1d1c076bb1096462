#include "core/settings.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "base/files.h"
#include "base/log.h"
#include "base/regex.h"
#include "base/state_file.h"
#include "base/text.h"
#include "core/backend.h"
#include "core/focused_field.h"
#include "core/hotkeys.h"

namespace core {
namespace {

using base::Json;

constexpr std::string_view SETTINGS_FILE = "~/.kelbrin.json";

struct OldTone {
  std::string_view prompt;
  std::string_view tone;
};
// Instructions that earlier versions gave the tone commands; a stored command that still
// carries one gets the tone's current instruction.
constexpr std::array<OldTone, 8> _OLD_TONES{{
    {"Make it shorter: keep every point, drop the padding.", "Shorter"},
    {"Condense it to about half its length: merge lines, cut the least important ones, keep the "
     "main points.",
     "Shorter"},
    {"Tighten it: separate the essential from the incidental, keep all the essential points and "
     "their key details, drop the incidental. Keep its structure; aim for about two thirds of "
     "the length.",
     "Shorter"},
    {"Make it longer: fill in what is only hinted at, add no new claims.", "Longer"},
    {"Rewrite it about twice as long: expand each point with more detail and explanation, add "
     "no new claims.",
     "Longer"},
    {"Make it warmer and friendlier, keeping what it says.", "Friendlier"},
    {"Make it more formal and professional, keeping what it says.", "More Formal"},
    {"Make it simpler: short sentences, everyday words.", "Simpler"},
}};

// A cache rebuilt from the file after each save. A build that raced a save is handed to its
// caller but not kept, so a read that began before the write never outlives it.
template <class T>
class Cached {
 public:
  std::shared_ptr<const T> get(const std::function<T()>& build) {
    std::uint64_t generation;
    {
      std::lock_guard lock(mu_);
      if (value_) return value_;
      generation = generation_;
    }
    auto built = std::make_shared<const T>(build());
    std::lock_guard lock(mu_);
    if (generation == generation_ && !value_) value_ = built;
    return built;
  }

  void drop() {
    std::lock_guard lock(mu_);
    value_.reset();
    ++generation_;
  }

 private:
  std::mutex mu_;
  std::shared_ptr<const T> value_;
  std::uint64_t generation_ = 0;
};

Cached<Json>& settings_cache() {
  static Cached<Json> cache;
  return cache;
}

Cached<std::vector<std::string>>& english_apps_cache() {
  static Cached<std::vector<std::string>> cache;
  return cache;
}

std::mutex& save_mutex() {
  static std::mutex mu;
  return mu;
}

// Older forms of settings that reading still understands but saving never writes.
constexpr std::array<std::string_view, 2> LEGACY_KEYS{"llm", "autocomplete_delay"};

// The file as it stands. One that does not parse is set aside, never overwritten by a save; one
// that cannot be read at all gives the defaults to a reader and stops a save.
Json read_file(base::StateUse use = base::StateUse::read) {
  return base::read_json_state(base::files::expand(SETTINGS_FILE), Json::value_t::object, use)
      .value_or(Json::object());
}

const Json* stored(const Json& file, std::string_view key) {
  auto it = file.find(std::string(key));
  return it == file.end() ? nullptr : &*it;
}

bool on_unless_false(const Json* v) { return !(v && v->is_boolean() && !v->get<bool>()); }

bool only_true(const Json* v) { return v && v->is_boolean() && v->get<bool>(); }

bool stored_as(const Json* v, std::string_view text) {
  return v && v->is_string() && v->get_ref<const std::string&>() == text;
}

// Texts and numbers have a text form; any other stored value counts as missing.
std::optional<std::string> made_text(const Json* v) {
  if (!v) return std::nullopt;
  if (v->is_string()) return v->get<std::string>();
  if (v->is_number()) return base::dump(*v);
  return std::nullopt;
}

std::string stripped_text(const Json* v) { return base::text::strip(made_text(v).value_or("")); }

Json shortcut(const Json* v, std::string_view fallback) {
  if (v && v->is_string()) {
    const auto& value = v->get_ref<const std::string&>();
    if (is_hotkey(value) || is_combo(value)) return value;
  }
  return std::string(fallback);
}

Json text_or(const Json* v, std::string_view fallback) {
  std::string text = stripped_text(v);
  return text.empty() ? std::string(fallback) : text;
}

template <std::size_t N>
Json texts_list(const std::array<std::string_view, N>& items) {
  Json list = Json::array();
  for (auto item : items) list.push_back(std::string(item));
  return list;
}

// Items made text and stripped, empty ones dropped; a stored value that is no list is missing.
Json stripped_texts(const Json* v, Json fallback) {
  if (!v || !v->is_array()) return fallback;
  Json list = Json::array();
  for (const Json& item : *v) {
    std::string text = stripped_text(&item);
    if (!text.empty()) list.push_back(std::move(text));
  }
  return list;
}

Json strings_only(const Json* v) {
  Json list = Json::array();
  if (!v || !v->is_array()) return list;
  for (const Json& item : *v) {
    if (item.is_string()) list.push_back(item);
  }
  return list;
}

Json whole_number_or(const Json* v, Json fallback) {
  return v && v->is_number_integer() ? *v : fallback;
}

Json toolbar(const Json* v) {
  if (v && v->is_boolean() && v->get<bool>()) return "all";  // the older on/off form
  for (auto mode : TOOLBAR_MODES) {
    if (stored_as(v, mode)) return std::string(mode);
  }
  return "button";
}

std::optional<int> autocomplete_step(double ms) {
  for (int step : AUTOCOMPLETE_MS) {
    if (ms == step) return step;
  }
  return std::nullopt;
}

// The older setting in seconds, as a number or as text holding one.
std::optional<double> legacy_delay_seconds(const Json* v) {
  if (!v) return std::nullopt;
  if (v->is_number()) return v->get<double>();
  if (!v->is_string()) return std::nullopt;
  std::string text = base::text::strip(v->get_ref<const std::string&>());
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  double seconds = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size() || !std::isfinite(seconds)) return std::nullopt;
  return seconds;
}

int autocomplete_ms(const Json& file) {
  const Json* ms = stored(file, "autocomplete_ms");
  if (ms && ms->is_number()) {
    if (auto step = autocomplete_step(ms->get<double>())) return *step;
  }
  if (auto seconds = legacy_delay_seconds(stored(file, "autocomplete_delay"))) {
    // Halves round to even, as the older program rounded.
    if (auto step = autocomplete_step(std::nearbyint(*seconds * 1000))) return *step;
  }
  return 500;
}

std::string current_instruction(const std::string& prompt) {
  for (const OldTone& old : _OLD_TONES) {
    if (old.prompt != prompt) continue;
    for (const ToneCommand& tone : TONE_COMMANDS) {
      if (tone.name == old.tone) return std::string(tone.prompt);
    }
  }
  return prompt;
}

Json commands(const Json* v) {
  Json list = Json::array();
  if (!v || !v->is_array()) return list;
  for (const Json& entry : *v) {
    if (!entry.is_object()) continue;
    std::string name = stripped_text(stored(entry, "name"));
    std::string prompt = stripped_text(stored(entry, "prompt"));
    if (name.empty() || prompt.empty()) continue;
    const Json* key = stored(entry, "key");
    bool combo = key && key->is_string() && is_combo(key->get_ref<const std::string&>());
    list.push_back(Json{{"name", name},
                        {"prompt", current_instruction(prompt)},
                        {"key", combo ? *key : Json(nullptr)}});
  }
  return list;
}

Json nudge_kinds(const Json* v) {
  Json kinds = Json::object();
  for (const NudgeKind& nudge : NUDGE_KINDS) {
    const Json* flag = v && v->is_object() ? stored(*v, nudge.kind) : nullptr;
    kinds[std::string(nudge.kind)] = on_unless_false(flag);
  }
  return kinds;
}

Json feed_profiles(const Json* v) {
  Json profiles = Json::object();
  if (!v || !v->is_object()) return profiles;
  for (const auto& [site, profile] : v->items()) {
    if (auto text = made_text(&profile)) profiles[site] = *text;
  }
  return profiles;
}

bool is_scheme(std::string_view s) {
  if (s.empty() || !std::isalpha(static_cast<unsigned char>(s[0]))) return false;
  return std::all_of(s.begin(), s.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
  });
}

// The host of an address, with its port when given and without any user name or password.
std::string url_host(std::string_view url) {
  std::size_t start;
  std::size_t sep = url.find("://");
  if (url.starts_with("//")) {
    start = 2;
  } else if (sep != std::string_view::npos && is_scheme(url.substr(0, sep))) {
    start = sep + 3;
  } else {
    return "";
  }
  std::string_view netloc = url.substr(start);
  netloc = netloc.substr(0, netloc.find_first_of("/?#"));
  if (auto at = netloc.rfind('@'); at != std::string_view::npos) netloc.remove_prefix(at + 1);
  return std::string(netloc);
}

// A server started as a local command gets the command's own name.
std::string command_name(const std::string& url) {
  std::string word = base::text::split_ws(url).front();
  return word.substr(word.rfind('/') + 1);
}

Json mcp_servers(const Json& file) {
  Json entries = Json::array();
  if (const Json* v = stored(file, "mcp_servers"); v && v->is_array()) entries = *v;
  std::vector<std::string> known;
  if (const Json* added = stored(file, "mcp_added"); added && added->is_array()) {
    for (const Json& url : *added) {
      if (url.is_string()) known.push_back(url.get<std::string>());
    }
  }
  for (const Json& entry : entries) {
    if (entry.is_object()) known.push_back(stripped_text(stored(entry, "url")));
  }
  for (const McpServer& server : BUILT_IN_MCP) {
    if (std::find(known.begin(), known.end(), server.url) != known.end()) continue;
    entries.push_back(Json{{"name", std::string(server.name)}, {"url", std::string(server.url)}});
  }

  Json servers = Json::array();
  for (const Json& entry : entries) {
    if (!entry.is_object()) continue;
    std::string url = stripped_text(stored(entry, "url"));
    if (url.empty()) continue;
    std::string name = stripped_text(stored(entry, "name"));
    if (name.empty()) name = url_host(url);
    if (name.empty()) name = command_name(url);
    servers.push_back(Json{{"name", name}, {"url", url}});
  }
  return servers;
}

Json built_in_mcp_urls() {
  Json urls = Json::array();
  for (const McpServer& server : BUILT_IN_MCP) urls.push_back(std::string(server.url));
  return urls;
}

Json tones_added(const Json* v) {
  Json names = Json::array();
  if (v && v->is_boolean() && v->get<bool>()) {  // the older form: the first five were offered
    for (std::size_t i = 0; i < 5; ++i) names.push_back(std::string(TONE_COMMANDS[i].name));
  } else if (v && v->is_array()) {
    for (const Json& item : *v) {
      if (auto text = made_text(&item)) names.push_back(*text);
    }
  }
  return names;
}

std::string default_vendor() {
  for (std::string_view vendor : {"apple", "anthropic"}) {
    if (find_entry(VENDORS, vendor)) return std::string(vendor);
  }
  return std::string(VENDORS.front().key);
}

std::string vendor(const Json* v) {
  if (v && v->is_string() && find_entry(VENDORS, v->get_ref<const std::string&>())) {
    return v->get<std::string>();
  }
  return default_vendor();
}

std::string default_effort(const std::string& vendor, const std::string& model) {
  static const base::Regex reasoning_model(R"re(gpt-([5-9]|\d\d)|o\d)re", base::re::IGNORECASE);
  return vendor == "openai" && reasoning_model.match(model) ? "low" : "";
}

Json as_stored(const Json* v, Json fallback) { return v ? *v : fallback; }

// Every known key in the file's order, each read by its own rule. The program runs the macOS
// branches: the shortcuts that exist only there default to their macOS values.
Json normalise(const Json& file) {
  auto at = [&](std::string_view key) { return stored(file, key); };
  // The older single switch for the model shortcuts, read but never written.
  bool llm_off = !on_unless_false(at("llm"));

  Json s = Json::object();
  s["auto_convert"] = on_unless_false(at("auto_convert"));
  s["auto_spell"] = on_unless_false(at("auto_spell"));
  s["spell_mode"] = stored_as(at("spell_mode"), "submit") ? "submit" : "word";
  s["revise_key"] = shortcut(at("revise_key"), llm_off ? "off" : "shift_l");
  s["english_key"] = shortcut(at("english_key"), llm_off ? "off" : "shift_r");
  s["flip_key"] = shortcut(at("flip_key"), "ctrl_l");
  s["emoji_key"] = shortcut(at("emoji_key"), "cmd_l");
  s["read_key"] = shortcut(at("read_key"), "alt_l");
  s["chat_key"] = shortcut(at("chat_key"), "alt_r");
  s["clipboard_key"] = shortcut(at("clipboard_key"), "cmd_r");
  s["clipboard_combo"] = shortcut(at("clipboard_combo"), "combo:786432:9:\u2303\u2325V");
  s["summarize_key"] = shortcut(at("summarize_key"), "off");
  s["ask_key"] = shortcut(at("ask_key"), "off");
  s["reply_key"] = shortcut(at("reply_key"), "off");
  s["speak_key"] = shortcut(at("speak_key"), "off");
  s["dictate_key"] = shortcut(at("dictate_key"), "fn");
  s["dictate_english"] = only_true(at("dictate_english"));
  s["meeting_lang"] = stored_as(at("meeting_lang"), "he") ? "he" : "en";
  s["meeting_he_warned"] = only_true(at("meeting_he_warned"));
  s["clipboard_paste"] = on_unless_false(at("clipboard_paste"));
  s["clipboard_history"] = on_unless_false(at("clipboard_history"));
  s["copy_codes"] = on_unless_false(at("copy_codes"));
  s["keep_typing"] = only_true(at("keep_typing"));
  s["remember_messages"] = only_true(at("remember_messages"));
  s["watch_screen"] = only_true(at("watch_screen"));
  s["remember_sources"] = only_true(at("remember_sources"));
  s["toolbar"] = toolbar(at("toolbar"));
  s["autocomplete"] = only_true(at("autocomplete"));
  s["ai_complete"] = only_true(at("ai_complete"));
  s["autocomplete_ms"] = autocomplete_ms(file);
  s["inline_math"] = on_unless_false(at("inline_math"));
  s["auto_capitalize"] = on_unless_false(at("auto_capitalize"));
  s["commands"] = commands(at("commands"));
  s["mcp_ask"] = only_true(at("mcp_ask"));
  s["mcp_allowed"] = strings_only(at("mcp_allowed"));
  s["ask_every_action"] = only_true(at("ask_every_action"));
  s["invites"] = at("invites") && at("invites")->is_object() ? *at("invites") : Json::object();
  s["nudges"] = on_unless_false(at("nudges"));
  s["nudge_kinds"] = nudge_kinds(at("nudge_kinds"));
  s["control_allowed"] = strings_only(at("control_allowed"));
  s["feed_profiles"] = feed_profiles(at("feed_profiles"));
  s["mcp_servers"] = mcp_servers(file);
  s["mcp_added"] = built_in_mcp_urls();
  s["tones_added"] = tones_added(at("tones_added"));
  s["cheat_sheet"] = on_unless_false(at("cheat_sheet"));
  s["grab_key"] = shortcut(at("grab_key"), GRAB_DEFAULT);
  s["move_windows"] = on_unless_false(at("move_windows"));
  s["result_size"] = at("result_size") && at("result_size")->is_array() ? *at("result_size")
                                                                          : Json(nullptr);
  s["clipboard_size"] = whole_number_or(at("clipboard_size"), 200);
  std::string chosen = vendor(at("vendor"));
  s["vendor"] = chosen;
  s["url"] = text_or(at("url"), *find_entry(VENDORS, chosen));
  s["model"] = text_or(at("model"), find_entry(MODELS, chosen).value_or(""));
  s["reasoning_effort"] =
      text_or(at("reasoning_effort"), default_effort(chosen, s["model"].get<std::string>()));
  s["english_apps"] = stripped_texts(at("english_apps"), texts_list(DEFAULT_ENGLISH_APPS));
  s["off_apps"] = stripped_texts(at("off_apps"), texts_list(DEFAULT_OFF_APPS));
  s["dictionary"] = stripped_texts(at("dictionary"), Json::array());
  s["language"] = stored_as(at("language"), "he") ? "he" : "en";
  s["brief_added"] = only_true(at("brief_added"));
  s["sidebar_width"] = whole_number_or(at("sidebar_width"), nullptr);
  s["recap_added"] = only_true(at("recap_added"));
  s["monthly_token_cap"] = whole_number_or(at("monthly_token_cap"), 0);
  s["emoticons_added"] = only_true(at("emoticons_added"));
  s["welcomed"] = as_stored(at("welcomed"), nullptr);
  s["told_icon_hidden"] = as_stored(at("told_icon_hidden"), false);
  s["login_item"] = as_stored(at("login_item"), nullptr);
  s["declined_version"] = as_stored(at("declined_version"), nullptr);
  s["browser_history"] =
      at("browser_history") && at("browser_history")->is_string() ? *at("browser_history")
                                                                  : Json("not asked");
  s["disk_asked"] = at("disk_asked") && at("disk_asked")->is_number()
                        ? at("disk_asked")->get<double>()
                        : 0.0;
  return s;
}

std::vector<std::string> lowered_english_apps() {
  const Json current = load_config();
  std::vector<std::string> apps;
  for (const Json& app : current.at("english_apps")) {
    apps.push_back(base::text::lower(app.get_ref<const std::string&>()));
  }
  return apps;
}

}  // namespace

std::optional<std::string_view> find_entry(std::span<const Entry> table, std::string_view key) {
  for (const Entry& entry : table) {
    if (entry.key == key) return entry.value;
  }
  return std::nullopt;
}

base::Json load_config() { return normalise(read_file()); }

std::shared_ptr<const base::Json> settings() { return settings_cache().get(load_config); }

void save_config(const base::Json& changes) {
  if (!changes.is_object()) throw std::invalid_argument("settings changes must be an object");
  if (!base::within_depth(changes)) throw std::invalid_argument("a setting is nested too deep");
  // Held across the merge, the write and the rename: two saves never share the temporary file
  // and the second merges over what the first wrote.
  std::lock_guard lock(save_mutex());
  const Json file = read_file(base::StateUse::rewrite);
  Json merged = normalise(file);
  for (const auto& [key, value] : changes.items()) {
    if (merged.contains(key)) merged[key] = value;  // unknown keys are never added
  }
  // A newer version's keys stay for it.
  for (const auto& [key, value] : file.items()) {
    bool legacy = std::find(LEGACY_KEYS.begin(), LEGACY_KEYS.end(), key) != LEGACY_KEYS.end();
    if (!legacy && !merged.contains(key)) merged[key] = value;
  }
  // A settings file kept elsewhere through a link is rewritten there, with the mode it has.
  const auto path = base::files::resolve_links(base::files::expand(SETTINGS_FILE));
  base::files::write_atomic(path, base::dump(merged, {.indent = 2, .ensure_ascii = true}),
                            base::files::mode_of(path).value_or(0600));
  drop_caches();
}

bool save_config_or_log(const base::Json& changes) {
  try {
    save_config(changes);
    return true;
  } catch (const std::exception& e) {
    base::log::failed("Saving the settings", e);
    return false;
  }
}

void drop_caches() {
  settings_cache().drop();
  english_apps_cache().drop();
}

bool is_english_app(std::string_view name, std::string_view label) {
  auto apps = english_apps_cache().get(lowered_english_apps);
  if (!name.empty()) {
    std::string lowered = base::text::lower(name);
    if (std::find(apps->begin(), apps->end(), lowered) != apps->end()) return true;
  }
  if (!label.empty()) {
    std::string lowered = base::text::lower(label);
    for (const std::string& app : *apps) {
      if (lowered.starts_with(app + " ")) return true;
    }
  }
  return false;
}

bool is_off_app(std::string_view name) {
  if (name.empty()) return false;
  auto current = settings();
  std::string lowered = base::text::lower(name);
  for (const Json& app : current->at("off_apps")) {
    if (base::text::lower(app.get_ref<const std::string&>()) == lowered) return true;
  }
  return false;
}

bool slack_search(const FieldRef& field) {
  Backend& b = backend();
  return b.field().front_app() == "Slack" && b.field().search_field(field);
}

bool setting_on(const base::Json& s, std::string_view key) {
  auto it = s.find(key);
  return it != s.end() && it->is_boolean() && it->get<bool>();
}

bool setting_on(std::string_view key) { return setting_on(*settings(), key); }

std::string setting_text(const base::Json& s, std::string_view key) {
  auto it = s.find(key);
  return it != s.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::string setting_text(std::string_view key) { return setting_text(*settings(), key); }

}  // namespace core
