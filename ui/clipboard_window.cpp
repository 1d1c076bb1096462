#include "ui/clipboard_window.h"

#include <unistd.h>

#include <cmath>
#include <thread>

#include "base/files.h"
#include "base/log.h"
#include "base/regex.h"
#include "base/text.h"
#include "core/clip_classifiers.h"
#include "core/day_counts.h"
#include "core/emoji.h"
#include "core/markdown_html.h"
#include "core/settings.h"
#include "core/snippet_fields.h"
#include "core/text_actions.h"
#include "core/text_helpers.h"
#include "mac/dispatch.h"
#include "memory/told_once.h"
#include "platform/desktop/key_codes.h"
#include "platform/desktop/pasteboard.h"
#include "platform/desktop/screen.h"
#include "platform/desktop/workspace.h"
#include "platform/kit/application.h"
#include "platform/kit/fonts.h"
#include "ui/clip_row.h"
#include "ui/clipboard_store.h"
#include "ui/clipboard_watcher.h"
#include "ui/interface_language.h"
#include "ui/json_fields.h"
#include "ui/menu_items.h"
#include "ui/open_windows.h"
#include "ui/paste_back.h"
#include "ui/picture_text.h"
#include "ui/snippet_typing.h"
#include "ui/snippets.h"
#include "ui/styled_copies.h"
#include "ui/terminal_run.h"
#include "ui/text_window.h"
#include "ui/typed_store.h"
#include "ui/window_behaviour.h"
#include "ui/window_look.h"

