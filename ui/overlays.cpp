#include "ui/overlays.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>

#include "base/clock.h"
#include "base/text.h"
#include "core/daemon.h"
#include "mac/ax.h"
#include "mac/chrome_menus.h"
#include "mac/dispatch.h"
#include "mac/first_screen.h"
#include "mac/fixes_menu.h"
#include "mac/overlays_role.h"
#include "platform/desktop/accessibility_batch.h"
#include "platform/desktop/pasteboard.h"
#include "platform/desktop/workspace.h"
#include "platform/kit/fonts.h"
#include "platform/kit/system_colors.h"
#include "platform/kit/text_view.h"
#include "platform/system/system_programs.h"
#include "ui/interface_language.h"
#include "ui/pictures.h"
#include "ui/window_behaviour.h"
#include "ui/window_look.h"

namespace ui {
namespace {

namespace ax = platform::ax;
using mac::first_screen_height;
using mac::ScreenRect;
using mac::_on_main;
using platform::Color;
using platform::Font;
using platform::Panel;
using platform::Rect;
using platform::TextField;

// The sheet's geometry, in points.
constexpr double COLUMN = 270, SHEET_LINE = 18, SHEET_MARGIN = 24, COLUMN_TEXT = 262, TAB_STOP = 254;
constexpr double HEADING_HEIGHT = 20, TITLE_ROOM = 28;
constexpr std::size_t TITLE_LIMIT = 31;
constexpr double ITEM_SIZE = 12;
constexpr int MENU_DEPTH = 3;
constexpr Color SHEET_MENU = detail::_rgb(130, 160, 255);
constexpr Color SHEET_ITEM = detail::_rgb(200, 204, 225);
constexpr const char* TRANSLATE = "translate_selection";
constexpr const char* READ_KEY = "read_key";

// ---- State the listeners' threads read; each replaced whole.
std::atomic<std::shared_ptr<const mac::Suggestion>> suggestion_now;
std::atomic<std::shared_ptr<const ScreenRect>> toolbar_frame_now;
std::atomic<long> toolbar_shown{0};
std::atomic<bool> cheat_up{false};

// ---- The panels and their parts, on the main thread only.
struct Popups {
  std::shared_ptr<Panel> busy, ghost, toolbar, sheet;
  std::shared_ptr<platform::ProgressIndicator> spinner;
  std::shared_ptr<TextField> ghost_label;
  _ToolbarButton target;
};
Popups& popups() {
  static auto* p = new Popups;
  return *p;
}

// A line of the system font that size, as a label sized to fit takes it.
double line_height(double size) { return std::ceil(size * 1.2); }

// A borderless panel over every application that never activates this one.
std::shared_ptr<Panel> popup(bool ignores_mouse) {
  auto panel = Panel::make(platform::StyleBorderless | platform::StyleNonactivatingPanel);
  panel->opaque = false;
  panel->background = "clearColor";
  panel->level = platform::StatusWindowLevel;
  panel->hides_on_deactivate = false;
  panel->becomes_key_only_if_needed = true;
  panel->ignores_mouse_events = ignores_mouse;
  panel->set_content_view(platform::View::make());
  panel->content_view()->wants_layer = true;
  return panel;
}

// The toolbar's and the sheet's look: the dark windows' colours, nearly opaque, with a border
// and a shadow.
std::shared_ptr<Panel> dark_popup(bool ignores_mouse, double radius) {
  auto panel = popup(ignores_mouse);
  panel->appearance = "darkAqua";
  panel->has_shadow = true;
  auto content = panel->content_view();
  Color back = DARK_BACKGROUND;
  back.alpha = 0.97;
  content->layer.background = back;
  content->layer.corner_radius = radius;
  content->layer.border_width = 1;
  content->layer.border_color = DARK_BORDER;
  return panel;
}

bool has_hebrew(const std::string& text) {
  for (char32_t c : base::text::to_u32(text))
    if (c >= 0x0590 && c <= 0x05FF) return true;
  return false;
}

// ---- Busy mark

void draw_busy(const std::optional<ScreenRect>& rect) {
  auto& p = popups();
  if (!p.busy) {
    p.busy = popup(true);
    p.busy->has_shadow = true;
    p.busy->set_frame({0, 0, 28, 28});
    auto content = p.busy->content_view();
    content->layer.corner_radius = 14;
    content->layer.background = platform::CONTROL_ACCENT_COLOR;
    p.spinner = platform::ProgressIndicator::make({4, 4, 20, 20});
    p.spinner->displayed_when_stopped = false;
    content->add_subview(p.spinner);
    p.busy->appearance = "darkAqua";
  }
  if (!rect) {
    p.spinner->stop_animation();
    p.busy->order_out();
    return;
  }
  const double h = first_screen_height();
  p.busy->set_frame({rect->x + 4, h - rect->y - rect->height / 2 - 14, 28, 28});
  p.spinner->start_animation();
  p.busy->order_front_regardless();
}

// ---- Ghost text

void draw_ghost() {
  auto s = suggestion_now.load();
  if (!s) return;
  auto& p = popups();
  if (!p.ghost) {
    p.ghost = popup(true);
    p.ghost->has_shadow = false;
    p.ghost->content_view()->layer.corner_radius = 5;
    p.ghost_label = TextField::label("");
    p.ghost->content_view()->add_subview(p.ghost_label);
  }
  const ScreenRect& r = s->rect;
  auto& label = *p.ghost_label;
  label.font = Font{.size = detail::_ghost_font(r.height)};
  label.text_color = platform::SECONDARY_LABEL_COLOR;
  label.set_string_value(detail::_ghost_text(s->choices));
  const double width = std::ceil(platform::fonts::width(label.string_value(), label.font));
  const double height = line_height(label.font.size);
  label.set_frame({3, 1, width, height});
  Color back = platform::TEXT_BACKGROUND_COLOR;
  back.alpha = 0.92;
  p.ghost->content_view()->layer.background = back;
  const double pw = width + 6, ph = height + 2;
  const double h = first_screen_height();
  const double x = has_hebrew(s->choices.front()) ? r.x - r.width - pw : r.x + 1;
  p.ghost->set_frame({x, h - r.y - r.height / 2 - ph / 2, pw, ph});
  p.ghost->order_front_regardless();
}

// ---- Selection toolbar

void open_link(const std::string& address) {
  auto profiles = mac::chrome_profiles();
  if (profiles.empty()) {
    platform::run_program("/usr/bin/open", {"-a", std::string(mac::CHROME_NAME), address});
    return;
  }
  std::size_t chosen = 0;
  if (profiles.size() > 1) {
    std::vector<mac::MenuEntry> entries;
    for (std::size_t i = 0; i < profiles.size(); ++i)
      entries.emplace_back(std::make_pair(profiles[i].name, std::to_string(i)));
    auto picked = mac::_menu_pick(std::nullopt, entries);
    if (!picked) return;
    chosen = std::stoul(*picked);
  }
  mac::open_in_chrome(address, profiles[chosen].item);
}

std::shared_ptr<platform::Button> toolbar_button(const std::string& label, const std::string& name) {
  auto button = platform::Button::make();
  button->bordered = false;
  button->represented_object = name;
  button->action = [](platform::Button& b) { popups().target.press(b); };
  const std::string shown = tr(label);
  double width = 0;
  if (name == READ_KEY) {
    button->image = detail::_mark_icon(15);
    button->tool_tip = shown;
    width = 15;
  } else if (name.starts_with("copy:") || name == TRANSLATE) {
    bool copy = name != TRANSLATE;
    button->image = detail::_symbol(copy ? "doc.on.doc" : "translate", 13);
    button->tool_tip = copy ? tr("Copy") : shown;
    width = 13;
  } else {
    button->title = shown;
    button->title_font = Font{.size = 13};
    button->title_color = WHITE;
    if (name.starts_with("link:")) button->tool_tip = tr("Open in Chrome");
    width = std::ceil(platform::fonts::width(shown, button->title_font));
  }
  // Template pictures draw light on the toolbar's dark appearance.
  if (button->image) button->image->is_template = true;
  // Sized to fit (the title or picture and the button's inner margins), then 16 points wider.
  button->set_frame({0, 4, width + 12 + 16, 26});
  return button;
}

void draw_toolbar(double x, double y, const core::Combos& buttons,
                  std::function<void(const std::string&)> run) {
  auto& p = popups();
  if (!p.toolbar) {
    p.toolbar = dark_popup(false, 10);
  }
  p.target.run = std::move(run);
  p.toolbar->remove_buttons();
  double along = 6;
  for (const auto& [label, name] : buttons) {
    auto button = toolbar_button(label, name);
    Rect f = button->frame();
    f.x = along;
    button->set_frame(f);
    along += f.width;
    p.toolbar->add_button(button);
  }
  const double width = along - 6 + 12, height = 34;
  const double h = first_screen_height();
  p.toolbar->set_frame({x - width / 2, h - y + 14, width, height});
  toolbar_frame_now.store(std::make_shared<const ScreenRect>(
      ScreenRect{x - width / 2, y - 14 - height, width, height}));
  p.toolbar->order_front_regardless();
}

// The toolbar gone at once for the listeners, its panel on the main thread: the core hides it
// so, and so do its own buttons and timer.
void drop_toolbar() {
  if (!toolbar_frame_now.load(std::memory_order_relaxed)) return;
  toolbar_frame_now.store(nullptr);
  _on_main([] {
    if (!toolbar_frame_now.load() && popups().toolbar) popups().toolbar->order_out();
  });
}

void read_and_show_toolbar(double x, double y, const core::Combos& actions,
                           std::function<void(const std::string&)> run) {
  base::clock().sleep(TOOLBAR_WAIT);
  auto [field, text] = mac::focused_text();
  if (!field || mac::own_field(field)) return;
  auto selection = detail::_selection(field.as<mac::Field>()->element);
  if (!selection) return;
  auto buttons = detail::_toolbar_buttons(actions, *selection, mac::focused_editable(field));
  const long mine = ++toolbar_shown;
  _on_main([x, y, buttons, run = std::move(run)]() mutable {
    draw_toolbar(x, y, buttons, std::move(run));
  });
  base::clock().sleep(TOOLBAR_TIME);
  if (toolbar_shown == mine) drop_toolbar();
}

// ---- Shortcuts sheet

std::optional<std::string> value_text(const ax::Value& v) {
  if (const auto* s = v.get<std::string>()) return *s;
  return std::nullopt;
}
std::optional<double> value_number(const ax::Value& v) {
  if (const auto* n = v.get<double>()) return *n;
  return std::nullopt;
}

void walk_menu(const ax::Element& element, int depth, detail::CheatMenu& menu) {
  static const std::vector<std::string> attributes{"AXRole", "AXTitle", "AXMenuItemCmdChar",
                                                   "AXMenuItemCmdGlyph",
                                                   "AXMenuItemCmdModifiers"};
  for (const auto& child : mac::_children(element)) {
    std::vector<ax::Value> v;
    if (ax::copy_multiple_attribute_values(child, attributes, v) != ax::Success ||
        v.size() != attributes.size())
      continue;
    auto role = value_text(v[0]);
    if (role == "AXMenu") {
      walk_menu(child, depth, menu);
    } else if (role == "AXMenuItem") {
      auto title = value_text(v[1]);
      auto keys = detail::_keys(v[3], v[2], v[4]);
      if (title && !title->empty() && keys) menu.items.emplace_back(*title, *keys);
      if (depth < MENU_DEPTH) walk_menu(child, depth + 1, menu);
    }
  }
}

// natural_line: the height the text view gives a 12-point line; the spacing brings every line
// to exactly SHEET_LINE.
platform::AttributedString column_text(const std::vector<detail::CheatMenu>& menus,
                                       const std::vector<std::size_t>& indexes,
                                       double natural_line) {
  platform::ParagraphStyle style;
  style.alignment = platform::TextAlignment::Left;
  style.tab_stops = {{TAB_STOP, platform::TextAlignment::Right}};
  style.line_spacing = SHEET_LINE - natural_line;
  auto attrs = [&](Color colour, const std::string& weight) {
    platform::TextAttributes a;
    a.font = Font{.size = ITEM_SIZE, .weight = weight};
    a.foreground = colour;
    a.paragraph_style = style;
    return a;
  };
  platform::AttributedString out;
  for (std::size_t i : indexes) {
    const auto& menu = menus[i];
    out.append(menu.title + "\n", attrs(SHEET_MENU, "bold"));
    for (const auto& [title, keys] : menu.items) {
      out.append(detail::_item_title(title) + "\t", attrs(SHEET_ITEM, "regular"));
      out.append(keys + "\n", attrs(WHITE, "semibold"));
    }
    out.append("\n", attrs(SHEET_ITEM, "regular"));
  }
  return out;
}

void draw_sheet(const std::string& app_name, const std::vector<detail::CheatMenu>& menus) {
  if (!cheat_up) return;
  auto& p = popups();
  if (!p.sheet) {
    p.sheet = dark_popup(true, 18);
  }
  auto content = p.sheet->content_view();
  for (auto old = content->subviews(); const auto& view : old) view->remove_from_superview();
  const Rect a = detail::_visible_frame_under_pointer();
  const auto layout = detail::_cheat_layout(menus, a);
  p.sheet->set_frame({0, 0, layout.width, layout.height});
  detail::_label(content, app_name, SHEET_MARGIN, layout.height - SHEET_MARGIN - HEADING_HEIGHT,
                 layout.width - 2 * SHEET_MARGIN,
                 {.size = 15, .weight = "bold", .colour = WHITE, .height = HEADING_HEIGHT});
  for (std::size_t c = 0; c < layout.columns.size(); ++c) {
    auto text = platform::TextView::make();
    text->editable = false;
    text->draws_background = false;
    text->set_frame({SHEET_MARGIN + double(c) * COLUMN, SHEET_MARGIN, COLUMN_TEXT, layout.tallest});
    text->set_attributed_string(
        column_text(menus, layout.columns[c], text->line_height * ITEM_SIZE / 13));
    content->add_subview(text);
  }
  p.sheet->set_frame({a.x + (a.width - layout.width) / 2, a.y + (a.height - layout.height) / 2,
                      layout.width, layout.height});
  p.sheet->order_front_regardless();
}

// The overlays the back end is handed: the Mac's fixes menus, with these pop-ups. Every object
// shows the same pop-ups: their state is this file's.
class ProgramOverlays final : public mac::Overlays {
 public:
  bool offers(core::Op) const override { return true; }

