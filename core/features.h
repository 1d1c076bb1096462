#pragma once
// The controller's key and mouse handlers, shortcut runner and typing jobs, which the core's
// typing, editing and shortcut modules provide. Until a module is linked in, its slots do
// nothing, so the controller and its worker run without it.
#include <functional>
#include <optional>
#include <string>
#include <variant>

#include "core/backend_types.h"

namespace core {

class TextControl;

// An instruction text, or a function that builds the prompt from the text.
using Prompt = std::variant<std::string, std::function<std::string(const std::string&)>>;

struct Features {
  // The listeners' handlers, run on their threads; they only update fields and queue jobs.
  std::function<void(TextControl&, const Key&, bool injected)> on_press =
      [](TextControl&, const Key&, bool) {};
  std::function<void(TextControl&, const Key&, bool injected)> on_release =
      [](TextControl&, const Key&, bool) {};
  std::function<void(TextControl&, double x, double y, MouseButton, bool pressed)> on_click =
      [](TextControl&, double, double, MouseButton, bool) {};
  // Recorded shortcuts: the runner by name and the (name, combination) pairs to watch for.
  std::function<void(TextControl&, const std::string&)> run_combo =
      [](TextControl&, const std::string&) {};
  std::function<Combos(TextControl&)> combos = [](TextControl&) { return Combos{}; };
  // Every key (none for a click) hides the suggestion shown; a new one may follow a pause.
  std::function<void(TextControl&, const std::optional<Key>&)> wait_to_suggest =
      [](TextControl&, const std::optional<Key>&) {};

  // The jobs the queueing operations put on the worker.
  std::function<void(TextControl&, const std::optional<std::string>& typed)> check_active_text =
      [](TextControl&, const std::optional<std::string>&) {};
  std::function<void(TextControl&, const std::string& typed)> enforce_layout =
      [](TextControl&, const std::string&) {};
  std::function<void(TextControl&, const Prompt&, const std::optional<std::string>& start)>
      revise_active_text = [](TextControl&, const Prompt&, const std::optional<std::string>&) {};
  std::function<void(TextControl&, const std::optional<std::string>& given,
                     const std::optional<std::string>& start)>
      read_selection = [](TextControl&, const std::optional<std::string>&,
                          const std::optional<std::string>&) {};
  std::function<void(TextControl&)> flip_active_text = [](TextControl&) {};
  // The prompt that applies a user's command instruction to a text.
  std::function<std::string(const std::string& instruction, const std::string& text)>
      command_prompt = [](const std::string& instruction, const std::string&) {
        return instruction;
      };
};

}  // namespace core
