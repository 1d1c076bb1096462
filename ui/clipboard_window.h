#pragma once
// The clipboard window: a dark window at the mouse pointer over whatever application the user
// is in, driven from the keyboard. A search field on top, four tabs (History, Snippets, Typed,
// Characters), a filter by kind and the list; picking an item puts it on the clipboard and
// pastes it into the application the window was opened over, and each item's menu changes
// its text first, pastes it in another form, acts on what it is, runs it in Terminal or saves
// it as a snippet. Typing searches all four tabs at once.
//
// One window object for the run, a new window at each opening; everything on the main thread,
// the slow work (a picture's text, typing a snippet, pasting) on threads of its own.
#include <sys/types.h>

#include <array>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "platform/kit/controls.h"
#include "platform/kit/menu.h"
#include "platform/kit/panel.h"
#include "platform/kit/table_view.h"
#include "ui/clip_actions.h"

namespace ui {

struct ClipKind {
  std::string_view title;
  std::optional<std::string_view> kind;  // none: All
};
inline constexpr std::array<std::string_view, 4> CLIP_TABS{"History", "Snippets", "Typed", "Characters"};
// The kinds each tab filters by, in the pop-up's order; none for Typed.
extern const std::array<std::vector<ClipKind>, 4> CLIP_KINDS;

enum class Origin { pinned, history, snippet, typed, character };

struct ListedRow {
  base::Json entry;
  Origin origin;
};

class ClipPanel : public std::enable_shared_from_this<ClipPanel> {
 public:
  static constexpr double WIDTH = 600, HEIGHT = 560;

  std::shared_ptr<platform::Panel> panel;  // none while closed
  std::vector<ListedRow> rows;
  int tab = 0;
  std::size_t kind = 0;  // the pop-up's item: an index into the tab's kinds
  std::shared_ptr<platform::TextField> search, typed_off;
  std::vector<std::shared_ptr<platform::Button>> tabs;
  std::shared_ptr<platform::Button> kinds;  // the pop-up of the tab's kinds
  std::shared_ptr<platform::TableView> table;
  std::shared_ptr<platform::ProgressIndicator> spinner;
  std::optional<long> monitor;
  std::optional<pid_t> opened_over;
  long acting = -1;
  std::vector<ClipAction> clip_actions;
  bool pasting = false;
  bool reading = false;

  void open();
  void paint_tabs();
  void filter();
  void select(long row);
  // The event to pass on to the search field, or none when handled.
  std::optional<platform::AppEvent> key(const platform::AppEvent& event);
  void fill_actions(platform::Menu& menu, long row);
  void paste(long row, bool image_text = false, bool plain = false, bool run = true);
  // `text`: what to paste in place of the entry's own; `styled`: forms written first.
  void put(const base::Json& entry, Origin origin, const std::optional<std::string>& text,
           const std::map<std::string, std::string>& styled = {}, bool plain = false);
  void pin(long row);
  void remove(long row);
  void close();

  // The views' actions.
  void switchMode(int to);
  void switchKind(std::size_t to);
  void choose(long row);
  void saveSnippet();
  // The action menu popped up under the selected row (Option-T).
  void show_actions();

 private:
  std::shared_ptr<platform::View> cell(long row);
  void tab_to(int to);
  void pick_kinds();
};

// The window object, made at the first show_clipboard; main thread.
extern std::shared_ptr<ClipPanel> _clip_panel;

// Opens the window, or closes it when open. Any thread.
void show_clipboard();

std::string _clip_title(const base::Json& entry, Origin origin);
// A picture's file: in details/ for a snippet, in images/ otherwise.
std::filesystem::path _clip_image(const base::Json& entry, Origin origin);

// The rows the list shows for the query (lower case) on the tab, by the kind unless searching.
std::vector<ListedRow> _listed(const std::string& query, int tab, std::optional<std::string> kind);

namespace detail {
// Where the window's top-left corner goes for the pointer: as near it as the visible frame
// (AppKit coordinates) allows.
platform::Rect _clip_frame(platform::Point pointer, platform::Rect visible);
}  // namespace detail

}  // namespace ui
