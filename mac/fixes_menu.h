#pragma once
// The menus of fixes under a misspelled word: the blocking pick menu (`_menu_pick`, also the
// pick menu of the suggestion, the browser profiles and the selection toolbar) and its
// spelling form `pick_spelling`; and the non-blocking fixes pop-up, which stays up while typing
// goes on and is driven by the arrows, Return and Escape that the key filter hands it.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/backend_types.h"
#include "mac/focused_field.h"
#include "platform/kit/panel.h"

namespace mac {

// (title, value), or nothing for a separator line.
using MenuEntry = std::optional<std::pair<std::string, std::string>>;
using Pick = std::function<void(const std::string&)>;

// Blocks until the user picks: a fix, the word itself (keep it as typed), or nothing (Escape).
// Never on the main thread.
std::optional<std::string> pick_spelling(const core::FieldRef& field, const std::string& word,
                                         const std::vector<std::string>& fixes,
                                         std::optional<long> start = std::nullopt);

// Shows the pop-up under the word at `start` and returns; pick(value) runs later, on a thread
// of its own, with the chosen fix or the word itself. No pop-up when the application gives no
// bounds for the word.
void show_fixes(const core::FieldRef& field, const std::string& word,
                const std::vector<std::string>& fixes, std::optional<long> start, Pick pick);
void hide_fixes();  // any thread
bool fixes_shown();
// Whether a point (Accessibility convention) falls inside the pop-up, edges included.
bool fixes_contains(double x, double y);

// The pop-up showing: its entries, their buttons, the highlighted entry and the callback.
struct FixesState {
  std::vector<MenuEntry> entries;
  std::vector<std::shared_ptr<platform::Button>> items;
  std::size_t index = 0;  // written on the main thread only
  Pick pick;
};

// Blocks the calling thread (never the main one) while the main thread shows a menu 4 points
// under `rect`, or at the mouse pointer without one; the chosen value or nothing.
std::optional<std::string> _menu_pick(const std::optional<ScreenRect>& rect,
                                      const std::vector<MenuEntry>& entries);

namespace detail {

// The state showing now, for the key filter to hand back with the key.
std::shared_ptr<FixesState> _fixes_state();
std::optional<ScreenRect> _fixes_frame();
// Main thread: a key for the pop-up that showed `expected` when the key came.
void _fixes_key(int keycode, const std::shared_ptr<FixesState>& expected);
// Main thread: the pop-up's panel (made at the first showing), for the screen to draw.
std::shared_ptr<platform::Panel> _fixes_panel();

}  // namespace detail
}  // namespace mac
