#include "ui/settings_window.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fmt/format.h>

#include "agent/mcp_sign_in.h"
#include "agent/session_key.h"
#include "base/log.h"
#include "base/text.h"
#include "core/app_info.h"
#include "core/debug_log.h"
#include "core/settings.h"
#include "mac/api_key.h"
#include "mac/login_item.h"
#include "mac/permission_requests.h"
#include "mac/vscode_accessibility.h"
#include "platform/desktop/run_loop.h"
#include "platform/desktop/screen.h"
#include "platform/kit/application.h"
#include "platform/kit/fonts.h"
#include "platform/kit/pickers.h"
#include "ui/app_delegate.h"
#include "ui/interface_language.h"
#include "ui/mcp_list.h"
#include "ui/save_or_tell.h"
#include "ui/settings_lists.h"
#include "ui/shortcut_editor.h"
#include "ui/snippets.h"
#include "ui/table_source.h"
#include "ui/tray.h"
#include "ui/welcome.h"
#include "ui/window_behaviour.h"
#include "ui/window_look.h"

namespace ui {
namespace {

namespace app = platform::application;
using platform::Button;
using platform::Rect;
using platform::TextField;
using platform::View;
using detail::_box;
using detail::_brand_button;
using detail::_brand_panel;
using detail::_in_dock;
using detail::_label;
using detail::_rgb;

std::shared_ptr<SettingsWindow> _settings_window;  // main thread

constexpr double PAGE_WIDTH = 800, PAGE_HEIGHT = 540, CONTENT_WIDTH = 780, RIGHT_EDGE = 790;
constexpr double CARD_WIDTH = PAGE_WIDTH + 2 * 12, CARD_HEIGHT = PAGE_HEIGHT + 2 * 12;
constexpr double SIDEBAR_WIDTH = 160, SETTINGS_MARGIN = 28;
constexpr double WINDOW_WIDTH = SIDEBAR_WIDTH + 16 + CARD_WIDTH + 2 * SETTINGS_MARGIN;  // 1056
constexpr double WINDOW_HEIGHT = 80 + CARD_HEIGHT + 150;                       // 794
constexpr double CARD_Y = 80;
constexpr double SETTINGS_BOX_HEIGHT = 18;

constexpr Color CARD_EDGE = _rgb(40, 44, 72);
constexpr Color TABLE_FILL = _rgb(14, 16, 34);
constexpr Color HEADER_TEXT = _rgb(150, 156, 190);
constexpr Color SETTINGS_RULE = _rgb(40, 44, 72);
// secondaryLabelColor as the dark appearance draws it.
constexpr Color NOTE_GREY{1, 1, 1, 0.55, "secondaryLabelColor"};

const platform::Font BOX_FONT{13};

// The current line of a page being built, from the top down (y upwards, as views are).
struct Lines {
  std::shared_ptr<View> page;
  double y = PAGE_HEIGHT - 8;
  bool first_heading = true;
};

std::shared_ptr<TextField> grey_label(const std::shared_ptr<View>& page, const std::string& text,
                                      Rect frame, bool wraps) {
  auto label = wraps ? TextField::wrapping_label(text) : TextField::label(text);
  label->set_frame(frame);
  label->font = platform::Font{12};
  label->text_color = NOTE_GREY;
  if (!wraps) label->truncates_tail = true;
  page->add_subview(label);
  return label;
}

std::shared_ptr<Button> check_box(Lines& l, const std::string& english,
                                  const std::string& note_english = "") {
  auto box = Button::make();
  box->type = Button::Type::Switch;
  box->title = tr(english);
  box->bordered = false;
  box->title_font = BOX_FONT;
  box->title_color = TEXT;
  const double width = std::min(CONTENT_WIDTH, platform::fonts::width(box->title, BOX_FONT) + 24);
  box->set_frame({10, l.y - SETTINGS_BOX_HEIGHT, width, SETTINGS_BOX_HEIGHT});
  l.page->add_subview(box);
  double bottom = l.y - SETTINGS_BOX_HEIGHT;
  if (!note_english.empty()) {
    grey_label(l.page, tr(note_english), {30, bottom - 1 - 16, CONTENT_WIDTH - 20, 16}, false);
    bottom -= 17;
  }
  l.y = bottom - 12;
  return box;
}

// A setting's check box, its state from the settings.
std::shared_ptr<Button> setting_box(SettingsWindow& w, Lines& l, const std::string& key,
                                    const std::string& english, const std::string& note = "") {
  auto box = check_box(l, english, note);
  box->state = core::setting_on(w.config, key) ? 1 : 0;
  w.boxes[key] = box;
  return box;
}

// Right of a check box's title, centred on it vertically.
Rect beside(const Button& box, double gap, double width, double height) {
  const Rect f = box.frame();
  return {f.x + f.width + gap, f.y + (f.height - height) / 2, width, height};
}

std::shared_ptr<platform::PopUpButton> pop_up(const std::shared_ptr<View>& page, Rect frame,
                                              const std::vector<std::string>& items) {
  auto p = platform::PopUpButton::make(frame);
  p->add_items(items);
  page->add_subview(p);
  return p;
}

void heading(Lines& l, const std::string& english, bool rule = true) {
  if (!l.first_heading && rule) {
    _box(l.page, 10, l.y - 4, CONTENT_WIDTH, 1, 0, SETTINGS_RULE);
    l.y -= 16;
  }
  l.first_heading = false;
  _label(l.page, tr(english), 10, l.y - 20, CONTENT_WIDTH, {13, "bold", WHITE, false, 20});
  l.y -= 26;
}

// A grey note of `lines` lines, wrapping when more than one.
std::shared_ptr<TextField> note(Lines& l, const std::string& english, int lines = 1,
                                double x = 10, double width = CONTENT_WIDTH) {
  const double height = 16.0 * lines;
  auto label = grey_label(l.page, tr(english), {x, l.y - height, width, height}, lines > 1);
  l.y -= height + 6;
  return label;
}

// A push button as wide as its title needs.
std::shared_ptr<Button> push_button(const std::string& title) {
  auto b = Button::make();
  b->title = title;
  b->size_to_fit();
  const Rect f = b->frame();
  b->set_frame({f.x, f.y, std::max(f.width, platform::fonts::width(title, BOX_FONT) + 24), f.height});
  return b;
}

// Buttons on a line at the right edge, the first rightmost, 8 apart.
std::vector<std::shared_ptr<Button>> right_buttons(
    const std::shared_ptr<View>& page, const Button& line,
    const std::vector<std::pair<std::string, std::function<void()>>>& buttons) {
  std::vector<std::shared_ptr<Button>> made;
  double right = RIGHT_EDGE;
  for (const auto& button : buttons) {
    const auto& act = button.second;  // captured below, which clang 14 refuses of a binding
    auto b = push_button(tr(button.first));
    const Rect f = b->frame();
    const Rect row = line.frame();
    b->set_frame({right - f.width, row.y + (row.height - f.height) / 2, f.width, f.height});
    b->action = [act](Button&) { act(); };
    page->add_subview(b);
    right -= f.width + 8;
    made.push_back(b);
  }
  return made;
}

// A table in a bezelled scroll view from `bottom` up to the current line, its column headers
// in the window kit's header look, and the +/− under it at (x + 10, 6) when asked for.
void table(Lines& l, SettingsTable& t, std::vector<SettingsTable::Column> columns,
           double bottom, const std::string& identifier, bool plus_minus = true, double x = 10,
           double width = CONTENT_WIDTH, bool headers = true) {
  t.columns = std::move(columns);
  const double header = headers ? 22 : 0;
  t.scroll = platform::ScrollView::make({x, bottom, width, l.y - bottom});
  t.scroll->has_vertical_scroller = true;
  t.scroll->wants_layer = true;
  t.scroll->layer.background = TABLE_FILL;
  t.scroll->layer.border_width = 1;
  t.scroll->layer.border_color = CARD_EDGE;
  t.table = platform::TableView::make({0, 0, width, l.y - bottom - header});
  t.table->identifier = identifier;
  t.table->background_color = TABLE_FILL;
  t.table->text_color = TEXT;
  if (rtl()) t.table->user_interface_layout_direction = platform::LayoutDirection::RightToLeft;
  t.scroll->set_document_view(t.table);
  // The rows start under the column headers.
  t.scroll->content_view()->set_frame({0, 0, width, l.y - bottom - header});
  l.page->add_subview(t.scroll);
  // A column is never narrower than its header's title in the interface's language needs.
  const platform::Font header_font{11, "semibold"};
  if (headers)
    for (auto& column : t.columns)
      column.width = std::max(column.width,
                              std::ceil(platform::fonts::width(tr(column.title), header_font)) + 12);
  // Only the last column takes the width that is left.
  double cx = x, used = 0;
  for (std::size_t i = 0; i + 1 < t.columns.size(); ++i) used += t.columns[i].width;
  if (!t.columns.empty()) t.columns.back().width = std::max(t.columns.back().width, width - used);
  for (const auto& column : t.columns)
    t.table->columns.push_back({column.identifier, column.width, column.editable, column.check_box,
                                rtl() ? platform::TextAlignment::Right : platform::TextAlignment::Natural});
  for (const auto& column : t.columns) {
    if (!headers) break;
    auto label = TextField::label(tr(column.title));
    label->set_frame({cx + 4, l.y - header + 3, column.width - 8, 16});
    label->font = header_font;
    label->text_color = HEADER_TEXT;
    if (rtl()) label->alignment = platform::TextAlignment::Right;
    l.page->add_subview(label);
    t.headers.push_back(label);
    cx += column.width;
  }
  if (plus_minus) {
    t.plus_minus = platform::SegmentedControl::make({x, 6, 48, 22}, {"+", "\u2212"});
    SettingsTable* held = &t;
    t.plus_minus->action = [held](platform::SegmentedControl& c) {
      const long segment = c.selected_segment();
      c.set_selected(segment, false);  // momentary
      if (held->add_or_remove && segment >= 0) held->add_or_remove(segment);
    };
    l.page->add_subview(t.plus_minus);
  }
}

// Buttons after a table's +/−, 8 after it and 4 apart, centred on it; the table's source
// gives them their actions.
void buttons_after(const std::shared_ptr<View>& page, SettingsTable& t, double x, double mid_y,
                   const std::vector<std::string>& titles, bool pull_down_last = false) {
  for (std::size_t i = 0; i < titles.size(); ++i) {
    std::shared_ptr<Button> b;
    if (pull_down_last && i + 1 == titles.size()) {
      auto p = platform::PopUpButton::make({}, true);
      p->add_items({tr(titles[i])});
      p->set_frame({0, 0, platform::fonts::width(p->title, BOX_FONT) + 40, 22});  // and its arrow
      b = p;
    } else {
      b = push_button(tr(titles[i]));
    }
    const Rect f = b->frame();
    b->set_frame({x, mid_y - f.height / 2, f.width, f.height});
    page->add_subview(b);
    t.buttons.push_back(b);
    x += b->frame().width + 4;
  }
}

std::shared_ptr<_PageText> page_text(const std::shared_ptr<View>& page, Rect frame) {
  auto scroll = platform::ScrollView::make(frame);
  scroll->draws_background = false;
  scroll->has_vertical_scroller = true;
  auto text = _PageText::make();
  text->set_frame({0, 0, frame.width, frame.height});
  text->editable = false;
  text->draws_background = false;
  scroll->set_document_view(text);
  page->add_subview(scroll);
  return text;
}

std::string trimmed_at(const base::Json& row, std::string_view key) {
  if (!row.is_object()) return "";
  auto it = row.find(std::string(key));
  return it != row.end() && it->is_string() ? base::text::strip(it->get<std::string>()) : "";
}

// NSTextField's integerValue: the leading whole number of the text, 0 when it has none.
long long integer_value(const std::string& text) {
  const std::string t = base::text::strip(text);
  std::size_t i = 0;
  bool negative = false;
  if (i < t.size() && (t[i] == '-' || t[i] == '+')) negative = t[i++] == '-';
  long long value = 0;
  for (; i < t.size() && std::isdigit(static_cast<unsigned char>(t[i])); ++i) {
    value = value * 10 + (t[i] - '0');
    if (value > 1'000'000'000) break;
  }
  return negative ? -value : value;
}

// The cap in millions, at most six significant digits and no trailing zeros; empty for none.
std::string cap_shown(const base::Json& cap) {
  const double tokens = cap.is_number() ? cap.get<double>() : 0;
  if (tokens <= 0) return "";
  return fmt::format("{:.6g}", tokens / 1'000'000);
}

bool is_any_default(const std::string& value, const auto& table) {
  if (value.empty()) return true;
  return std::any_of(table.begin(), table.end(),
                     [&](const core::Entry& e) { return !e.value.empty() && e.value == value; });
}

base::Json kept_entries(const base::Json& list) {
  base::Json out = base::Json::array();
  if (!list.is_array()) return out;
  for (const auto& entry : list)
    if (entry.is_string() && !base::text::strip(entry.get<std::string>()).empty())
      out.push_back(base::text::strip(entry.get<std::string>()));
  return out;
}

base::Json array_at(const base::Json& s, std::string_view key) {
  auto it = s.find(std::string(key));
  return it != s.end() && it->is_array() ? *it : base::Json::array();
}

}  // namespace

// ---- Pages

void SettingsWindow::build_general(const std::shared_ptr<View>& page) {
  Lines l{page};
  _label(page, tr("Language"), 10, l.y - 22, 76, {13, "regular", TEXT});
  std::vector<std::string> names;
  for (const auto& [code, name] : LANGUAGES) names.emplace_back(name);
  language = pop_up(page, {90, l.y - 26, 160, 26}, names);
  for (std::size_t i = 0; i < LANGUAGES.size(); ++i)
    if (core::setting_text(config, "language") == LANGUAGES[i].first) language->select_item_at_index(long(i));
  l.y -= 40;
  login_box = check_box(l, "Open at login");
  login_box->state = mac::launches_at_login() ? 1 : 0;
  _box(page, 10, l.y - 4, CONTENT_WIDTH, 1, 0, SETTINGS_RULE);
  l.y -= 8;
  toolbar_box = check_box(l, "When you select text with the mouse, show");
  const std::string toolbar = core::setting_text(config, "toolbar");
  toolbar_box->state = toolbar != "off";
  toolbar_pop_up = pop_up(page, beside(*toolbar_box, 6, 220, 26),
                          {tr("the Orvessa button"), tr("every AI command")});
  toolbar_pop_up->select_item_at_index(toolbar == "all" ? 1 : 0);
  setting_box(*this, l, "move_windows", "Move windows with \u2303\u2190 \u2303\u2192, maximize with \u2303 + right \u21e7",
              "To the next display, or half of a wide one");
  setting_box(*this, l, "cheat_sheet", "Hold right \u2318 to see the app's shortcuts");
  vscode_box = check_box(l, "Work in VS Code editors and Copilot Chat",
                         "Turns on VS Code's screen reader mode");
  vscode_box->state = mac::vscode_accessible() ? 1 : 0;
  l.y -= 18;
  heading(l, "About Orvessa");
  _label(page, fmt::format(fmt::runtime(tr("Version {}")), core::VERSION), 10, l.y - 24, 180,
         {13, "regular", TEXT});
  auto check = Button::make({200, l.y - 28, 200, 28});
  check->title = tr("Check for Updates\u2026");
  check->action = [](Button&) {
    if (auto* t = tray()) t->checkUpdates({});
  };
  page->add_subview(check);
}

void SettingsWindow::build_typing(const std::shared_ptr<View>& page) {
  Lines l{page};
  setting_box(*this, l, "auto_convert", "Switch Hebrew \u21c4 English as you type",
              "Short words wait for the next one");
  l.y -= 4;
  auto spell = setting_box(*this, l, "auto_spell", "Fix spelling mistakes");
  spell_pop_up = pop_up(page, beside(*spell, 6, 220, 26),
                        {tr("word by word, as you type"), tr("all at once, on \u21a9, \u2318\u21a9 or \u2303\u21a9")});
  spell_pop_up->select_item_at_index(core::setting_text(config, "spell_mode") == "submit" ? 1 : 0);
  setting_box(*this, l, "auto_capitalize", "Capitalize sentences, I and names",
              "The first word of a sentence, and first, last and company names");
  auto autocomplete = setting_box(*this, l, "autocomplete", "Autocomplete as you type, after a pause of",
                                  "\u21e5 takes the word's ending");
  pause_label = TextField::label("");
  // As wide as the longest pause reads in the interface's language ("3000 ms").
  const double pause_width = std::max(
      64.0, std::ceil(platform::fonts::width(fmt::format(fmt::runtime(tr("{} ms")), 3000),
                                             pause_label->font)) +
                8);
  pause_label->set_frame(beside(*autocomplete, 4, pause_width, 18));
  pause_label->text_color = TEXT;
  page->add_subview(pause_label);
  pause_stepper = platform::Stepper::make(beside(*autocomplete, 4 + pause_width, 19, 26));
  pause_stepper->min_value = 100;
  pause_stepper->max_value = 3000;
  pause_stepper->increment = 100;
  pause_stepper->value_wraps = false;
  const auto& ms = config.contains("autocomplete_ms") ? config["autocomplete_ms"] : base::Json(500);
  pause_stepper->set_value(ms.is_number() ? ms.get<double>() : 500);
  std::weak_ptr<SettingsWindow> weak = weak_from_this();
  pause_stepper->action = [weak](platform::Stepper&) {
    if (auto self = weak.lock()) self->stepPause();
  };
  page->add_subview(pause_stepper);
  stepPause();
  setting_box(*this, l, "inline_math", "Inline math, conversions and dates",
              "Type = after it, like 5 miles in km= or next friday=, and \u21e5 types the answer. "
              "Currency rates are updated daily");
  setting_box(*this, l, "dictate_english", "Translate Hebrew dictation to English",
              "When you let go of \U0001F310");
  setting_box(*this, l, "ai_complete", "Suggest and finish replies with AI",
              "Start typing to complete a reply, or use Revise (default: left Shift twice) in an "
              "empty message box. \u21e5 accepts");
}

void SettingsWindow::build_shortcuts(const std::shared_ptr<View>& page) {
  Lines l{page};
  heading(l, "Shortcuts", false);
  note(l, "Left Shift twice: revise and complete in place while editing.");
  note(l, "Left Option twice: work on selected text, or the window text, in the text tools.");
  table(l, shortcut_list,
        {{"Context", 110, "group", false}, {"Action", 330, "name", false}, {"Shortcut", 220, "key", false}},
        66, "shortcuts", false);
  shortcut_list.table->row_spacing = 0;
  shortcut_note = TextField::wrapping_label("");
  shortcut_note->set_frame({10, 66 - 4 - 46, CONTENT_WIDTH, 46});
  shortcut_note->font = platform::Font{12};
  shortcut_note->text_color = NOTE_GREY;
  page->add_subview(shortcut_note);
  shortcut_settings = base::Json::object();
  for (auto key : SHORTCUT_SETTINGS)
    shortcut_settings[std::string(key)] = core::setting_text(config, key);
  std::weak_ptr<SettingsWindow> weak = weak_from_this();
  shortcut_source = std::make_shared<_ShortcutList>(
      shortcut_settings, shortcut_list.table,
      [weak](platform::PopUpButton& popup) {
        if (auto self = weak.lock()) self->fill_keys(popup);
      },
      [weak] {
        if (auto self = weak.lock()) self->refresh_shortcut_editor();
      });
  shortcut_source->attach();
}

void SettingsWindow::build_ai(const std::shared_ptr<View>& page) {
  Lines l{page};
  heading(l, "Model", false);
  std::vector<std::string> names;
  for (const auto& [key, name] : core::VENDOR_NAMES) names.emplace_back(name);
  auto field_label = [&](const std::string& english, double y) {
    return _label(page, tr(english), 10, y + 3, 86, {13, "regular", TEXT});
  };
  field_label("Vendor", l.y - 24);
  vendor_pop_up = pop_up(page, {100, l.y - 26, 240, 26}, names);
  for (std::size_t i = 0; i < core::VENDOR_NAMES.size(); ++i)
    if (core::setting_text(config, "vendor") == core::VENDOR_NAMES[i].key)
      vendor_pop_up->select_item_at_index(long(i));
  std::weak_ptr<SettingsWindow> weak = weak_from_this();
  vendor_pop_up->picked = [weak](platform::PopUpButton&) {
    if (auto self = weak.lock()) self->pickVendor();
  };
  const double field_width = CONTENT_WIDTH - 90;
  auto field = [&](const std::string& english, const std::string& placeholder, double y,
                   std::shared_ptr<TextField> f) {
    endpoint_views.push_back(field_label(english, y));
    f->set_frame({100, y, field_width, 24});
    f->placeholder_string = tr(placeholder);
    page->add_subview(f);
    endpoint_views.push_back(f);
    return f;
  };
  double y = l.y - 26 - 30;
  url_field = field("URL", "Endpoint URL", y, TextField::make());
  url_field->set_string_value(core::setting_text(config, "url"));
  model_field = field("Model", "Model", y - 30, TextField::make());
  model_field->set_string_value(core::setting_text(config, "model"));
  key_field = platform::SecureTextField::make();
  field("API Key", "API key", y - 60, key_field);
  key_field->set_string_value(mac::load_api_key());
  const double cap_y = y - 90;
  auto cap_label = _label(page, tr("Monthly token cap, millions:"), 10, cap_y + 3, 400,
                          {13, "regular", TEXT});
  endpoint_views.push_back(cap_label);
  cap_field = TextField::make({RIGHT_EDGE - 80, cap_y, 80, 24});
  cap_field->placeholder_string = tr("No cap");
  cap_field->tool_tip = tr("Past it, the daily brief, watches, goals and nudges wait for next "
                           "month. The chat goes on.");
  cap_field->set_string_value(cap_shown(config.value("monthly_token_cap", base::Json(0))));
  page->add_subview(cap_field);
  endpoint_views.push_back(cap_field);
  apple_note = TextField::wrapping_label(
      tr("Apple Intelligence runs on this Mac: no endpoint, model or API key needed, and your "
         "text never leaves the Mac."));
  apple_note->set_frame({10, y - 20, CONTENT_WIDTH, 36});
  apple_note->text_color = NOTE_GREY;
  page->add_subview(apple_note);

  // Below the cap's row, which a fixed distance from the Model heading no longer cleared once
  // the page held four rows of fields and the cap.
  l.y = cap_y - 8;
  l.first_heading = false;
  heading(l, "AI Commands");
  note(l, "Your own rewrites, like Make it formal: on the selected text, or the whole field. By "
          "shortcut, or from the menu bar.");
  note(l, "Global shortcut assignments are in Settings \u2192 Shortcuts.");
  table(l, commands_table, {{"Name", 180, "name"}, {"Instruction", 100, "prompt"}}, 34, "commands");
  commands = array_at(config, "commands");
  command_list = std::make_shared<CommandList>(commands, commands_table.table);
  attach_list(command_list, commands_table);
}

void SettingsWindow::build_assistant(const std::shared_ptr<View>& page) {
  Lines l{page};
  auto nudges = setting_box(*this, l, "nudges", "Tell me things before I ask",
                            "When to leave, meetings, promises, flights, bills, tips");
  std::weak_ptr<SettingsWindow> weak = weak_from_this();
  right_buttons(page, *nudges, {{"Choose\u2026", [weak] {
                                   if (auto self = weak.lock()) self->chooseNudges();
                                 }}});
  heading(l, "MCP Servers");
  auto mcp_note = note(l,
                       "Remote servers whose tools the chat can use. Paste the server's URL, then "
                       "Connect: one that needs a sign in opens it in your browser; Auth\u2026 for "
                       "an API key.",
                       2);
  mcp_note->tool_tip = tr("Apple Intelligence gets a few at a time: name the server, like \"in "
                          "Linear\u2026\", when there are many.");
  // The MCP table takes the upper half of what is left under its note.
  const double top = l.y + 6;
  const double middle = std::round((top + 34) / 2);
  l.y = top;
  table(l, mcp_table,
        {{"Name", 150, "name"}, {"URL or command", 420, "url"}, {"Status", 100, "status", false}},
        middle + 34, "mcp");
  mcp_table.plus_minus->set_frame({10, middle + 6, 48, 22});
  buttons_after(page, mcp_table, 10 + 48 + 8, middle + 6 + 11,
                {"Connect", "Auth\u2026", "Sign Out", "Add Popular\u2026"}, true);
  l.y = middle - 2;
  l.first_heading = true;
  heading(l, "Skills", false);
  note(l, "Instructions for kinds of tasks, as Claude's skills: a folder with a SKILL.md. The chat "
          "reads one when a task calls for it.");
  table(l, skills, {{"Name", 180, "name", false}, {"Description", 400, "description", false}}, 34,
        "skills", false);
  buttons_after(page, skills, 10, 6 + 11, {"Add Skill\u2026", "Remove", "Show in Finder"});
  mcp = array_at(config, "mcp_servers");
  mcp_opened.clear();
  for (const auto& row : mcp)
    if (!trimmed_at(row, "url").empty()) mcp_opened.push_back(trimmed_at(row, "url"));

  mcp_list = std::make_shared<McpList>(mcp, mcp_table.table);
  attach_list(mcp_list, mcp_table);
  mcp_table.buttons[0]->action = list_action(mcp_list, &McpList::connect);
  mcp_table.buttons[1]->action = list_action(mcp_list, &McpList::auth);
  mcp_table.buttons[2]->action = list_action(mcp_list, &McpList::signOut);
  mcp_list->fill_popular(*std::static_pointer_cast<platform::PopUpButton>(mcp_table.buttons[3]));

  skill_list = std::make_shared<SkillList>(skills.table);
  skills.table->source = source_of(skill_list);
  skills.buttons[0]->action = list_action(skill_list, &SkillList::addSkill);
  skills.buttons[1]->action = list_action(skill_list, &SkillList::removeSkill);
  skills.buttons[2]->action = list_action(skill_list, &SkillList::showSkills);
  skill_list->reload();
}

void SettingsWindow::build_clipboard(const std::shared_ptr<View>& page) {
  Lines l{page};
  setting_box(*this, l, "clipboard_history", "Keep a clipboard history",
              "Off: copies are not kept. Snippets and pinned ones stay");
  setting_box(*this, l, "clipboard_paste", "Paste the item you pick", "Off: it is only copied");
  auto keep = _label(page, tr("Items to keep (pinned ones always stay)"), 10, l.y - 20, 300,
                     {13, "regular", TEXT});
  const double keep_width = platform::fonts::width(keep->string_value(), BOX_FONT) + 8;
  keep->set_frame({10, l.y - 20, keep_width, 20});
  size_field = TextField::make({10 + keep_width + 6, l.y - 22, 80, 24});
  const auto& size = config.value("clipboard_size", base::Json(200));
  size_field->set_string_value(size.is_number() ? std::to_string(size.get<long long>()) : "200");
  page->add_subview(size_field);
  auto clear = push_button(tr("Clear History"));
  clear->set_frame_origin({10 + keep_width + 6 + 80 + 8, l.y - 22});
  std::weak_ptr<SettingsWindow> weak = weak_from_this();
  clear->action = [weak](Button&) {
    if (auto self = weak.lock()) self->clearClipboard();
  };
  page->add_subview(clear);
  l.y -= 40;
  setting_box(*this, l, "copy_codes", "Copy sign in codes from notifications",
              "SMS, WhatsApp, email: to paste with \u2318V");
  heading(l, "Snippets");
  auto snippets_note = note(
      l, "Optional: anything you paste often. A value can hold {date} {time} {day} {clipboard} "
         "{cursor} {field:Name}");
  snippets_note->tool_tip =
      tr("Typed or pasted, a snippet's {date}, {time} and {day} become today's, {clipboard} what "
         "you copied last, and {cursor} is where the caret is left. Each {field:Name} is asked "
         "for first, once per name. Tab in the clipboard window shows the snippets filled in.");
  table(l, details_table,
        {{"Name", 180, "name"}, {"Trigger", 80, "trigger"}, {"Run", 36, "run", true, true},
         {"Value", 100, "value"}},
        34, "snippets");
  details_table.table->registered_dragged_types = {std::string(SNIPPET_ROW_TYPE)};
  const char* tips[] = {"Drag a row up or down to change the order",
                        "Optional: type it and a space anywhere, like ;addr, and it turns into the value",
                        "On: chosen in the clipboard window, it runs in Terminal instead of pasting",
                        ""};
  for (std::size_t i = 0; i < details_table.headers.size(); ++i)
    if (*tips[i]) details_table.headers[i]->tool_tip = tr(tips[i]);
  buttons_after(page, details_table, 10 + 48 + 8, 6 + 11, {"Choose Image\u2026"});
  details = _load_details();
  detail_list = std::make_shared<DetailList>(details, details_table.table);
  attach_list(detail_list, details_table);
  detail_list->attach_drags();
  details_table.buttons[0]->action = list_action(detail_list, &DetailList::chooseImage);
}

void SettingsWindow::build_exceptions(const std::shared_ptr<View>& page) {
  const double width = (CONTENT_WIDTH - 32) / 3;
  struct Column {
    const char* title;
    const char* note;
    const char* key;
    SettingsTable* table;
    base::Json* rows;
    std::shared_ptr<AppList>* list;
  };
  const Column columns[] = {
      {"Always English",
       "The keyboard stays English in these: terminals, code editors. Nothing in them is flipped.",
       "english_apps", &apps_table, &apps, &apps_list},
      {"Off in Apps",
       "No fixes or shortcuts in these apps: remote desktops, virtual machines, games.",
       "off_apps", &off_apps_table, &off_apps, &off_apps_list},
      {"Dictionary",
       "Names, jargon: left alone by spelling, listened for by dictation. Added on keep or \u2318Z.",
       "dictionary", &dictionary_table, &dictionary, &dictionary_list},
  };
  for (std::size_t i = 0; i < 3; ++i) {
    const double x = 10 + double(i) * (width + 16);
    Lines l{page};
    _label(page, tr(columns[i].title), x, l.y - 20, width, {13, "bold", WHITE, false, 20});
    l.y -= 26;
    note(l, columns[i].note, 3, x, width);
    table(l, *columns[i].table, {{"", width, "app"}}, 34, columns[i].key, true, x, width, false);
    columns[i].table->table->allows_multiple_selection = true;
    columns[i].table->plus_minus->set_frame({x, 6, 48, 22});
    *columns[i].rows = array_at(config, columns[i].key);
    *columns[i].list = std::make_shared<AppList>(*columns[i].rows, columns[i].table->table);
    attach_list(*columns[i].list, *columns[i].table);
  }
}

void SettingsWindow::build_privacy(const std::shared_ptr<View>& page) {
  Lines l{page};
  heading(l, "What Orvessa Keeps", false);
  auto remember = setting_box(*this, l, "remember_messages", "Remember messages and notifications",
                              "For the chat to know them");
  std::weak_ptr<SettingsWindow> weak = weak_from_this();
  right_buttons(page, *remember,
                {{"Forget Messages", [weak] {
                    if (auto self = weak.lock()) self->forgetMessages();
                  }},
                 {"Show All Messages\u2026", [weak] {
                    if (auto self = weak.lock()) self->showMessages();
                  }}});
  setting_box(*this, l, "watch_screen", "Let AI watch you work",
              "Remembers the text of the window in front, every few seconds");
  setting_box(*this, l, "remember_sources",
              "Remember your notes, documents, commits and pages visited",
              "For the chat to find them and tell you your day: kept on this Mac. macOS asks for "
              "Notes and your folders once");
  setting_box(*this, l, "keep_typing", "Keep what you type, to paste back text a page or app lost",
              "The clipboard window's Typed tab: on this Mac only, a week at most. Never password "
              "fields, terminals or code editors.");
  debug_box = check_box(l, "Debug log",
                        "Everything the chat sends and gets back, kept on this Mac, to look into "
                        "a slow or wrong answer");
  debug_box->state = core::debug_on() ? 1 : 0;
  debug_box->action = [weak](Button&) {
    if (auto self = weak.lock()) self->toggleDebug();
  };
}

void SettingsWindow::build_permissions(const std::shared_ptr<View>& page) {
  Lines l{page};
  heading(l, "What Orvessa May Do", false);
  auto ask = setting_box(*this, l, "ask_every_action", "Ask before every action");
  std::weak_ptr<SettingsWindow> weak = weak_from_this();
  right_buttons(page, *ask,
                {{"What Orvessa Did\u2026", [weak] {
                    if (auto self = weak.lock()) self->showActions();
                  }},
                 {"Reset Always Allow", [weak] {
                    if (auto self = weak.lock()) self->resetAllowed();
                  }}});
  setting_box(*this, l, "mcp_ask", "Ask before MCP tools that change things");
  heading(l, "macOS Permissions");
  permissions_text = page_text(page, {0, 0, PAGE_WIDTH, l.y});
  permissions_text->link_cursor = "pointingHand";
  permissions_text->on_click_link = [weak](const std::string& link, long) {
    auto self = weak.lock();
    return self && self->textView_clickedOnLink(link);
  };
}

void SettingsWindow::build_statistics(const std::shared_ptr<View>& page) {
  health_text = page_text(page, {0, 0, PAGE_WIDTH, PAGE_HEIGHT});
}

// ---- The window

void SettingsWindow::build() {
  boxes.clear();
  endpoint_views.clear();
  shortcut_list = commands_table = mcp_table = skills = details_table = apps_table =
      off_apps_table = dictionary_table = SettingsTable{};
  settings_tabs = platform::TabView::make({0, 0, PAGE_WIDTH, PAGE_HEIGHT});
  settings_tabs->tabless = true;
  settings_tabs->bordered = false;
  settings_tabs->draws_background = false;
  using Builder = void (SettingsWindow::*)(const std::shared_ptr<View>&);
  const Builder builders[] = {&SettingsWindow::build_general,     &SettingsWindow::build_typing,
                              &SettingsWindow::build_shortcuts,   &SettingsWindow::build_ai,
                              &SettingsWindow::build_assistant,   &SettingsWindow::build_clipboard,
                              &SettingsWindow::build_exceptions,  &SettingsWindow::build_privacy,
                              &SettingsWindow::build_permissions, &SettingsWindow::build_statistics};
  for (std::size_t i = 0; i < SETTINGS_PAGES.size(); ++i) {
    auto page = View::make({0, 0, PAGE_WIDTH, PAGE_HEIGHT});
    page->identifier = std::string(SETTINGS_PAGES[i]);
    // Through a copy: GCC's bounds check reads a garbage index from the array's element
    // when it is called through as a member pointer in place.
    const Builder build_page = builders[i];
    (this->*build_page)(page);
    settings_tabs->add_item({std::string(SETTINGS_PAGES[i]), page});
  }
}

void SettingsWindow::build_window(long shown) {
  const bool right_to_left = rtl();
  auto [window, content] = _brand_panel(
      WINDOW_WIDTH, WINDOW_HEIGHT, tr("Orvessa Settings"), 48,
      [](Rect rect, unsigned style) { return platform::Panel::make<KeyPanel>(rect, style); });
  panel = window;
  panel->hides_on_deactivate = false;
  panel->style_mask &= ~unsigned(platform::StyleClosable);
  for (auto b : {platform::WindowButton::Close, platform::WindowButton::Miniaturize,
                 platform::WindowButton::Zoom})
    panel->set_standard_button_hidden(b, true);
  _label(content, tr("Orvessa Settings"), 0, WINDOW_HEIGHT - 136, WINDOW_WIDTH,
         {20, "bold", WHITE, true, 28});

  const double card_x = right_to_left ? SETTINGS_MARGIN : SETTINGS_MARGIN + SIDEBAR_WIDTH + 16;
  const double sidebar_x = right_to_left ? SETTINGS_MARGIN + CARD_WIDTH + 16 : SETTINGS_MARGIN;
  auto card = _box(content, card_x, CARD_Y, CARD_WIDTH, CARD_HEIGHT, 16, CARD_FILL, CARD_EDGE);
  settings_tabs->set_frame_origin({12, 12});
  card->add_subview(settings_tabs);

  settings_sidebar.clear();
  std::weak_ptr<SettingsWindow> weak = weak_from_this();
  for (std::size_t i = 0; i < SETTINGS_PAGES.size(); ++i) {
    auto b = Button::make({sidebar_x, CARD_Y + CARD_HEIGHT - 32 - 36.0 * double(i), SIDEBAR_WIDTH, 32});
    b->title = tr(std::string(SETTINGS_PAGES[i]));
    b->type = Button::Type::PushOnPushOff;
    b->bezel_style = "recessed";
    b->shows_border_only_while_mouse_inside = true;
    b->title_font = platform::Font{14};
    b->title_color = TEXT;
    b->bordered = false;
    b->alignment = right_to_left ? "right" : "left";
    b->tag = long(i);
    b->state = long(i) == shown ? 1 : 0;
    b->wants_layer = true;
    b->layer.corner_radius = 8;
    if (b->state) b->layer.background = SECONDARY_FILL;
    b->action = [weak](Button& sender) {
      if (auto self = weak.lock()) self->pickTab(sender);
    };
    content->add_subview(b);
    settings_sidebar.push_back(b);
  }

  auto end = [weak](Button& sender) {
    if (auto self = weak.lock()) self->endSettings(sender);
  };
  const double left = SETTINGS_MARGIN, right = WINDOW_WIDTH - SETTINGS_MARGIN;
  _brand_button(content, tr("How to Use Orvessa\u2026"), [](Button&) { show_welcome(); },
                {right_to_left ? right - 210 : left, 20, 210, 42}, "", false);
  auto save_button = _brand_button(content, tr("Save"), end,
                                   {right_to_left ? left : right - 140, 20, 140, 42}, "\r", true);
  save_button->tag = 1;
  auto cancel = _brand_button(content, tr("Cancel"), end,
                              {right_to_left ? left + 140 + 12 : right - 140 - 12 - 120, 20, 120, 42},
                              "", false);
  cancel->tag = 0;
}

void SettingsWindow::settings() {
  auto& delegate = app_delegate();
  // 1. Two Settings windows never exist; an alert up keeps the front.
  if (app::modal_window() ||
      platform::main_run_loop().current_mode() == platform::ModalPanelRunLoopMode) {
    delegate.settings_tab.clear();
    if (auto modal = app::modal_window()) modal->make_key_and_order_front();
    app::activate();
    return;
  }
  long shown = 0;
  for (std::size_t i = 0; i < SETTINGS_PAGES.size(); ++i)
    if (delegate.settings_tab == SETTINGS_PAGES[i]) shown = long(i);
  delegate.settings_tab.clear();
  // 2. to 4.
  config = core::load_config();
  build();
  settings_tabs->select_item_at_index(shown);
  std::weak_ptr<SettingsWindow> weak = weak_from_this();
  settings_tabs->did_select = [weak](platform::TabView&, long index) {
    if (auto self = weak.lock()) self->tabView_didSelectTabViewItem(index);
  };
  // 5. to 7.
  if (shortcut_list.table && shortcut_list.table->number_of_rows() > 0)
    shortcut_list.table->select_row_indexes({0});
  refresh_shortcut_editor();
  pickVendor();
  if (shown == permissions_item || shown == health_item) fill_live_page(shown);
  // 8. to 13.
  if (rtl())
    for (const auto& item : settings_tabs->items()) mirror(item.view);
  build_window(shown);
  if (mcp_table.table) mcp_table.table->reload_data();  // its status column, now it shows
  // 14.
  const auto frames = platform::visible_frames();
  const Rect area = frames.empty() ? Rect{0, 0, WINDOW_WIDTH, WINDOW_HEIGHT} : Rect(frames.front());
  panel->set_frame({area.x + (area.width - WINDOW_WIDTH) / 2,
                    area.y + (area.height - WINDOW_HEIGHT) / 2, WINDOW_WIDTH, WINDOW_HEIGHT});
  _in_dock(true);
  app::activate();
  auto raise = platform::main_run_loop().schedule_timer(
      0, false,
      [weak] {
        auto self = weak.lock();
        if (!self || !self->panel) return;
        // Up one level and back: in front of other applications' windows, not floating.
        self->panel->level = 1;
        self->panel->level = platform::NormalWindowLevel;
      },
      platform::ModalPanelRunLoopMode);
  // 15. and 16. A Save that could not write brings the window back as the user left it, so
  // that nothing they typed is lost: they mend the cause and save again, or cancel.
  for (;;) {
    const long result = app::run_modal(panel);
    stop_recording();
    panel->order_out();
    _in_dock(false);
    if (result != 1 || save()) break;
    _in_dock(true);
    app::activate();
  }
  raise->invalidate();
}

void SettingsWindow::pickTab(Button& sender) {
  for (const auto& b : settings_sidebar) {
    b->state = b.get() == &sender ? 1 : 0;
    b->layer.background = b->state ? std::optional<Color>(SECONDARY_FILL) : std::nullopt;
  }
  settings_tabs->select_item_at_index(sender.tag);
}

void SettingsWindow::tabView_didSelectTabViewItem(long index) {
  if (index == shortcuts_item && shortcut_list.table) {
    shortcut_list.table->reload_data();
    if (shortcut_list.table->number_of_rows() > 0) shortcut_list.table->select_row_indexes({0});
    refresh_shortcut_editor();
  }
  if (index == permissions_item || index == health_item) fill_live_page(index);
  if (mcp_table.table && mcp_table.table->shown()) mcp_table.table->reload_data();
  // A table just brought into the window starts at its first row.
  std::weak_ptr<SettingsWindow> weak = weak_from_this();
  platform::main_run_loop().perform(
      [weak, index] {
        auto self = weak.lock();
        if (!self) return;
        for (auto* t : {&self->apps_table, &self->details_table})
          if (t->table && t->scroll->superview() == self->settings_tabs->items()[std::size_t(index)].view &&
              t->table->number_of_rows() > 0)
            t->table->scroll_row_to_visible(0);
      },
      platform::ModalPanelRunLoopMode);
}

void SettingsWindow::pickVendor() {
  const long picked = vendor_pop_up->index_of_selected_item();
  if (picked < 0) return;
  const std::string_view vendor = core::VENDOR_NAMES[std::size_t(picked)].key;
  const std::string url = std::string(core::find_entry(core::VENDORS, vendor).value_or(""));
  const std::string model = std::string(core::find_entry(core::MODELS, vendor).value_or(""));
  if (is_any_default(base::text::strip(url_field->string_value()), core::VENDORS))
    url_field->set_string_value(url);
  if (is_any_default(base::text::strip(model_field->string_value()), core::MODELS))
    model_field->set_string_value(model);
  const bool apple = vendor == "apple";
  for (const auto& v : endpoint_views) v->hidden = apple;
  apple_note->hidden = !apple;
}

void SettingsWindow::stepPause() {
  pause_label->set_string_value(
      fmt::format(fmt::runtime(tr("{} ms")), pause_stepper->integer_value()));
}

void SettingsWindow::endSettings(Button& sender) { app::stop_modal(sender.tag); }

base::Json SettingsWindow::saved_values() const {
  base::Json v = base::Json::object();
  for (const auto& [key, box] : boxes) v[key] = box->state == 1;
  v["spell_mode"] = spell_pop_up->index_of_selected_item() == 1 ? "submit" : "word";
  for (auto key : SHORTCUT_SETTINGS)
    v[std::string(key)] = shortcut_settings.value(std::string(key), std::string());
  base::Json saved_commands = base::Json::array();
  for (const auto& row : commands) {
    const std::string name = trimmed_at(row, "name"), prompt = trimmed_at(row, "prompt");
    if (name.empty() || prompt.empty()) continue;
    saved_commands.push_back({{"name", name},
                              {"prompt", prompt},
                              {"key", row.is_object() && row.contains("key") ? row["key"] : base::Json("")}});
  }
  v["commands"] = saved_commands;
  const long long size = std::max(0LL, integer_value(size_field->string_value()));
  v["clipboard_size"] = size == 0 ? 200 : size;
  v["vendor"] = core::VENDOR_NAMES[std::size_t(std::max(0L, vendor_pop_up->index_of_selected_item()))].key;
  v["url"] = url_field->string_value();
  v["toolbar"] = toolbar_box->state != 1                                ? "off"
                 : toolbar_pop_up->index_of_selected_item() == 1 ? "all"
                                                                  : "button";
  v["autocomplete_ms"] = pause_stepper->integer_value();
  v["model"] = model_field->string_value();
  v["monthly_token_cap"] = mac::token_cap(cap_field->string_value());
  v["english_apps"] = kept_entries(apps);
  v["off_apps"] = kept_entries(off_apps);
  v["dictionary"] = kept_entries(dictionary);
  base::Json servers = base::Json::array();
  for (const auto& row : mcp) {
    const std::string url = trimmed_at(row, "url");
    if (url.empty()) continue;
    servers.push_back({{"name", row.is_object() ? row.value("name", std::string()) : std::string()},
                       {"url", url}});
  }
  v["mcp_servers"] = servers;
  const long language_item = std::max(0L, language->index_of_selected_item());
  v["language"] = LANGUAGES[std::size_t(language_item)].first;
  return v;
}

bool SettingsWindow::save() {
  // 1. A cell still being edited commits its text to its row.
  panel->make_first_responder(nullptr);
  // 2. Nothing else is written when the settings are not.
  const base::Json values = saved_values();
  if (!save_config_or_tell(values)) return false;
  // 3. The status menu in the saved language.
  if (auto* t = tray()) {
    const bool right_to_left = rtl();
    for (auto& item : t->menu->items) {
      if (!item.represented_object.empty()) item.title = tr(item.represented_object);
      if (item.submenu) item.submenu->right_to_left = right_to_left;
      if (item.tag == AWAKE_TAG && item.submenu)
        for (auto& timed : item.submenu->items)
          if (!timed.represented_object.empty()) timed.title = tr(timed.represented_object);
    }
    t->menu->right_to_left = right_to_left;
  }
  // 4.
  mac::save_api_key(key_field->string_value());
  agent::forget_session_key();
  // 5. Servers taken off the list lose their sessions, tokens and credentials.
  for (const auto& url : mcp_opened) {
    const bool kept = std::any_of(values["mcp_servers"].begin(), values["mcp_servers"].end(),
                                  [&](const base::Json& row) { return row["url"] == url; });
    if (kept) continue;
    try {
      agent::mcp::forget(url);
    } catch (const std::exception& e) {
      base::log::failed("Forgetting a server", e);
    }
  }
  // 6.
  base::Json rows = base::Json::array();
  for (const auto& row : details)
    if (!trimmed_at(row, "name").empty()) rows.push_back(row);
  try {
    _save_details(rows);
  } catch (const std::exception& e) {
    tell_not_saved(tr("Could not save the snippets"), "Saving the snippets", e);
    return false;
  }
  // 7. and 8.
  mac::set_launch_at_login(login_box->state == 1);
  const bool vscode = vscode_box->state == 1;
  if (vscode != mac::vscode_accessible()) mac::set_vscode_accessible(vscode);
  return true;
}

std::shared_ptr<SettingsWindow> settings_window() { return _settings_window; }

void open_settings() {
  if (_settings_window) {
    _settings_window->settings();  // fronts the open one
    return;
  }
  auto dialog = std::make_shared<SettingsWindow>();
  _settings_window = dialog;
  try {
    dialog->settings();
  } catch (...) {
    _settings_window.reset();
    throw;
  }
  _settings_window.reset();
}

}  // namespace ui