namespace ui {

const std::array<std::vector<ClipKind>, 4> CLIP_KINDS{{
    {{"All", std::nullopt}, {"Pinned", "pinned"}, {"Text", "text"}, {"Links", "link"}, {"Images", "image"}},
    {{"All", std::nullopt}, {"Text", "text"}, {"Links", "link"}, {"Images", "image"}, {"With Trigger", "trigger"}},
    {},
    {{"All", std::nullopt}, {"Emoji", "emoji"}, {"Emoticons", "face"}, {"Symbols", "symbol"}},
}};

std::shared_ptr<ClipPanel> _clip_panel;

namespace {

namespace fs = std::filesystem;
namespace pb = platform::pasteboard;
using ui::detail::_box;
using ui::detail::_clip_frame;
using ui::detail::_dark_panel;
using ui::detail::_hide_app;
using ui::detail::_label;
using ui::detail::_rgb;
using ui::detail::_visible_frame_under_pointer;
using base::Json;
using platform::Color;
using platform::Rect;

constexpr double SEARCH_HEIGHT = 46, TAB_WIDTH = 92, TAB_HEIGHT = 32, TAB_GAP = 4;
// A tab's title keeps the button's insets clear on both sides.
constexpr double TAB_PADDING = 20;
constexpr double KINDS_WIDTH = 130, KINDS_HEIGHT = 28, LIST_BOTTOM = 30;
constexpr double PICTURE_ROW = 190, TEXT_ROW = 44, TEXT_LEFT = 54;
constexpr std::size_t TOOL_TIP = 1000, TYPED_TITLE = 70, CLIP_TITLE = 80, SNIPPET_NAME = 40;
constexpr const char* KEY_HINT =
    "\u21a9 paste   \u21e7\u21a9 as text   \u23181\u20139   \u2325P pin   \u2325\u232b remove   "
    "\u2325T change   \u2325F filter   \u2190 \u2192 tabs   esc";
constexpr const char* TYPED_OFF =
    "Typed keeps what you type into fields, so text a page or an app lost can be pasted back.\n\n"
    "It is off. To turn it on: Settings \u2192 Privacy \u2192 \"Keep what you type\".";

constexpr Color TAB_FILL = _rgb(35, 38, 58);
constexpr Color ICON = _rgb(200, 204, 225);

// The digits 1 to 9 with Command, by key position.
constexpr std::array<int, 9> DIGIT_KEYS{platform::KEY_1, platform::KEY_2, platform::KEY_3,
                                        platform::KEY_4, platform::KEY_5, platform::KEY_6,
                                        platform::KEY_7, platform::KEY_8, platform::KEY_9};

using mac::_on_main;

platform::Font font(double size, const std::string& weight = "regular") {
  platform::Font f;
  f.size = size;
  f.weight = weight;
  return f;
}

platform::MenuItem menu_item(const std::string& title, bool enabled, std::function<void()> act) {
  platform::MenuItem i;
  i.title = title;
  i.enabled = enabled;
  i.action = [act = std::move(act)](const platform::MenuItem&) { act(); };
  return i;
}

std::string origin_name(Origin origin) {
  switch (origin) {
    case Origin::pinned: return "pinned";
    case Origin::history: return "history";
    case Origin::snippet: return "snippet";
    case Origin::typed: return "typed";
    case Origin::character: return "character";
  }
  return "";
}

bool is_clip(Origin origin) { return origin == Origin::pinned || origin == Origin::history; }
bool has_picture(const Json& entry) { return !string_at(entry, "image").empty(); }
bool runs(const ListedRow& row) {
  return row.origin == Origin::snippet && row.entry.value("run", false) == true;
}

// Every run of white space made one space.
std::string single(const std::string& text) { return base::text::join(base::text::split_ws(text), " "); }

std::string cut(const std::string& text, std::size_t most) {
  return base::text::length(text) > most ? base::text::slice(text, 0, long(most)) + "\u2026" : text;
}

bool contains(const std::string& haystack, const std::string& query) {
  return base::text::lower(haystack).find(query) != std::string::npos;
}

// The "rgb(r, g, b)" colour of a detection.
std::optional<Color> colour_of(const std::string& rgb) {
  static const base::Regex parts(R"(rgb\((\d+), (\d+), (\d+)\))");
  auto m = parts.fullmatch(rgb);
  if (!m) return std::nullopt;
  return _rgb(std::stod(m->group(1)), std::stod(m->group(2)), std::stod(m->group(3)));
}

std::vector<ListedRow> tab_rows(const std::string& query, int tab, const std::optional<std::string>& kind) {
  std::vector<ListedRow> out;
  auto keep = [&](const Json& entry, Origin origin, const std::string& haystack) {
    if (!contains(haystack, query)) return;
    if (!_is_kind(kind, entry, origin_name(origin))) return;
    out.push_back({entry, origin});
  };
  switch (tab) {
    case 0: {
      const Json& clips = _load_clips();
      for (const auto& [list, origin] : {std::pair{"pinned", Origin::pinned}, std::pair{"history", Origin::history}})
        for (const auto& entry : clips.value(list, Json::array()))
          keep(entry, origin, has_picture(entry) ? "image" : string_at(entry, "text"));
      break;
    }
    case 1:
      for (const auto& row : _load_details()) {
        if (!row.is_object() || (string_at(row, "text").empty() && !has_picture(row))) continue;
        keep(row, Origin::snippet,
             string_at(row, "name") + " " + string_at(row, "trigger") + " " + string_at(row, "text"));
      }
      break;
    case 2:
      for (const auto& entry : _load_typed())
        keep(entry, Origin::typed, string_at(entry, "app") + " " + string_at(entry, "text"));
      break;
    case 3: {
      const auto words = base::text::split_ws(query);
      for (const auto& face : EMOTICONS) {
        const std::string named = base::text::lower(std::string(face.name) + " " + std::string(face.trigger));
        if (!std::all_of(words.begin(), words.end(),
                         [&](const std::string& w) { return named.find(w) != std::string::npos; }))
          continue;
        const Json entry{{"text", face.text}, {"name", face.name}, {"kind", "face"}, {"trigger", face.trigger}};
        if (_is_kind(kind, entry, "character")) out.push_back({entry, Origin::character});
      }
      for (const auto& e : core::find_emoji(query)) {
        const Json entry{{"text", e.character}, {"name", e.name}, {"kind", e.kind}};
        if (_is_kind(kind, entry, "character")) out.push_back({entry, Origin::character});
      }
      break;
    }
    default: break;
  }
  return out;
}

}  // namespace

// ---- Titles and pictures

std::string _clip_title(const Json& entry, Origin origin) {
  const std::string text = string_at(entry, "text");
  switch (origin) {
    case Origin::character:
      if (string_at(entry, "kind") == "face") return text + "   " + tr(string_at(entry, "name"));
      {
        const std::string name = base::text::lower(string_at(entry, "name"));
        return base::text::upper(base::text::slice(name, 0, 1)) + base::text::slice(name, 1);
      }
    case Origin::typed:
      return string_at(entry, "app") + " \u00b7 " + cut(single(text), TYPED_TITLE);
    case Origin::snippet:
      if (has_picture(entry)) return string_at(entry, "name") + " " + tr("(image)");
      return string_at(entry, "name") + ": " + single(text);
    case Origin::pinned:
    case Origin::history:
      if (has_picture(entry)) {
        const Json size = entry.value("size", Json::array());
        std::string title = tr("Image {} \u00d7 {}");
        for (std::size_t i = 0; i < 2; ++i) {
          const auto at = title.find("{}");
          const std::string side = size.is_array() && size.size() > i && size[i].is_number()
                                       ? std::to_string(size[i].get<long>())
                                       : "?";
          if (at != std::string::npos) title.replace(at, 2, side);
        }
        return title;
      }
      return cut(single(text), CLIP_TITLE);
  }
  return text;
}

fs::path _clip_image(const Json& entry, Origin origin) {
  return (origin == Origin::snippet ? DETAILS_FILES() : CLIPBOARD_IMAGES()) / string_at(entry, "image");
}

std::vector<ListedRow> _listed(const std::string& query, int tab, std::optional<std::string> kind) {
  const bool searching = !core::blank(query);
  std::vector<ListedRow> rows = tab_rows(query, tab, searching ? std::nullopt : kind);
  if (!searching) return rows;
  for (int other = 0; other < int(CLIP_TABS.size()); ++other) {
    if (other == tab) continue;
    auto more = tab_rows(query, other, std::nullopt);
    rows.insert(rows.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
  }
  return rows;
}

namespace detail {

Rect _clip_frame(platform::Point pointer, Rect visible) {
  const double W = ClipPanel::WIDTH, H = ClipPanel::HEIGHT;
  const double x = std::max(visible.x, std::min(pointer.x, visible.x + visible.width - W));
  const double y = std::max(visible.y, std::min(pointer.y - H, visible.y + visible.height - H));
  return {x, y, W, H};
}

}  // namespace detail

// ---- Opening

void ClipPanel::open() {
  if (panel) {
    panel->make_key_and_order_front();
    return;
  }
  const auto front = platform::workspace::frontmost_application();
  opened_over = front && front->pid != getpid() ? std::optional(front->pid) : std::nullopt;
  tab = 0;
  kind = 0;
  const double W = WIDTH, H = HEIGHT;
  std::weak_ptr<ClipPanel> weak = weak_from_this();
  auto delegate = std::make_shared<platform::WindowDelegate>();
  delegate->window_did_resign_key = [weak] {
    if (auto self = weak.lock()) self->close();
  };
  delegate->window_will_close = [weak] {
    if (auto self = weak.lock()) self->close();
  };
  auto [window, content] = _dark_panel(delegate, W, H, platform::StyleBorderless);
  window->identifier = "clipboard";  // a dark panel has no title to name it by
  panel = window;

  // The search box.
  const double search_y = H - MARGIN - SEARCH_HEIGHT;
  auto box = _box(content, MARGIN, search_y, W - 2 * MARGIN, SEARCH_HEIGHT, 12, INPUT_WELL);
  _label(box, tr("\u2315"), 14, 11, 20, {18, "regular", PLACEHOLDER_GREY, true, 24});
  search = platform::TextField::make({40, 11, W - 2 * MARGIN - 40 - 44, 24});
  search->font = font(17);
  search->text_color = WHITE;
  search->bezeled = search->bordered = search->draws_background = search->focus_ring = false;
  search->placeholder_attributed_string =
      platform::StyledText{tr("Type to search\u2026"), PLACEHOLDER_GREY, font(17),
                           platform::TextAlignment::Natural, platform::WritingDirection::Natural};
  search->on_change = [weak](platform::TextField&) {
    if (auto self = weak.lock()) self->filter();
  };
  box->add_subview(search);
  spinner = platform::ProgressIndicator::make({W - 2 * MARGIN - 36, 13, 20, 20});
  spinner->displayed_when_stopped = false;
  box->add_subview(spinner);

  // The tabs and the kinds.
  const double tabs_y = search_y - 12 - TAB_HEIGHT;
  tabs.clear();
  double tab_x = MARGIN;
  for (int i = 0; i < int(CLIP_TABS.size()); ++i) {
    const std::string title = tr(std::string(CLIP_TABS[std::size_t(i)]));
    // Wide enough for the title in the chosen tab's heavier type, in either language.
    const double width = std::max(
        TAB_WIDTH, std::ceil(platform::fonts::width(title, font(15, "semibold"))) + TAB_PADDING);
    auto b = platform::Button::make({tab_x, tabs_y, width, TAB_HEIGHT});
    tab_x += width + TAB_GAP;
    b->title = title;
    b->bordered = false;
    b->wants_layer = true;
    b->layer.corner_radius = 8;
    b->tag = i;
    b->action = [weak](platform::Button& sender) {
      if (auto self = weak.lock()) self->switchMode(int(sender.tag));
    };
    content->add_subview(b);
    tabs.push_back(b);
  }
  kinds = platform::Button::make({W - MARGIN - KINDS_WIDTH, tabs_y + 2, KINDS_WIDTH, KINDS_HEIGHT});
  kinds->title_color = WHITE;
  kinds->title_font = font(13);
  kinds->bordered = false;
  kinds->wants_layer = true;
  kinds->layer.corner_radius = 6;
  kinds->layer.background = TAB_FILL;
  kinds->action = [weak](platform::Button&) {
    if (auto self = weak.lock()) self->pick_kinds();
  };
  content->add_subview(kinds);

  // The list.
  const double list_top = tabs_y - 8;
  const Rect list_area{MARGIN, LIST_BOTTOM, W - 2 * MARGIN, list_top - LIST_BOTTOM};
  auto scroll = platform::ScrollView::make(list_area);
  scroll->draws_background = false;
  scroll->has_vertical_scroller = true;
  table = platform::TableView::make({0, 0, list_area.width, list_area.height});
  table->column_width = list_area.width;
  table->row_spacing = 4;
  auto source = std::make_shared<platform::TableSource>();
  source->number_of_rows = [weak] {
    auto self = weak.lock();
    return self ? long(self->rows.size()) : 0L;
  };
  source->height_of_row = [weak](long row) {
    auto self = weak.lock();
    if (!self || row < 0 || row >= long(self->rows.size())) return TEXT_ROW;
    return has_picture(self->rows[std::size_t(row)].entry) ? PICTURE_ROW : TEXT_ROW;
  };
  source->row_view_for_row = [](long) -> std::shared_ptr<platform::TableRowView> { return _ClipRow::make(); };
  source->view_for_row = [weak](long row) -> std::shared_ptr<platform::View> {
    auto self = weak.lock();
    return self ? self->cell(row) : nullptr;
  };
  table->source = source;
  platform::Menu menu;
  menu.autoenables_items = false;
  table->menu = menu;
  table->menu_needs_update = [weak](platform::Menu& m) {
    if (auto self = weak.lock()) self->fill_actions(m, self->table->clicked_row);
  };
  table->double_action = [weak](platform::TableView& t) {
    if (auto self = weak.lock()) self->choose(t.clicked_row);
  };
  scroll->set_document_view(table);
  content->add_subview(scroll);
  typed_off = _label(content, tr(TYPED_OFF), MARGIN + 24, list_top - 24 - 120, list_area.width - 48,
                     {14, "regular", DIM, false, 120});
  typed_off->wraps = true;
  typed_off->truncates_tail = false;

  _label(content, tr(KEY_HINT), MARGIN, 8, W - 2 * MARGIN, {11, "regular", PLACEHOLDER_GREY, false, std::nullopt});

  if (rtl()) mirror(content);
  paint_tabs();
  filter();

  panel->set_frame(_clip_frame(platform::mouse_location(), _visible_frame_under_pointer()));
  monitor = platform::application::add_local_key_monitor([weak](const platform::AppEvent& event) {
    auto self = weak.lock();
    return self ? self->key(event) : std::optional(event);
  });
  set_open_window(MainWindow::clipboard, panel);
  platform::application::activate(true);
  panel->make_key_and_order_front();
  panel->make_first_responder(search);
}

void ClipPanel::paint_tabs() {
  const auto& shown = CLIP_KINDS[std::size_t(tab)];
  kind = std::min(kind, shown.empty() ? 0 : shown.size() - 1);
  kinds->title = shown.empty() ? "" : tr(std::string(shown[kind].title));
  for (int i = 0; i < int(tabs.size()); ++i) {
    auto& b = *tabs[std::size_t(i)];
    const bool chosen = i == tab;
    b.layer.background = chosen ? std::optional(TAB_FILL) : std::nullopt;
    b.title_font = font(15, chosen ? "semibold" : "regular");
    b.title_color = chosen ? WHITE : DIM;
  }
}

void ClipPanel::filter() {
  const std::string query = base::text::lower(search ? search->string_value() : "");
  const bool searching = !core::blank(query);
  const auto& shown = CLIP_KINDS[std::size_t(tab)];
  std::optional<std::string> chosen;
  if (!shown.empty() && shown[kind].kind) chosen = std::string(*shown[kind].kind);
  rows = _listed(query, tab, chosen);
  for (auto& b : tabs) b->hidden = searching;
  kinds->hidden = searching || shown.empty();
  typed_off->hidden = searching || tab != 2 || core::setting_on("keep_typing");
  table->reload_data();
  select(0);
}

void ClipPanel::select(long row) {
  if (rows.empty()) return;
  row = std::clamp(row, 0L, long(rows.size()) - 1);
  table->select_row_indexes({row});
  table->scroll_row_to_visible(row);
}

// ---- Keys

void ClipPanel::tab_to(int to) {
  if (to == tab) return;
  tab = to;
  kind = 0;
  paint_tabs();
  filter();
}

void ClipPanel::switchMode(int to) {
  tab_to(to);
  if (panel) panel->make_first_responder(search);
}

void ClipPanel::switchKind(std::size_t to) {
  kind = to;
  paint_tabs();
  filter();
  if (panel) panel->make_first_responder(search);
}

void ClipPanel::pick_kinds() {
  const auto& shown = CLIP_KINDS[std::size_t(tab)];
  platform::Menu menu;
  std::weak_ptr<ClipPanel> weak = weak_from_this();
  for (std::size_t i = 0; i < shown.size(); ++i) {
    auto item = menu_item(tr(std::string(shown[i].title)), true, [weak, i] {
      if (auto self = weak.lock()) self->switchKind(i);
    });
    item.state = i == kind ? 1 : 0;
    menu.items.push_back(std::move(item));
  }
  const platform::Point at = panel->convert_point_to_screen(kinds->convert_to_window({0, 0}));
  platform::pop_up_menu(menu, kind, at.x, at.y);
}

std::optional<platform::AppEvent> ClipPanel::key(const platform::AppEvent& event) {
  if (!panel || event.type != platform::AppEvent::KeyDown || event.window.lock() != panel) return event;
  const bool command = event.modifier_flags & platform::EventModifierCommand;
  const bool option = event.modifier_flags & platform::EventModifierOption;
  const bool shift = event.modifier_flags & platform::EventModifierShift;
  const long selected = table->selected_row();
  const int last = int(CLIP_TABS.size()) - 1;
  if (command) {
    const auto digit = std::find(DIGIT_KEYS.begin(), DIGIT_KEYS.end(), event.key_code);
    if (digit == DIGIT_KEYS.end()) return event;
    const long wanted = long(digit - DIGIT_KEYS.begin());
    select(wanted);
    if (wanted < long(rows.size())) paste(wanted);
    return std::nullopt;
  }
  if (option) {
    switch (event.key_code) {
      case platform::KEY_F: {
        const auto& shown = CLIP_KINDS[std::size_t(tab)];
        if (shown.empty()) return std::nullopt;
        switchKind((kind + 1) % shown.size());
        return std::nullopt;
      }
      case platform::KEY_P: pin(selected); return std::nullopt;
      case platform::KEY_DELETE: remove(selected); return std::nullopt;
      case platform::KEY_T: show_actions(); return std::nullopt;
      case platform::KEY_RETURN:
      case platform::KEY_ENTER: paste(selected, true, shift); return std::nullopt;
      default: return event;
    }
  }
  switch (event.key_code) {
    case platform::KEY_DOWN: select(selected + 1); return std::nullopt;
    case platform::KEY_UP: select(std::max(0L, selected - 1)); return std::nullopt;
    case platform::KEY_RETURN:
    case platform::KEY_ENTER: paste(selected, shift, shift); return std::nullopt;
    case platform::KEY_ESCAPE: close(); return std::nullopt;
    case platform::KEY_TAB: tab_to(tab == last ? 0 : tab + 1); return std::nullopt;
    case platform::KEY_LEFT:
    case platform::KEY_RIGHT: {
      const bool back = (event.key_code == platform::KEY_LEFT) != rtl();
      tab_to(std::clamp(tab + (back ? -1 : 1), 0, last));
      return std::nullopt;
    }
    default: return event;
  }
}

// ---- Cells

std::shared_ptr<platform::View> ClipPanel::cell(long row) {
  if (row < 0 || row >= long(rows.size())) return nullptr;
  const ListedRow& listed = rows[std::size_t(row)];
  const Json& entry = listed.entry;
  const std::string text = string_at(entry, "text");
  const bool picture = has_picture(entry);
  const bool styled = entry.contains("rich") && entry["rich"].is_object() && !entry["rich"].empty();
  const double w = table->column_width, h = picture ? PICTURE_ROW : TEXT_ROW;
  auto view = platform::View::make({0, 0, w, h});
  if (picture) {
    auto preview = platform::ImageView::make({TEXT_LEFT, 34, w - 98, h - 44});
    preview->image = platform::Image::from_file(_clip_image(entry, listed.origin).string());
    view->add_subview(preview);
  }
  // The icon: what the row is, in order of precedence.
  std::string icon = "\u00b6";
  std::optional<Color> tint;
  double icon_size = 16;
  if (listed.origin == Origin::character) {
    icon = string_at(entry, "kind") == "face" ? "\u263a" : text;
  } else if (listed.origin == Origin::typed) {
    icon = "\u2328";
  } else if (listed.origin == Origin::pinned) {
    icon = tr("\U0001f4cc");
  } else if (picture) {
    icon = "\U0001f5bc";
  } else if (auto found = _detected(text)) {
    static const std::map<std::string, std::string> icons{{"phone", "\U0001f4de"}, {"email", "\u2709\ufe0f"},
                                                          {"address", "\U0001f4cd"}, {"date", "\U0001f4c5"},
                                                          {"color", "\u25cf"}};
    icon = icons.at(found->kind);
    if (found->kind == "color") {
      icon_size = 22;
      if (listed.origin == Origin::history || listed.origin == Origin::snippet) tint = colour_of(found->value);
    }
  }
  const double icon_y = picture ? h - 22 - 11 : (h - 22) / 2;
  _label(view, icon, 14, icon_y, 26, {icon_size, "regular", tint.value_or(ICON), true, 22});
  auto title = _label(view, _clip_title(entry, listed.origin), TEXT_LEFT, picture ? h - 22 - 11 : 11,
                      w - TEXT_LEFT - (picture || styled ? 170 : 44), {15, "regular", WHITE, false, std::nullopt});
  title->tool_tip = base::text::slice(text, 0, long(TOOL_TIP));
  if (picture || styled) {
    auto button = platform::Button::make({w - 44 - 116, picture ? h - 26 - 9 : 9, 116, 26});
    button->title = tr(picture ? "Paste Text \u21e7\u21a9" : "Plain \u21e7\u21a9");
    button->tool_tip = tr(picture ? "Paste the text in the image instead of the image"
                                  : "Paste the text without the styling it was copied with");
    button->bordered = false;
    button->wants_layer = true;
    button->layer.corner_radius = 8;
    button->layer.background = TAB_FILL;
    button->title_color = WHITE;
    button->title_font = font(13);
    std::weak_ptr<ClipPanel> weak = weak_from_this();
    button->action = [weak, row](platform::Button&) {
      if (auto self = weak.lock()) self->paste(row, true, true);
    };
    view->add_subview(button);
  }
  if (row < 9)
    _label(view, "\u2318" + std::to_string(row + 1), w - 36, picture ? h - 20 - 12 : 12, 30,
           {12, "regular", DIM, false, std::nullopt});
  if (rtl()) mirror(view);
  return view;
}

// ---- Picking and pasting

void ClipPanel::choose(long row) { paste(row); }

void ClipPanel::paste(long row, bool image_text, bool plain, bool run) {
  if (row < 0 || row >= long(rows.size())) return;
  const ListedRow listed = rows[std::size_t(row)];
  const std::string text = string_at(listed.entry, "text");
  if (runs(listed) && !core::blank(text) && run) {
    close();
    run_in_terminal(text);
    return;
  }
  static const base::Regex placeholder{core::SNIPPET_FIELDS};
  if (listed.origin == Origin::snippet && placeholder.contains(text)) {
    const auto app = opened_over;
    close();
    std::thread([text, app] { _type_snippet(text, app); }).detach();
    return;
  }
  if (!image_text || !has_picture(listed.entry)) {
    put(listed.entry, listed.origin, std::nullopt, {}, plain);
    return;
  }
  if (reading) {
    platform::application::beep();
    return;
  }
  reading = true;
  spinner->start_animation();
  std::weak_ptr<ClipPanel> weak = weak_from_this();
  std::thread([weak, listed, picture = _clip_image(listed.entry, listed.origin)] {
    std::string read;
    try {
      read = _read_image(picture);
    } catch (const std::exception& e) {
      base::log::failed("Image text failed", e);
    }
    _on_main([weak, listed, read] {
      auto self = weak.lock();
      if (!self) return;
      self->reading = false;
      if (self->spinner) self->spinner->stop_animation();
      if (!self->panel) return;
      if (core::blank(read)) {
        platform::application::beep();
        return;
      }
      self->put(listed.entry, listed.origin, read);
    });
  }).detach();
}

void ClipPanel::put(const Json& entry, Origin origin, const std::optional<std::string>& text,
                    const std::map<std::string, std::string>& styled, bool plain) {
  core::tally("clip");
  const bool paste_too = core::setting_on("clipboard_paste");
  std::optional<BoardSnapshot> snapshot;
  if ((origin == Origin::snippet || origin == Origin::character) && paste_too) snapshot = _board_items();
  pb::clear_contents();
  for (const auto& [type, data] : styled) pb::set_data(data, type);
  const bool picture = has_picture(entry);
  if (text) {
    pb::set_string(*text);
  } else if (picture) {
    if (auto bytes = base::files::read(_clip_image(entry, origin))) pb::set_data(*bytes, pb::TypePNG);
  } else {
    if (!plain && entry.contains("rich") && entry["rich"].is_object())
      for (const auto& [type, name] : entry["rich"].items())
        if (name.is_string())
          if (auto bytes = base::files::read(CLIPBOARD_IMAGES() / name.get<std::string>()))
            pb::set_data(*bytes, type);
    pb::set_string(string_at(entry, "text"));
  }
  if (origin == Origin::snippet) pb::set_data("", pb::TypeConcealed);
  _clip_change = pb::change_count();
  if (origin == Origin::history) _add_clip(entry);
  const auto target = open_window(MainWindow::text_tools) ? std::nullopt : opened_over;
  close();
  if (paste_too)
    _paste_into(target, snapshot, picture && !text ? "" : text.value_or(string_at(entry, "text")));
}

// ---- Pinning and removing

void ClipPanel::pin(long row) {
  if (row < 0 || row >= long(rows.size()) || !is_clip(rows[std::size_t(row)].origin)) return;
  const ListedRow listed = rows[std::size_t(row)];
  Json& clips = _load_clips();
  const bool pinned = listed.origin == Origin::pinned;
  Json& from = clips[pinned ? "pinned" : "history"];
  Json& to = clips[pinned ? "history" : "pinned"];
  const auto at = std::find(from.begin(), from.end(), listed.entry);
  if (at == from.end()) return;
  from.erase(at);
  to.insert(to.begin(), listed.entry);
  _save_clips();
  filter();
}

void ClipPanel::remove(long row) {
  if (row < 0 || row >= long(rows.size())) return;
  const ListedRow listed = rows[std::size_t(row)];
  if (listed.origin == Origin::snippet || listed.origin == Origin::character) return;
  if (listed.origin == Origin::typed) {
    _change_typed([&](Json& entries) {
      Json kept = Json::array();
      for (const auto& e : entries)
        if (e != listed.entry) kept.push_back(e);
      entries = kept;
    });
  } else {
    Json& list = _load_clips()[listed.origin == Origin::pinned ? "pinned" : "history"];
    const auto at = std::find(list.begin(), list.end(), listed.entry);
    if (at == list.end()) return;
    list.erase(at);
    _save_clips();
  }
  filter();
  select(row);
}

// ---- The action menu

void ClipPanel::fill_actions(platform::Menu& menu, long row) {
  menu.items.clear();
  menu.autoenables_items = false;
  acting = row;
  clip_actions.clear();
  pasting = false;
  if (row < 0 || row >= long(rows.size())) return;
  const ListedRow listed = rows[std::size_t(row)];
  const std::string text = string_at(listed.entry, "text");
  const bool has_text = !text.empty() && !has_picture(listed.entry);
  std::weak_ptr<ClipPanel> weak = weak_from_this();
  const auto item = menu_item;
  auto put_text = [weak, listed](const std::string& pasted, std::map<std::string, std::string> styled = {}) {
    return std::function<void()>([weak, listed, pasted, styled] {
      if (auto self = weak.lock()) self->put(listed.entry, listed.origin, pasted, styled, true);
    });
  };
  // 1. The text actions, each only where it changes the text.
  for (const auto& action : core::TEXT_ACTIONS) {
    const auto changed = has_text ? core::apply_text_action(action, text) : std::nullopt;
    menu.items.push_back(item(tr(action.label), changed.has_value(), changed ? put_text(*changed) : std::function<void()>([] {})));
  }
  // 2. What the clip is, and its other forms.
  std::vector<platform::MenuItem> extra;
  const auto found = has_text ? _detected(text) : std::nullopt;
  if (found && found->kind == "color") {
    pasting = true;
    extra.push_back(item(base::text::replace_all(tr("Paste as {}"), "{}", found->value), true, put_text(found->value)));
  } else if (has_text) {
    clip_actions = _clip_actions(text);
    for (const auto& a : clip_actions)
      extra.push_back(item(base::text::replace_all(tr(a.title), "{}", a.fill), true, [weak, act = a.act] {
        if (auto self = weak.lock()) self->close();
        act();
      }));
  }
  if (has_text && is_clip(listed.origin)) {
    if (auto markdown = _clip_markdown(listed.entry, origin_name(listed.origin)); markdown && *markdown != text)
      extra.push_back(item(tr("Paste as Markdown"), true, put_text(*markdown)));
    if (!listed.entry.contains("rich") && core::looks_markdown(text)) {
      auto [plain_text, forms] = _styled_paste(text);
      extra.push_back(item(tr("Paste as Styled Text"), true, put_text(plain_text, forms)));
    }
  }
  if (!extra.empty()) {
    menu.items.push_back(separator());
    menu.items.insert(menu.items.end(), extra.begin(), extra.end());
  }
  // 3. to 5.
  menu.items.push_back(separator());
  if (has_text && !core::blank(text) && listed.origin != Origin::character) {
    if (runs(listed)) {
      menu.items.push_back(item(tr("Paste"), true, [weak, row] {
        if (auto self = weak.lock()) self->paste(row, false, false, false);
      }));
    } else {
      menu.items.push_back(item(tr("Run in Terminal"), true, [weak, text] {
        if (auto self = weak.lock()) self->close();
        run_in_terminal(text);
      }));
    }
  }
  menu.items.push_back(item(tr("Save as Snippet\u2026"), listed.origin != Origin::snippet, [weak] {
    if (auto self = weak.lock()) self->saveSnippet();
  }));
}

void ClipPanel::show_actions() {
  const long row = table->selected_row();
  if (row < 0 || !panel) return;
  platform::Menu menu;
  fill_actions(menu, row);
  const Rect r = table->rect_of_row(row);
  const platform::Point at = panel->convert_point_to_screen(table->convert_to_window({TEXT_LEFT, r.y}));
  platform::pop_up_menu(menu, 0, at.x, at.y);
}

void ClipPanel::saveSnippet() {
  if (acting < 0 || acting >= long(rows.size())) return;
  const ListedRow listed = rows[std::size_t(acting)];
  const std::string suggested = base::text::slice(_clip_title(listed.entry, listed.origin), 0, long(SNIPPET_NAME));
  close();
  auto field = platform::TextField::make({0, 0, 260, 24});
  field->set_string_value(suggested);
  field->placeholder_string = tr("Snippet name");
  std::string title = tr("Save as Snippet\u2026");
  if (title.ends_with("\u2026")) title.resize(title.size() - std::string("\u2026").size());
  const bool save = mac::_ask(title, tr("Saved to Snippets, under this name."), {tr("Save"), tr("Cancel")}, field);
  const std::string name = base::text::strip(field->string_value());
  if (save && !name.empty()) {
    try {
      Json row{{"name", name}};
      if (has_picture(listed.entry)) row["image"] = _add_detail_file(_clip_image(listed.entry, listed.origin));
      else row["text"] = string_at(listed.entry, "text");
      Json details = _load_details();
      details.push_back(row);
      _save_details(details);
    } catch (const std::exception& e) {
      base::log::failed("Saving the snippet failed", e);
    }
  }
  _hide_app();
}

// ---- Closing

void ClipPanel::close() {
  if (!panel) return;
  auto closing = panel;
  panel.reset();
  clear_open_window(MainWindow::clipboard);
  if (monitor) platform::application::remove_monitor(*monitor);
  monitor.reset();
  closing->close();
  if (auto tools = open_window(MainWindow::text_tools)) {
    tools->make_key_and_order_front();
    if (_result_panel && _result_panel->selection) tools->make_first_responder(_result_panel->selection);
  }
  _hide_app();
}

void show_clipboard() {
  memory::nudge_once("tip:clipboard");
  _on_main([] {
    if (!_clip_panel) _clip_panel = std::make_shared<ClipPanel>();
    if (_clip_panel->panel) _clip_panel->close();
    else _clip_panel->open();
  });
}

}  // namespace ui
