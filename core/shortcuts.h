#pragma once
// The shortcut actions: what each shortcut setting runs, the recorded key combinations the
// back end watches for, and the runner of a shortcut by name.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "core/backend_types.h"

namespace core {

class TextControl;

struct ShortcutAction {
  std::string setting;       // the setting key that names the action's shortcut
  std::function<void()> run;  // queues jobs or calls back-end operations that return at once
};

// The actions in their fixed order, built anew; when two name one key, the later one has it.
std::vector<ShortcutAction> actions(TextControl& c);
// The recorded combinations to watch for, as (name, combination).
Combos combos(TextControl& c);
// "command:<index>", "translate_selection" or an action's setting key.
void run_combo(TextControl& c, const std::string& name);

// The name under which the user's AI command at `index` runs: "command:<index>".
inline constexpr std::string_view COMMAND_PREFIX = "command:";
std::string command_action(long index);
// The index a "command:<index>" name holds; none for any other name.
std::optional<long> command_index(std::string_view name);
// The names of the user's AI commands in `settings`, in their order.
std::vector<std::string> command_names(const base::Json& settings);
// The instruction of the user's AI command at `index` in `settings`; none past the list.
std::optional<std::string> command_instruction(const base::Json& settings, long index);

// The setting key of the action a double tap of `key` runs under the current settings, or
// none when the key is no tap key.
std::optional<std::string> tap_action(const Key& key);

}  // namespace core
