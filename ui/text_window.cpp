#include "ui/text_window.h"

#include <algorithm>
#include <cmath>

#include "base/text.h"
#include "core/markdown_html.h"
#include "core/read_aloud.h"
#include "core/settings.h"
#include "core/text_helpers.h"
#include "mac/dispatch.h"
#include "mac/input_sources.h"
#include "mac/tray.h"
#include "platform/desktop/key_codes.h"
#include "platform/kit/application.h"
#include "platform/kit/fonts.h"
#include "ui/hebrew.h"
#include "ui/interface_language.h"
#include "ui/markdown_text.h"
#include "ui/open_windows.h"
#include "ui/rich_copies.h"
#include "ui/save_or_tell.h"
#include "ui/styled_copies.h"
#include "ui/window_behaviour.h"
#include "ui/window_look.h"

namespace ui {

std::shared_ptr<ResultPanel> _result_panel;

namespace {

using ui::detail::_add_grip;
using ui::detail::_counts_title;
using ui::detail::_dark_panel;
using ui::detail::_edit_key;
using ui::detail::_follow_keyboard;
using ui::detail::_hide_app;
using ui::detail::_hint;
using ui::detail::_in_dock;
using ui::detail::_input_field;
using ui::detail::_label;
using ui::detail::_result_frame;
using ui::detail::_rgb;
using ui::detail::_right_to_left;
using ui::detail::_tag_for;
using ui::detail::_visible_frame_under_pointer;
using platform::Color;
using platform::Font;
using platform::Rect;

constexpr double ASK_BOX_HEIGHT = 40, ASK_RISE = 50, ANSWER_TITLE_BAND = 30;
constexpr const char* HINT =
    "\u23181 summarize   \u23182 translate   \u23183 revise   \u23184 ask   \u23185 reply   esc "
    "close";
constexpr const char* HINT_COMMANDS = "\u23186\u20139 your commands";
constexpr const char* NO_ANSWER = "No answer came back. Try again in a moment.";
constexpr const char* PLACEHOLDER = "Type here\u2026";
constexpr const char* COMMAND_PREFIX = "command:";
constexpr std::array<int, 2> DEFAULT_SIZE{1200, 860};  // a saved size that counts as none

constexpr Color RESULT_TEXT = _rgb(225, 228, 245);
constexpr Color BUTTON = _rgb(35, 38, 58);
constexpr Color CHOSEN = _rgb(64, 98, 214);

using mac::_on_main;

// A well: a rounded box holding a scrolling styled-paste text view and a spinner in its middle.
std::shared_ptr<_StyledPaste> add_well(const std::shared_ptr<platform::View>& well,
                                       platform::Size inset, double title_band,
                                       std::shared_ptr<platform::ProgressIndicator>& spinner) {
  well->wants_layer = true;
  well->layer.corner_radius = 12;
  well->layer.background = INPUT_WELL;
  Rect area = well->bounds();
  area.height -= title_band;
  auto scroll = platform::ScrollView::make(area);
  scroll->autoresizing_mask = platform::ViewWidthSizable | platform::ViewHeightSizable;
  scroll->has_vertical_scroller = true;
  scroll->draws_background = false;
  auto text = _StyledPaste::make();
  text->set_frame(area);
  text->autoresizing_mask = platform::ViewWidthSizable;
  text->draws_background = false;
  text->rich_text = false;
  text->allows_undo = true;
  text->text_container_inset = inset;
  text->selected_background = CHOSEN;
  text->on_click_link = _answer_link_taken;
  platform::TextAttributes typing;
  typing.font = Font{.size = 18};
  typing.foreground = RESULT_TEXT;
  text->typing_attributes = typing;
  scroll->set_document_view(text);
  well->add_subview(scroll);
  const Rect b = well->bounds();
  spinner = platform::ProgressIndicator::make({b.width / 2 - 16, b.height / 2 - 16, 32, 32});
  spinner->displayed_when_stopped = false;
  spinner->autoresizing_mask = platform::ViewMinXMargin | platform::ViewMaxXMargin |
                               platform::ViewMinYMargin | platform::ViewMaxYMargin;
  well->add_subview(spinner);
  return text;
}

std::shared_ptr<platform::Button> big_button(const std::shared_ptr<platform::View>& view,
                                             const std::string& title, long tag, Rect frame,
                                             double size, const std::string& weight,
                                             double radius) {
  auto button = platform::Button::make(frame);
  button->title = title;
  button->tag = tag;
  button->bordered = false;
  button->title_font = Font{.size = size, .weight = weight};
  button->title_color = WHITE;
  button->wants_layer = true;
  button->layer.corner_radius = radius;
  button->layer.background = BUTTON;
  view->add_subview(button);
  return button;
}

// The whole text in one colour.
void colour_all(platform::TextView& view, Color colour) {
  view.edit_text_storage([&](platform::AttributedString& text) {
    text.edit_attributes({0, text.length()}, [&](platform::TextAttributes& a) { a.foreground = colour; });
  });
}

// A styled text drawn with more than one font, or holding a drawn list marker (a line that
// begins with a tab, a non-blank run and a tab).
bool drawn_styled(const platform::AttributedString& text) {
  bool several = false, seen = false;
  std::optional<Font> first;
  text.enumerate_runs([&](platform::NSRange, const platform::TextAttributes& a) {
    if (!seen) first = a.font;
    else if (a.font != first) several = true;
    seen = true;
  });
  if (several) return true;
  for (const auto& line : base::text::split(text.string(), "\n")) {
    if (line.empty() || line[0] != '\t') continue;
    const auto tab = line.find('\t', 1);
    if (tab == std::string::npos || tab == 1) continue;
    const std::string run = line.substr(1, tab - 1);
    if (base::text::split_ws(run).size() == 1 && base::text::strip(run) == run) return true;
  }
  return false;
}

// The index of a "command:<index>" title, or none for another title.
std::optional<std::size_t> command_index(const std::string& title) {
  if (!title.starts_with(COMMAND_PREFIX)) return std::nullopt;
  const std::string digits = title.substr(std::string_view(COMMAND_PREFIX).size());
  if (digits.empty() || digits.size() > 6 ||
      !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  return std::stoul(digits);
}

}  // namespace

// ---- Opening and layout

void ResultPanel::open(const std::optional<std::string>& selected,
                       core::Windows::ActFunction on_act, const core::Texts& command_names,
                       const std::optional<std::string>& start) {
  act = std::move(on_act);
  commands = command_names;
  const Rect area = _visible_frame_under_pointer();
  const Rect size = _result_frame(core::settings()->value("result_size", base::Json()), area);
  const double W = size.width, H = size.height, L = lift();

  auto delegate = std::make_shared<platform::WindowDelegate>();
  std::weak_ptr<ResultPanel> weak = weak_from_this();
  delegate->window_will_close = [weak] {
    if (auto self = weak.lock()) self->close();
  };
  delegate->window_did_end_live_resize = [weak] {
    if (auto self = weak.lock()) self->window_did_end_live_resize();
  };
  auto [window, content] = _dark_panel(delegate, W, H);
  window->hides_on_deactivate = false;
  window->identifier = "text tools";  // a dark panel has no title to name it by
  panel = window;

  main = platform::View::make({0, 0, W, H});
  main->autoresizing_mask = platform::ViewWidthSizable | platform::ViewHeightSizable;
  content->add_subview(main);

  // Top row.
  heading = _label(main, tr("Text"), 20, H - 14 - 24, 200,
                   {17, "semibold", WHITE, false, 24});
  heading->autoresizing_mask = platform::ViewMinYMargin;
  auto top_button = [&](const std::string& title, double x, double size, const std::string& tip,
                        std::optional<Color> tint, void (ResultPanel::*action)()) {
    auto b = platform::Button::make({x, H - 14 - 28, 36, 28});
    b->title = title;
    b->bordered = false;
    b->title_font = Font{.size = size};
    b->title_color = tint;
    b->tool_tip = tr(tip);
    b->autoresizing_mask = platform::ViewMinXMargin | platform::ViewMinYMargin;
    b->action = [weak, action](platform::Button&) {
      if (auto self = weak.lock()) ((*self).*action)();
    };
    main->add_subview(b);
    return b;
  };
  top_button("\U0001F50A", W - MARGIN - 72, 18, "Read aloud", std::nullopt, &ResultPanel::speak);
  top_button("\u2715", W - MARGIN - 36, 16, "Close", DIM, &ResultPanel::close);
  std::string hint_text = _hint(!commands.empty());
  hint = _label(main, hint_text, 0, H - 14 - 24, 100, {11, "regular", PLACEHOLDER_GREY, false, 24});
  hint->truncates_tail = false;
  hint->truncates_middle = true;
  hint->autoresizing_mask = platform::ViewMinYMargin | platform::ViewWidthSizable;

  // The two wells, the selection on top with 60 % of the height at first.
  const double split_y = 64 + L, split_h = H - 48 - split_y;
  split = platform::SplitView::make({MARGIN, split_y, W - 2 * MARGIN, split_h});
  split->vertical = false;
  split->divider_style = platform::DividerStyle::Thick;
  split->autoresizing_mask = platform::ViewWidthSizable | platform::ViewHeightSizable;
  const double room = split_h - split->divider_thickness();
  auto top = platform::View::make({0, 0, W - 2 * MARGIN, room * 0.6});
  auto bottom = platform::View::make({0, 0, W - 2 * MARGIN, room * 0.4});
  split->add_subview(top);
  split->add_subview(bottom);
  split->adjust_subviews();
  selection = add_well(top, {14, 14}, 0, reading);
  const Rect t = top->bounds();
  placeholder = _label(top, "", 18, t.height - 14 - 26, t.width - 36,
                       {18, "regular", PLACEHOLDER_GREY, false, 26});
  placeholder->autoresizing_mask = platform::ViewMinYMargin | platform::ViewWidthSizable;
  answer = add_well(bottom, {14, 10}, ANSWER_TITLE_BAND, waiting);
  const Rect b = bottom->bounds();
  answer_title = _label(bottom, tr("Pick one below: its answer shows here"), 14,
                        b.height - ANSWER_TITLE_BAND + 4, b.width - 28,
                        {13, "medium", DIM, false, 20});
  answer_title->autoresizing_mask = platform::ViewMinYMargin | platform::ViewWidthSizable;
  main->add_subview(split);

  // The question box, hidden until Ask.
  box = platform::View::make({MARGIN, 64 + L, W - 2 * MARGIN, ASK_BOX_HEIGHT});
  box->autoresizing_mask = platform::ViewWidthSizable | platform::ViewMaxYMargin;
  main->add_subview(box);
  field = _input_field(box, W - 2 * MARGIN);
  box->layer.corner_radius = 10;
  box->hidden = true;
  field->action = [weak](platform::TextField&) {
    if (auto self = weak.lock()) self->ask();
  };
  field->on_change = [weak](platform::TextField&) {
    if (auto self = weak.lock()) self->direct();
  };

  // The big buttons, then the commands' row.
  const double bw = (W - 2 * MARGIN - 4 * 8) / 5;
  for (std::size_t i = 0; i < ACTIONS.size(); ++i) {
    auto button = big_button(main, tr(std::string(ACTIONS[i].first)), long(i),
                             {MARGIN + double(i) * (bw + 8), 16 + L, bw, 36}, 14, "semibold", 9);
    buttons.push_back(button);
  }
  if (!commands.empty()) {
    const double n = double(commands.size());
    const double cw = (W - 2 * MARGIN - (n - 1) * 8) / n;
    for (std::size_t i = 0; i < commands.size(); ++i)
      buttons.push_back(big_button(main, commands[i], COMMAND + long(i),
                                   {MARGIN + double(i) * (cw + 8), 16, cw, 28}, 12, "regular", 8));
  }
  for (const auto& button : buttons) {
    button->autoresizing_mask = platform::ViewWidthSizable | platform::ViewMaxYMargin;
    button->action = [weak](platform::Button& sender) {
      if (auto self = weak.lock()) self->act_on(sender);
    };
  }
  place_heading();
  if (rtl()) mirror(main);
  _add_grip(content, W);
  panel->set_frame({area.x + std::round((area.width - W) / 2),
                    area.y + std::round((area.height - H) / 2), W, H});

  monitor = platform::application::add_local_key_monitor(
      [weak](const platform::AppEvent& event) -> std::optional<platform::AppEvent> {
        auto self = weak.lock();
        return self ? self->key(event) : std::optional(event);
      });
  set_open_window(MainWindow::text_tools, panel);
  _in_dock(true);
  direct();
  if (!selected) {
    selection->editable = false;
    reading->start_animation();
    panel->order_front_regardless();
    return;
  }
  ready(*selected, start, std::nullopt);
}

void ResultPanel::ready(const std::string& selected, const std::optional<std::string>& start,
                        const std::optional<std::string>& heading_text) {
  if (!panel) return;
  reading->stop_animation();
  selection->editable = true;
  heading->set_string_value(
      tr(heading_text.value_or(core::blank(selected) ? "Text" : "Selected text")));
  place_heading();
  show(selected);
  platform::application::activate();
  panel->make_key_and_order_front();
  panel->make_first_responder(selection);
  if (!start) return;
  if (auto tag = _tag_for(*start, commands.size()))
    if (auto button = button_with_tag(*tag)) button->perform_click();
}

void ResultPanel::place_heading() {
  const double W = main->frame().width;
  const double width = std::ceil(platform::fonts::width(heading->string_value(), heading->font)) + 4;
  Rect h = heading->frame();
  h.x = 20;
  h.width = width;
  const double start = h.x + width + 16;
  const double end = W - MARGIN - 80;
  Rect t{start, h.y, std::max(0.0, end - start), h.height};
  if (rtl()) {
    h.x = W - h.x - h.width;
    t.x = W - t.x - t.width;
  }
  heading->set_frame(h);
  hint->set_frame(t);
}

void ResultPanel::paint(long chosen) {
  for (const auto& button : buttons) button->layer.background = button->tag == chosen ? CHOSEN : BUTTON;
}

// ---- The selection and the answer

void ResultPanel::show(const std::string& text, std::optional<bool> hebrew) {
  if (core::looks_markdown(text)) {
    selection->set_attributed_string(_markdown_page(text, 17, _DARK));
    return;
  }
  auto rich = _rich.get();
  if (rich && rich->string() == text) {
    selection->set_attributed_string(*rich);
    selection->scroll_range_to_visible({0, 0});
  } else {
    selection->set_string(text);
  }
  colour_all(*selection, RESULT_TEXT);
  align(hebrew, selection);
}

void ResultPanel::align(std::optional<bool> hebrew, std::shared_ptr<platform::TextView> view) {
  if (!panel) return;
  if (!view) {
    align(hebrew, selection);
    align(std::nullopt, answer);
    return;
  }
  const bool keyboard = mac::hebrew();
  const bool rtl_text = hebrew.value_or(_right_to_left(view->string(), keyboard));
  // The answer well goes by its own letters alone.
  direction(view, view == answer && !hebrew ? _right_to_left(view->string(), false) : rtl_text);
}

void ResultPanel::direction(const std::shared_ptr<platform::TextView>& view, bool hebrew) {
  using platform::TextAlignment;
  using platform::WritingDirection;
  const auto alignment = hebrew ? TextAlignment::Right : TextAlignment::Left;
  const auto writing = hebrew ? WritingDirection::RightToLeft : WritingDirection::LeftToRight;
  view->alignment = alignment;
  view->base_writing_direction = writing;
  view->edit_text_storage([&](platform::AttributedString& text) {
    text.edit_attributes({0, text.length()}, [&](platform::TextAttributes& a) {
      auto style = a.paragraph_style.value_or(platform::ParagraphStyle{});
      style.alignment = alignment;
      style.base_writing_direction = writing;
      a.paragraph_style = style;
    });
  });
  auto typing = view->typing_attributes.value_or(platform::TextAttributes{});
  auto style = typing.paragraph_style.value_or(platform::ParagraphStyle{});
  style.alignment = alignment;
  style.base_writing_direction = writing;
  typing.paragraph_style = style;
  view->typing_attributes = typing;
  if (view == selection) {
    placeholder->set_string_value(text_in(PLACEHOLDER, hebrew));
    placeholder->alignment = alignment;
    placeholder->base_writing_direction = writing;
    placeholder->hidden = view->text_length() > 0;
  }
}

void ResultPanel::direct() {
  if (field) _follow_keyboard(field, "Ask about the selected text\u2026");
}

std::string ResultPanel::shown() const {
  const auto text = selection->attributed_string();
  return drawn_styled(text) ? _attributed_markdown(text) : text.string();
}

void ResultPanel::wait(const std::string& title) {
  kind = title;
  before = shown();
  std::string name = tr(title);
  if (title.starts_with(COMMAND_PREFIX)) {
    auto index = command_index(title);
    name = index && *index < commands.size() ? commands[*index] : "";
  }
  answer_title->set_string_value(name);
  if (auto tag = _tag_for(title, commands.size())) paint(*tag);
  answer->set_string("");
  waiting->start_animation();
}

void ResultPanel::partial(const std::string& text) { answer_text(text); }

void ResultPanel::fill(const std::optional<std::string>& text) {
  waiting->stop_animation();
  if (!text || text->empty()) {
    answer->set_string(tr(NO_ANSWER));
    colour_all(*answer, DIM);
    align(std::nullopt, answer);
    return;
  }
  answer_title->set_string_value(
      _counts_title(answer_title->string_value(), kind, before, *text));
  answer_text(*text);
  panel->make_first_responder(answer);
}

void ResultPanel::answer_text(const std::string& text) {
  if (core::looks_markdown(text)) {
    answer->set_attributed_string(_markdown_page(text, 17, _DARK));
    return;
  }
  answer->set_string(text);
  colour_all(*answer, RESULT_TEXT);
  align(std::nullopt, answer);
}

// ---- Choices

std::shared_ptr<platform::Button> ResultPanel::button_with_tag(long tag) const {
  for (const auto& button : buttons)
    if (button->tag == tag) return button;
  return nullptr;
}

void ResultPanel::act_on(const platform::Button& sender) {
  const long tag = sender.tag;
  if (tag == ASK) {
    ask_box();
    return;
  }
  const std::string text = shown();
  if (core::blank(text) || !act) return;
  if (tag >= COMMAND)
    act(COMMAND_PREFIX + std::to_string(tag - COMMAND), std::nullopt, text);
  else if (tag >= 0 && std::size_t(tag) < ACTIONS.size())
    act(std::string(ACTIONS[std::size_t(tag)].second), std::nullopt, text);
}

void ResultPanel::ask_box() {
  if (box->hidden) {
    box->hidden = false;
    Rect f = split->frame();
    f.y += ASK_RISE;
    f.height -= ASK_RISE;
    split->set_frame(f);
    Rect b = box->frame();
    b.y = f.y - ASK_RISE;
    box->set_frame(b);
  }
  paint(ASK);
  panel->make_first_responder(field);
}

void ResultPanel::ask() {
  const std::string question = base::text::strip(field->string_value());
  const std::string text = shown();
  if (question.empty() || core::blank(text) || !act) return;
  act("Answer", question, text);
}

void ResultPanel::speak() {
  auto* control = mac::control();
  if (!control) return;
  const std::string said = base::text::strip(answer->string());
  core::toggle_speaking(*control, said.empty() ? selection->string() : said);
}

// ---- Keys, resizing and closing

std::optional<platform::AppEvent> ResultPanel::key(const platform::AppEvent& event) {
  if (!panel || event.window.lock() != panel) return event;
  if (event.key_code == platform::KEY_ESCAPE) {
    close();
    return std::nullopt;
  }
  if (event.modifier_flags & platform::EventModifierCommand) {
    for (const auto& [code, tag] : BUTTONS) {
      if (code != event.key_code) continue;
      if (auto button = button_with_tag(tag)) button->perform_click();
      return std::nullopt;
    }
  }
  auto focused = std::dynamic_pointer_cast<platform::TextView>(panel->first_responder());
  const bool well = focused == selection || focused == answer;
  if (focused == selection) placeholder->hidden = true;  // what is typed takes its place
  if (_edit_key(*panel, event, well ? focused : nullptr)) return std::nullopt;
  return event;
}

void ResultPanel::window_did_end_live_resize() {
  if (!panel) return;
  const Rect f = panel->frame();
  save_config_or_tell({{"result_size", {std::lround(f.width), std::lround(f.height)}}});
}

void ResultPanel::close() {
  if (!panel) return;
  auto window = std::move(panel);
  panel = nullptr;
  clear_open_window(MainWindow::text_tools);
  if (monitor) platform::application::remove_monitor(*monitor);
  monitor.reset();
  window->close();
  _in_dock(false);
  _hide_app();
}

// ---- The back end's operations

void show_selection(const std::optional<std::string>& selected, core::Windows::ActFunction act,
                    const core::Texts& commands, const std::optional<std::string>& start) {
  _on_main([selected, act = std::move(act), commands, start]() mutable {
    if (_result_panel && _result_panel->panel) {
      const bool key = _result_panel->panel->is_key();
      _result_panel->close();
      if (key) return;
    }
    _result_panel = std::make_shared<ResultPanel>();
    _result_panel->open(selected, std::move(act), commands, start);
  });
}

void selection_ready(const std::string& selected, const std::optional<std::string>& start,
                     const std::optional<std::string>& heading) {
  _on_main([selected, start, heading] {
    if (_result_panel && _result_panel->panel) _result_panel->ready(selected, start, heading);
  });
}

core::ResultFill show_result(const std::string& title) {
  // Bound on the main thread to the window open when the wait is shown; every later delivery
  // goes to that window only while it stays open.
  auto bound = std::make_shared<std::weak_ptr<ResultPanel>>();
  _on_main([bound, title] {
    if (!_result_panel || !_result_panel->panel) return;
    *bound = _result_panel;
    _result_panel->wait(title);
  });
  auto deliver = [bound](std::function<void(ResultPanel&)> step) {
    _on_main([bound, step = std::move(step)] {
      auto window = bound->lock();
      if (window && window->panel) step(*window);
    });
  };
  core::ResultFill fill;
  fill.fill = [deliver](std::optional<std::string> text) {
    deliver([text](ResultPanel& w) { w.fill(text); });
  };
  fill.partial = [deliver](const std::string& text) {
    deliver([text](ResultPanel& w) { w.partial(text); });
  };
  return fill;
}

namespace detail {

Rect _result_frame(const base::Json& saved, Rect visible) {
  const bool given = saved.is_array() && saved.size() == 2 && saved[0].is_number() &&
                     saved[1].is_number() &&
                     !(saved[0] == DEFAULT_SIZE[0] && saved[1] == DEFAULT_SIZE[1]);
  if (given) {
    const double w = saved[0].get<double>(), h = saved[1].get<double>();
    return {0, 0, std::max(std::min(w, visible.width), 480.0),
            std::max(std::min(h, visible.height), 320.0)};
  }
  return {0, 0, std::round(std::min(1200.0, 0.7 * visible.width)),
          std::round(std::min(1200.0, 0.92 * visible.height))};
}

std::string _counts_title(const std::string& title, const std::string& kind,
                          const std::string& before, const std::string& answer) {
  if (answer.empty() || kind == "Answer" || kind == "Reply") return title;
  const std::string a = base::text::strip(before), b = base::text::strip(answer);
  return title + " \u00B7 " + std::to_string(base::text::split_ws(a).size()) + " \u2192 " +
         std::to_string(base::text::split_ws(b).size()) + " " + tr("words") + " \u00B7 " +
         std::to_string(base::text::length(a)) + " \u2192 " + std::to_string(base::text::length(b)) +
         " " + tr("characters");
}

std::string _hint(bool with_commands) {
  std::string text = tr(HINT);
  if (!with_commands) return text;
  const std::string esc = "   esc";
  const auto at = text.rfind(esc);
  const std::string commands = "   " + tr(HINT_COMMANDS);
  if (at == std::string::npos) return text + commands;
  return text.insert(at, commands);
}

std::optional<long> _tag_for(const std::string& title, std::size_t commands) {
  for (std::size_t i = 0; i < ResultPanel::ACTIONS.size(); ++i)
    if (ResultPanel::ACTIONS[i].second == title) return long(i);
  auto index = command_index(title);
  if (!index || *index >= commands) return std::nullopt;
  return ResultPanel::COMMAND + long(*index);
}

bool _right_to_left(const std::string& text, bool hebrew_keyboard) {
  long hebrew = 0, latin = 0;
  for (char32_t c : base::text::to_u32(text)) {
    if (c >= 0x0590 && c <= 0x05FF) ++hebrew;
    else if ((c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z')) ++latin;
  }
  if (hebrew == 0 && latin == 0) return hebrew_keyboard;
  return hebrew > latin;
}

}  // namespace detail
}  // namespace ui
