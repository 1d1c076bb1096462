#include "core/shortcuts.h"

#include <array>
#include <charconv>
#include <memory>
#include <mutex>
#include <string_view>
#include <utility>

#include "core/backend.h"
#include "core/controller.h"
#include "core/hotkeys.h"
#include "core/keys.h"
#include "core/read_aloud.h"
#include "core/rewrite_prompts.h"
#include "core/settings.h"
#include "core/windows.h"

namespace core {
namespace {

struct Row {
  std::string_view setting;
  void (*run)(TextControl&);
};

void show_clipboard(TextControl& c) {
  if (!c.paused) backend().windows().show_clipboard();
}

constexpr std::array<Row, 14> ACTIONS{{
    {"grab_key",
     [](TextControl& c) {
       if (c.paused) return;
       auto self = c.shared_from_this();
       backend().windows().grab_text([self](const std::string& found) { self->queue_read(found); });
     }},
    {"dictate_key", [](TextControl& c) { c.toggle_dictation(); }},
    {"flip_key", [](TextControl& c) { c.queue_flip(); }},
    {"revise_key", [](TextControl& c) { c.queue_revise(std::string(REVISE_PROMPT), "Revision"); }},
    {"summarize_key", [](TextControl& c) { c.queue_read(std::nullopt, "Summary"); }},
    {"ask_key", [](TextControl& c) { c.queue_read(std::nullopt, "Answer"); }},
    {"reply_key", [](TextControl& c) { c.queue_read(std::nullopt, "Reply"); }},
    {"english_key",
     [](TextControl& c) { c.queue_revise(std::string(ENGLISH_PROMPT), "Translation"); }},
    {"emoji_key", [](TextControl& c) { c.queue_revise(std::string(EMOJI_PROMPT)); }},
    {"speak_key", [](TextControl& c) { toggle_speaking(c); }},
    {"read_key", [](TextControl& c) { c.queue_read(); }},
    {"chat_key", [](TextControl& c) { c.open_chat(); }},
    {"clipboard_key", show_clipboard},
    {"clipboard_combo", show_clipboard},
}};

// The tap keys of one settings snapshot, worked out once: the press handler asks on every
// key and must not walk the whole settings object each time.
struct TapKeys {
  std::shared_ptr<const base::Json> source;
  std::vector<std::pair<Key, std::string>> keys;  // (key, setting of its action)
};

std::shared_ptr<const TapKeys> tap_keys() {
  static std::mutex mu;
  static std::shared_ptr<const TapKeys> cached;
  std::shared_ptr<const base::Json> current = settings();
  {
    std::lock_guard lock(mu);
    if (cached && cached->source == current) return cached;
  }
  auto made = std::make_shared<TapKeys>();
  made->source = current;
  for (const Row& row : ACTIONS) {
    std::optional<Key> key = tap_key_of(setting_text(*current, row.setting));
    if (!key) continue;
    std::string setting(row.setting);
    bool taken = false;
    for (auto& [k, s] : made->keys) {
      if (k == *key) {
        s = setting;  // the later action takes a shared key
        taken = true;
      }
    }
    if (!taken) made->keys.emplace_back(std::move(*key), std::move(setting));
  }
  std::lock_guard lock(mu);
  cached = made;
  return made;
}

}  // namespace

std::vector<ShortcutAction> actions(TextControl& c) {
  std::vector<ShortcutAction> all;
  all.reserve(ACTIONS.size());
  for (const Row& row : ACTIONS) {
    auto run = row.run;
    all.push_back({std::string(row.setting), [&c, run] { run(c); }});
  }
  return all;
}

Combos combos(TextControl&) {
  std::shared_ptr<const base::Json> s = settings();
  Combos watched;
  for (const Row& row : ACTIONS) {
    std::string value = setting_text(*s, row.setting);
    if (is_combo(value)) watched.emplace_back(std::string(row.setting), value);
  }
  auto commands = s->find("commands");
  if (commands != s->end() && commands->is_array()) {
    for (std::size_t i = 0; i < commands->size(); ++i) {
      const base::Json& command = (*commands)[i];
      if (!command.is_object()) continue;
      auto key = command.find("key");
      if (key != command.end() && key->is_string() && !key->get_ref<const std::string&>().empty())
        watched.emplace_back(command_action(static_cast<long>(i)), key->get<std::string>());
    }
  }
  return watched;
}

std::string command_action(long index) {
  return std::string(COMMAND_PREFIX) + std::to_string(index);
}

std::optional<long> command_index(std::string_view name) {
  if (!name.starts_with(COMMAND_PREFIX)) return std::nullopt;
  long index = -1;
  const char* first = name.data() + COMMAND_PREFIX.size();
  const char* last = name.data() + name.size();
  auto [end, error] = std::from_chars(first, last, index);
  if (error != std::errc() || end != last || first == last) return std::nullopt;
  return index;
}

std::vector<std::string> command_names(const base::Json& settings) {
  std::vector<std::string> names;
  auto commands = settings.find("commands");
  if (commands == settings.end() || !commands->is_array()) return names;
  for (const base::Json& command : *commands)
    names.push_back(command.is_object() ? command.value("name", "") : "");
  return names;
}

std::optional<std::string> command_instruction(const base::Json& settings, long index) {
  auto commands = settings.find("commands");
  if (commands == settings.end() || !commands->is_array() || index < 0 ||
      index >= static_cast<long>(commands->size()) || !(*commands)[index].is_object())
    return std::nullopt;
  return (*commands)[index].value("prompt", "");
}

void run_combo(TextControl& c, const std::string& name) {
  if (name.starts_with(COMMAND_PREFIX)) {
    if (std::optional<long> index = command_index(name)) c.run_command(*index);
    return;
  }
  if (name == "translate_selection") {
    c.queue_revise(std::function<std::string(const std::string&)>(translate_prompt),
                   "Translation");
    return;
  }
  for (const Row& row : ACTIONS) {
    if (row.setting == name) {
      row.run(c);
      return;
    }
  }
}

std::optional<std::string> tap_action(const Key& key) {
  if (is_character_key(key)) return std::nullopt;
  std::shared_ptr<const TapKeys> taps = tap_keys();
  for (const auto& [k, setting] : taps->keys) {
    if (k == key) return setting;
  }
  return std::nullopt;
}

}  // namespace core
