#pragma once
// The four small windows put over other applications without taking the keyboard from them:
// the busy mark beside the caret of a field a model is working on, the ghost text the core
// proposes at the caret, the toolbar over text selected by mouse, and the sheet of the front
// application's menu shortcuts while right Command is held.
//
// The overlays' operations may be called from any thread; their window work runs on the main
// thread. The hide operations run for every key on the listener's thread and cost one test when
// nothing shows.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/backend_types.h"
#include "mac/focused_field.h"
#include "mac/key_filter.h"
#include "platform/desktop/accessibility.h"
#include "platform/desktop/screen.h"
#include "platform/kit/panel.h"

namespace mac {
class Overlays;
}

namespace ui {

inline constexpr double TOOLBAR_WAIT = 0.12;  // seconds for the application to select
inline constexpr double TOOLBAR_TIME = 8;     // seconds a toolbar stays without a key or click
inline constexpr int SELECTION_CLIMB = 40;    // parents searched for the selected text

// Menu-glyph numbers of AXMenuItemCmdGlyph and the symbols the sheet shows for them; glyphs
// 111 to 122 are F1 to F12.
inline constexpr std::pair<int, std::string_view> MENU_GLYPHS[] = {
    {2, "\u21E5"},  {3, "\u21E4"},  {4, "\u2324"},   {9, "Space"},   {10, "\u2326"},
    {11, "\u21A9"}, {23, "\u232B"}, {27, "\u238B"},  {98, "\u21DE"}, {107, "\u21DF"},
    {100, "\u2190"}, {101, "\u2192"}, {104, "\u2191"}, {106, "\u2193"}, {102, "\u2196"},
    {105, "\u2198"},
};

// The overlays role the back end is handed at start-up: the Mac's fixes menus with these
// pop-ups. ui's own windows and tests reach the pop-ups through it too.
std::shared_ptr<mac::Overlays> program_overlays();

// The target of the toolbar's buttons: each carries its action name, and a press runs it.
class _ToolbarButton {
 public:
  std::function<void(const std::string&)> run;  // the callback of the toolbar showing
  void press(const platform::Button& sender);
};

namespace detail {

// The ghost text's label: the first choice, the count of the others, then the Tab mark.
std::string _ghost_text(const core::Texts& choices);
// The ghost text's font size for a caret line that high.
double _ghost_font(double line_height);
// A selection that is one web address (http://, https:// or www.), with https:// put in front
// when it names no scheme; none for anything else.
std::optional<std::string> _web_address(const std::string& selection);
// The toolbar's buttons as (label, name): the actions (without translating a selection that
// cannot be edited), Copy, and the link when the selection is an address.
core::Combos _toolbar_buttons(const core::Combos& actions, const std::string& selection,
                              bool editable);
// The selection as Accessibility gives it, from the element or the nearest parent holding one;
// none when only white space or nothing is selected.
std::optional<std::string> _selection(const platform::ax::Element& focused);

// A menu of the shortcuts sheet: its title and (item title, keys text) for each item listed.
struct CheatMenu {
  std::string title;
  std::vector<std::pair<std::string, std::string>> items;
};
// The menus of the application's menu bar but the first, each with its items that have a
// shortcut, submenus down to three levels; menus without one are left out.
std::vector<CheatMenu> _menus(const platform::ax::Element& app);
// The keys text of an item from its AXMenuItemCmdGlyph, AXMenuItemCmdChar and
// AXMenuItemCmdModifiers; none when it has no key.
std::optional<std::string> _keys(const platform::ax::Value& glyph, const platform::ax::Value& key,
                                 const platform::ax::Value& modifiers);
// An item's title as the sheet shows it: past 31 characters, its first 30 and "…".
std::string _item_title(const std::string& title);
// The sheet's columns (indexes of the menus in each) and its size, for a visible frame.
struct CheatLayout {
  std::vector<std::vector<std::size_t>> columns;
  double tallest = 0, width = 0, height = 0;
};
CheatLayout _cheat_layout(const std::vector<CheatMenu>& menus, platform::Rect visible);

// What the listeners' threads read, for tests.
std::shared_ptr<const mac::Suggestion> _suggestion();
std::optional<mac::ScreenRect> _toolbar_frame();
bool _cheat_up();

// Main thread: each pop-up's panel once made (none before), for tests and the screen.
std::shared_ptr<platform::Panel> _busy_panel();
std::shared_ptr<platform::Panel> _ghost_panel();
std::shared_ptr<platform::Panel> _toolbar_panel();
std::shared_ptr<platform::Panel> _sheet_panel();

}  // namespace detail
}  // namespace ui