  void show_busy(const core::FieldRef& field) override {
    std::optional<ScreenRect> rect;
    if (field && !mac::own_field(field)) {
      rect = mac::_caret_rect(field, false);
      if (!rect) rect = mac::_message_box_rect(field);
    }
    _on_main([rect] { draw_busy(rect); });
  }

  void show_suggestion(const core::FieldRef& field, const core::Texts& choices,
                       std::function<void(const std::string&)> accept,
                       const std::optional<core::Texts>& labels, bool empty) override {
    if (choices.empty() || !field) return;
    auto rect = mac::_caret_rect(field, false);
    if (!rect && empty) rect = mac::_message_box_rect(field);
    if (!rect) return;
    auto shown = std::make_shared<const mac::Suggestion>(
        mac::Suggestion{choices, labels.value_or(choices), std::move(accept), *rect});
    _on_main([shown] {
      suggestion_now.store(shown);
      draw_ghost();
    });
  }
  void hide_suggestion() override {
    if (!suggestion_now.load(std::memory_order_relaxed)) return;
    suggestion_now.store(nullptr);
    _on_main([] {
      if (!suggestion_now.load() && popups().ghost) popups().ghost->order_out();
    });
  }
  bool suggestion_shown() override { return suggestion_now.load() != nullptr; }
  std::shared_ptr<const mac::Suggestion> suggestion() const override {
    return suggestion_now.load();
  }

