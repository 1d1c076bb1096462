#pragma once
// The keyboard input sources: whether the Hebrew layout is on, the switch to English or Hebrew
// that the core and the key filter ask for, and the tip for a user who deletes what was typed
// on the wrong layout.
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace mac {

// Input-source ids of each language, in order of preference.
extern const std::vector<std::pair<std::string, std::vector<std::string>>> LAYOUTS;

// The current input source is a Hebrew one; a plain flag the tap thread reads.
bool hebrew();
// Reads the current source and follows its changes (main thread, once at start).
void watch_layout();
// Queues the switch on the main thread and returns at once; a language none of whose sources
// is enabled changes nothing.
void set_layout(const std::string& language);

// What a change of input source tells the rest of the program, on the main thread: the tip
// offered (its key and its text, already translated) and the windows whose text direction
// follows the keyboard. Both do nothing until the interface installs them.
struct LayoutHooks {
  std::function<void(const std::string& key, const std::string& text)> tip{};
  std::function<void()> follow_keyboard{};
};
void set_layout_hooks(LayoutHooks hooks);

// Forgets the sources listed, the last own switch and the hooks, for a fresh simulated Mac.
void reset_input_sources();

}  // namespace mac