  void selection_toolbar(double x, double y, const core::Combos& actions,
                         std::function<void(const std::string&)> run) override {
    core::start_daemon("kelbrin_toolbar", [x, y, actions, run = std::move(run)]() mutable {
      read_and_show_toolbar(x, y, actions, std::move(run));
    });
  }
  bool toolbar_contains(double x, double y) override {
    auto r = toolbar_frame_now.load();
    return r && r->x <= x && x <= r->x + r->width && r->y <= y && y <= r->y + r->height;
  }
  void hide_toolbar() override { drop_toolbar(); }

  void show_shortcuts() override {
    auto front = platform::workspace::frontmost_application();
    if (!front || front->pid == ::getpid()) return;
    auto menus = detail::_menus(ax::create_application(front->pid));
    if (menus.empty()) return;
    cheat_up = true;
    _on_main([name = front->localized_name, menus] { draw_sheet(name, menus); });
  }
  void hide_shortcuts() override {
    if (!cheat_up.load(std::memory_order_relaxed)) return;
    cheat_up = false;
    _on_main([] {
      if (!cheat_up && popups().sheet) popups().sheet->order_out();
    });
  }
};

}  // namespace

std::shared_ptr<mac::Overlays> program_overlays() { return std::make_shared<ProgramOverlays>(); }

void _ToolbarButton::press(const platform::Button& sender) {
  drop_toolbar();
  const std::string name = sender.represented_object;
  if (name.starts_with("link:")) {
    core::start_daemon("kelbrin_link", [address = name.substr(5)] { open_link(address); });
  } else if (name.starts_with("copy:")) {
    platform::pasteboard::clear_contents();
    platform::pasteboard::set_string(name.substr(5));
  } else if (run) {
    core::start_daemon("kelbrin_toolbar_action", [run = run, name] { run(name); });
  }
}

namespace detail {

std::string _ghost_text(const core::Texts& choices) {
  if (choices.empty()) return {};
  std::string text = choices.front();
  if (choices.size() > 1) text += "   +" + std::to_string(choices.size() - 1) + " \u21E7\u21E5";
  return text + "  \u21E5";
}

double _ghost_font(double line_height) { return std::clamp(0.72 * line_height, 11.0, 22.0); }

std::optional<std::string> _web_address(const std::string& selection) {
  const std::string address = base::text::strip(selection);
  if (!(address.starts_with("http://") || address.starts_with("https://") ||
        address.starts_with("www.")))
    return std::nullopt;
  if (base::text::split_ws(address).size() != 1) return std::nullopt;
  return address.find("://") == std::string::npos ? "https://" + address : address;
}

core::Combos _toolbar_buttons(const core::Combos& actions, const std::string& selection,
                              bool editable) {
  core::Combos buttons;
  for (const auto& action : actions)
    if (editable || action.second != TRANSLATE) buttons.push_back(action);
  buttons.emplace_back("Copy", "copy:" + selection);
  if (auto address = _web_address(selection)) buttons.emplace_back("\U0001F517", "link:" + *address);
  return buttons;
}

std::optional<std::string> _selection(const ax::Element& focused) {
  auto non_blank = [](std::optional<std::string> s) -> std::optional<std::string> {
    if (s && !base::text::strip(*s).empty()) return s;
    return std::nullopt;
  };
  std::optional<ax::Element> e = focused;
  for (int climbed = 0; e && climbed <= SELECTION_CLIMB; ++climbed) {
    if (auto s = non_blank(mac::_ax_text(*e, "AXSelectedText"))) return s;
    if (auto markers = mac::_ax(*e, "AXSelectedTextMarkerRange")) {
      ax::Value out;
      if (ax::copy_parameterized_attribute_value(*e, "AXStringForTextMarkerRange", *markers,
                                                 out) == ax::Success)
        if (auto s = non_blank(value_text(out))) return s;
    }
    e = mac::_parent(*e);
  }
  return std::nullopt;
}

std::vector<CheatMenu> _menus(const ax::Element& app) {
  std::vector<CheatMenu> menus;
  auto bar = mac::_ax(app, "AXMenuBar");
  const ax::Element* bar_element = bar ? bar->get<ax::Element>() : nullptr;
  if (!bar_element || !*bar_element) return menus;
  auto tops = mac::_children(*bar_element);
  for (std::size_t i = 1; i < tops.size(); ++i) {
    CheatMenu menu{mac::_ax_text(tops[i], "AXTitle").value_or(""), {}};
    walk_menu(tops[i], 0, menu);
    if (!menu.items.empty()) menus.push_back(std::move(menu));
  }
  return menus;
}

std::optional<std::string> _keys(const ax::Value& glyph, const ax::Value& key,
                                 const ax::Value& modifiers) {
  std::optional<std::string> shown;
  const auto glyph_number = value_number(glyph);
  if (glyph_number && *glyph_number != 0) {
    const int g = int(*glyph_number);
    if (g >= 111 && g <= 122) shown = "F" + std::to_string(g - 110);
    for (const auto& [number, symbol] : MENU_GLYPHS)
      if (number == g) shown = std::string(symbol);
  } else if (auto c = value_text(key)) {
    bool printable = !c->empty();
    for (char32_t ch : base::text::to_u32(*c))
      if (ch < 0x20 || ch == 0x7F) printable = false;
    if (printable && !base::text::strip(*c).empty()) shown = base::text::upper(*c);
  }
  if (!shown) return std::nullopt;
  const int mods = int(value_number(modifiers).value_or(0));
  std::string text;
  if (mods & 4) text += "\u2303";
  if (mods & 2) text += "\u2325";
  if (mods & 1) text += "\u21E7";
  if (!(mods & 8)) text += "\u2318";
  return text + *shown;
}

std::string _item_title(const std::string& title) {
  if (base::text::length(title) <= TITLE_LIMIT) return title;
  return base::text::slice(title, 0, TITLE_LIMIT - 1) + "\u2026";
}

CheatLayout _cheat_layout(const std::vector<CheatMenu>& menus, Rect visible) {
  CheatLayout layout;
  std::size_t rows = 0;
  for (const auto& m : menus) rows += m.items.size() + 2;
  const std::size_t fits =
      std::max<std::size_t>(1, std::size_t(std::max(0.0, std::floor((visible.width - 48) / COLUMN))));
  const std::size_t count = std::min({fits, menus.size(),
                                      std::max<std::size_t>(1, (rows + 23) / 24)});
  const std::size_t target = count ? (rows + count - 1) / count : rows;
  std::size_t lines = 0, longest = 0;
  layout.columns.emplace_back();
  for (std::size_t i = 0; i < menus.size(); ++i) {
    const std::size_t size = menus[i].items.size() + 2;
    if (!layout.columns.back().empty() && lines + size > target &&
        layout.columns.size() - 1 < count - 1) {
      layout.columns.emplace_back();
      lines = 0;
    }
    layout.columns.back().push_back(i);
    lines += size;
    longest = std::max(longest, lines);
  }
  layout.tallest = std::min(double(longest) * SHEET_LINE, visible.height - 120);
  layout.width = double(layout.columns.size()) * COLUMN + 2 * SHEET_MARGIN;
  layout.height = layout.tallest + 2 * SHEET_MARGIN + TITLE_ROOM;
  return layout;
}

std::shared_ptr<const mac::Suggestion> _suggestion() { return suggestion_now.load(); }

std::optional<ScreenRect> _toolbar_frame() {
  auto r = toolbar_frame_now.load();
  return r ? std::optional<ScreenRect>(*r) : std::nullopt;
}

bool _cheat_up() { return cheat_up; }

std::shared_ptr<Panel> _busy_panel() { return popups().busy; }
std::shared_ptr<Panel> _ghost_panel() { return popups().ghost; }
std::shared_ptr<Panel> _toolbar_panel() { return popups().toolbar; }
std::shared_ptr<Panel> _sheet_panel() { return popups().sheet; }

}  // namespace detail
}  // namespace ui
