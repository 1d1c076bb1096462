#include "ui/meetings_window.h"

#include <algorithm>
#include <thread>

#include <fmt/format.h>

#include "base/clock.h"
#include "base/files.h"
#include "base/log.h"
#include "base/regex.h"
#include "base/text.h"
#include "core/controller.h"
#include "core/settings.h"
#include "mac/dispatch.h"
#include "mac/tray.h"
#include "memory/meeting_files.h"
#include "memory/meetings.h"
#include "platform/desktop/finder.h"
#include "platform/desktop/pasteboard.h"
#include "platform/desktop/screen.h"
#include "platform/kit/application.h"
#include "platform/system/file_manager.h"
#include "platform/system/spawn.h"
#include "platform/system/system_programs.h"
#include "ui/chat_window_detail.h"
#include "ui/clip_row.h"
#include "ui/interface_language.h"
#include "ui/markdown_text.h"
#include "ui/save_or_tell.h"
#include "ui/window_behaviour.h"
#include "ui/window_look.h"

namespace ui {
namespace {

using platform::Rect;
using detail::_add_grip;
using detail::_box;
using detail::_brand_button;
using detail::_controller;
using detail::_dark_panel;
using detail::_follow_keyboard;
using detail::_input_field;
using detail::_is_hebrew;
using detail::_label;
using detail::_rgb;
using detail::_tinted_button;
namespace fs = std::filesystem;
namespace meetings = memory::meetings;

constexpr double MEETINGS_WIDTH = 900, MEETINGS_HEIGHT = 600, MIN_WIDTH = 720, MIN_HEIGHT = 420;
constexpr double LIST_WIDTH = 270, GAP = 12;
constexpr double TOP_ROW = 30, WELL_BOTTOM = 56, BOTTOM_ROW = 14;
constexpr double COPIED_FOR = 1.5;
constexpr double MENU_BAR_FONT = 14;

constexpr Color WELL = _rgb(11, 13, 26);
constexpr Color LIVE_RED = _rgb(255, 90, 90);
constexpr Color RECORDING = _rgb(235, 72, 72);
constexpr Color FAILED = _rgb(240, 170, 90);
constexpr Color STAMP_COLOUR = _rgb(110, 116, 150);
constexpr Color SPOKEN = _rgb(225, 228, 245);
constexpr Color GUESSED = _rgb(130, 136, 170);
constexpr Color QUESTION = _rgb(120, 150, 240);
constexpr Color RECORD_FILL = _rgb(214, 64, 64);
constexpr Color FINISHING_FILL = _rgb(120, 60, 66);
constexpr Color ASK_FILL = _rgb(30, 33, 52);
constexpr Color SELECTION = _rgb(64, 98, 214);

const char* const EMPTY_TEXT = "No meetings yet. Pick the meeting's language and press Record.";
const char* const WRITING = "Writing the summary\u2026";
const char* const BOTTOM_BUTTONS[] = {"Copy", "Show in Finder", "Regenerate", "Delete"};

// Main thread only.
std::shared_ptr<MeetingsPanel> _meetings_panel;

using mac::_on_main;

std::string fill(const std::string& text, const std::string& value) {
  return base::text::replace_all(text, "{}", value);
}

// Styled text in the window's paragraphs: each takes its own direction, 6 points after it.
platform::TextAttributes look(Color colour, double size = 15, const std::string& weight = "regular") {
  platform::TextAttributes a;
  a.font = platform::Font{size, weight};
  a.foreground = colour;
  platform::ParagraphStyle p;
  p.paragraph_spacing = 6;
  a.paragraph_style = p;
  return a;
}

platform::AttributedString styled(const std::string& text, Color colour) {
  return platform::AttributedString(text, look(colour));
}

std::string read_text(const fs::path& path) {
  return base::text::valid_utf8(base::files::read(path).value_or(""));
}

std::string notes_of(const std::string& base) {
  return read_text(meetings::meeting_paths(base).notes);
}

std::shared_ptr<core::TextControl> controller() { return _controller(); }

std::shared_ptr<platform::TextView> meeting_page_text(const std::shared_ptr<platform::View>& page,
                                              Rect frame) {
  auto scroll = platform::ScrollView::make(frame);
  scroll->autoresizing_mask = platform::ViewWidthSizable | platform::ViewHeightSizable;
  scroll->has_vertical_scroller = true;
  scroll->draws_background = false;
  auto text = platform::TextView::make();
  text->set_frame({0, 0, frame.width, frame.height});
  text->autoresizing_mask = platform::ViewWidthSizable;
  text->editable = false;
  text->rich_text = true;
  text->draws_background = false;
  text->text_container_inset = {14, 14};
  text->selected_background = SELECTION;
  text->on_click_link = _answer_link_taken;
  scroll->set_document_view(text);
  page->add_subview(scroll);
  return text;
}

void paint_record(platform::Button& b, const std::string& title, Color fill, bool enabled) {
  b.title = title;
  b.layer.background = fill;
  b.enabled = enabled;
}

}  // namespace

std::string _meeting_name(const std::string& base) {
  static const base::Regex shape(R"re(^(\d{4}-\d\d-\d\d) (\d\d)\.(\d\d)\.\d\d$)re");
  if (auto m = shape.match(base)) return m->group(1) + " " + m->group(2) + ":" + m->group(3);
  return base;
}

namespace {
std::string label_of(const std::string& path) {
  return _meeting_name(fs::path(path).filename().string());
}
}  // namespace

// ---- Building

void MeetingsPanel::open() {
  const std::weak_ptr<MeetingsPanel> weak = weak_from_this();
  const std::shared_ptr<platform::View> content = build_panel(weak);
  const double top = MEETINGS_HEIGHT - MARGIN - TOP_ROW;
  build_top_row(content, weak, top);
  const double well_top = top - 14;
  build_list(content, weak, well_top);
  const double x = MARGIN + LIST_WIDTH + GAP;
  build_meeting_view(content, weak, x, well_top);
  build_bottom_row(content, weak, x);
  place_panel(content);
}

// The panel, which hides rather than closes while a meeting records; its content view.
std::shared_ptr<platform::View> MeetingsPanel::build_panel(const std::weak_ptr<MeetingsPanel>& weak) {
  auto delegate = std::make_shared<platform::WindowDelegate>();
  delegate->window_should_close = [weak] {
    auto self = weak.lock();
    if (self && self->live) {
      self->panel->order_out();
      return false;
    }
    return true;
  };
  delegate->window_will_close = [weak] {
    if (auto self = weak.lock()) self->forget();
  };
  auto [window, content] = _dark_panel(delegate, MEETINGS_WIDTH, MEETINGS_HEIGHT);
  panel = window;
  panel->min_size = {MIN_WIDTH, MIN_HEIGHT};
  panel->hides_on_deactivate = false;
  panel->title = tr("Meetings");
  return content;
}

// The heading, the Record button and the language of the next recording.
void MeetingsPanel::build_top_row(const std::shared_ptr<platform::View>& content,
                                  const std::weak_ptr<MeetingsPanel>& weak, double top) {
  const double W = MEETINGS_WIDTH;
  auto heading = _label(content, tr("Meetings"), MARGIN, top + 2, 300, {17, "semibold", WHITE, false, 26});
  heading->autoresizing_mask = platform::ViewMinYMargin;
  record = platform::Button::make({W - MARGIN - 160, top, 160, TOP_ROW});
  record->bordered = false;
  record->wants_layer = true;
  record->layer.corner_radius = 8;
  record->title_color = WHITE;
  record->title_font = {14};
  record->autoresizing_mask = platform::ViewMinXMargin | platform::ViewMinYMargin;
  record->action = [weak](platform::Button&) {
    if (auto self = weak.lock()) self->recordPressed();
  };
  paint_record(*record, "\u25CF  " + tr("Record"), RECORD_FILL, true);
  content->add_subview(record);
  language = platform::SegmentedControl::make({W - MARGIN - 160 - 12 - 170, top + 1, 170, 28},
                                              {tr("Hebrew"), tr("English")});
  language->set_selected(core::setting_text("meeting_lang") == "he" ? 0 : 1, true);
  language->autoresizing_mask = platform::ViewMinXMargin | platform::ViewMinYMargin;
  language->action = [weak](platform::SegmentedControl&) {
    if (auto self = weak.lock()) self->pickLanguage();
  };
  content->add_subview(language);
}

// The list of meetings.
void MeetingsPanel::build_list(const std::shared_ptr<platform::View>& content,
                               const std::weak_ptr<MeetingsPanel>& weak, double well_top) {
  auto well = _box(content, MARGIN, WELL_BOTTOM, LIST_WIDTH, well_top - WELL_BOTTOM, 12, WELL);
  well->autoresizing_mask = platform::ViewHeightSizable;
  auto scroll = platform::ScrollView::make({0, 6, LIST_WIDTH, well_top - WELL_BOTTOM - 12});
  scroll->autoresizing_mask = platform::ViewHeightSizable;
  scroll->draws_background = false;
  list = platform::TableView::make({0, 0, LIST_WIDTH, well_top - WELL_BOTTOM - 12});
  list->column_width = LIST_WIDTH;
  list->row_spacing = 4;
  list->source = list_source(weak);
  list->action = [weak](platform::TableView& table) {
    auto self = weak.lock();
    const long row = table.selected_row();
    if (self && row >= 0 && row < long(self->meetings.size()) &&
        self->shown != self->meetings[std::size_t(row)])
      self->show(self->meetings[std::size_t(row)]);
  };
  scroll->set_document_view(list);
  well->add_subview(scroll);
  empty_label = platform::TextField::wrapping_label(tr(EMPTY_TEXT));
  empty_label->set_frame({20, (well_top - WELL_BOTTOM) / 2 - 30, LIST_WIDTH - 40, 60});
  empty_label->text_color = DIM;
  empty_label->alignment = platform::TextAlignment::Center;
  empty_label->autoresizing_mask = platform::ViewMinYMargin | platform::ViewMaxYMargin;
  well->add_subview(empty_label);
  open_folder = _brand_button(
      content, tr("Open Folder"),
      [weak](platform::Button&) {
        if (auto self = weak.lock()) self->openFolder();
      },
      {MARGIN, BOTTOM_ROW, 130, 30}, "", false);
}

// A row per meeting: its label, and its title or first words, or that it records now.
std::shared_ptr<platform::TableSource> MeetingsPanel::list_source(const std::weak_ptr<MeetingsPanel>& weak) {
  auto source = std::make_shared<platform::TableSource>();
  source->number_of_rows = [weak] {
    auto self = weak.lock();
    return self ? long(self->meetings.size()) : 0L;
  };
  source->height_of_row = [](long) { return 54.0; };
  source->row_view_for_row = [](long) -> std::shared_ptr<platform::TableRowView> {
    return _ClipRow::make();
  };
  source->view_for_row = [weak](long row) -> std::shared_ptr<platform::View> {
    auto self = weak.lock();
    if (!self || row < 0 || row >= long(self->meetings.size())) return nullptr;
    const std::string& path = self->meetings[std::size_t(row)];
    const bool is_live = self->live == path;
    const std::string line = is_live ? "\u25CF " + tr("Recording now") : self->line_of(path);
    auto cell = platform::View::make({0, 0, LIST_WIDTH, 54});
    auto label = _label(cell, label_of(path), 14, 30, LIST_WIDTH - 28, {12, "semibold", DIM});
    label->font.fixed_pitch = true;
    auto shown_line = _label(cell, line, 14, 8, LIST_WIDTH - 28, {14, "regular", WHITE});
    shown_line->truncates_tail = true;
    const bool right = _is_hebrew(line) || (rtl() && (line == "\u2014" || is_live));
    if (right) {
      label->alignment = shown_line->alignment = platform::TextAlignment::Right;
      shown_line->base_writing_direction = platform::WritingDirection::RightToLeft;
    }
    return cell;
  };
  return source;
}

// The chosen meeting: its title and state, the tabs and the translate button over its pages.
void MeetingsPanel::build_meeting_view(const std::shared_ptr<platform::View>& content,
                                       const std::weak_ptr<MeetingsPanel>& weak, double x, double well_top) {
  const double W = MEETINGS_WIDTH, right_width = W - x - MARGIN;
  title = _label(content, "", x, well_top - 24, right_width, {17, "semibold", WHITE, false, 24});
  title->truncates_tail = false;
  title->truncates_middle = true;
  title->autoresizing_mask = platform::ViewWidthSizable | platform::ViewMinYMargin;
  state = _label(content, "", x, well_top - 46, right_width, {12, "regular", DIM, false, 18});
  state->font.fixed_pitch = true;
  state->autoresizing_mask = platform::ViewWidthSizable | platform::ViewMinYMargin;
  tabs = platform::SegmentedControl::make({x, well_top - 82, 320, 28},
                                          {tr("Summary"), tr("Transcript"), tr("Ask")});
  tabs->autoresizing_mask = platform::ViewMinYMargin;
  tabs->action = [weak](platform::SegmentedControl& c) {
    if (auto self = weak.lock()) self->switchTab(c.selected_segment(), true);
  };
  content->add_subview(tabs);
  translate = _tinted_button(content, {W - MARGIN - 170, well_top - 83, 170, 30}, "", nullptr,
                             DIM, "");
  translate->autoresizing_mask = platform::ViewMinXMargin | platform::ViewMinYMargin;
  translate->action = [weak](platform::Button&) {
    if (auto self = weak.lock()) self->translatePressed();
  };
  build_pages(content, weak, x, well_top - 94);
}

// The summary, transcript and questions pages, one shown at a time; the question field under
// the answers.
void MeetingsPanel::build_pages(const std::shared_ptr<platform::View>& content,
                                const std::weak_ptr<MeetingsPanel>& weak, double x, double pages_top) {
  const double right_width = MEETINGS_WIDTH - x - MARGIN;
  auto pages = _box(content, x, WELL_BOTTOM, right_width, pages_top - WELL_BOTTOM, 12, WELL);
  pages->autoresizing_mask = platform::ViewWidthSizable | platform::ViewHeightSizable;
  const Rect whole = pages->bounds();
  for (auto* page : {&summary_page, &transcript_page, &ask_page}) {
    *page = platform::View::make(whole);
    (*page)->autoresizing_mask = platform::ViewWidthSizable | platform::ViewHeightSizable;
    pages->add_subview(*page);
  }
  summary_view = meeting_page_text(summary_page, whole);
  transcript_view = meeting_page_text(transcript_page, whole);
  answers_view = meeting_page_text(ask_page, {0, 56, whole.width, whole.height - 56});
  auto ask_box = _box(ask_page, 8, 8, whole.width - 16, 40, 10, ASK_FILL);
  ask_box->autoresizing_mask = platform::ViewWidthSizable;
  question = _input_field(ask_box, whole.width - 16);
  question->action = [weak](platform::TextField&) {
    if (auto self = weak.lock()) self->ask();
  };
  _follow_keyboard(question, "Ask about this meeting\u2026");
}

// The chosen meeting's buttons, from `x` on, and Close at the far end.
void MeetingsPanel::build_bottom_row(const std::shared_ptr<platform::View>& content,
                                     const std::weak_ptr<MeetingsPanel>& weak, double x) {
  double bx = x;
  for (const char* name : BOTTOM_BUTTONS) {
    auto b = _brand_button(content, tr(name), nullptr, {bx, BOTTOM_ROW, 0, 30}, "", false);
    b->size_to_fit();
    b->set_frame({bx, BOTTOM_ROW, b->frame().width + 16, 30});
    bx += b->frame().width + 8;
    buttons[name] = b;
  }
  buttons["Copy"]->action = [weak](platform::Button&) {
    if (auto self = weak.lock()) self->copyPressed();
  };
  buttons["Show in Finder"]->action = [weak](platform::Button&) {
    if (auto self = weak.lock()) self->revealPressed();
  };
  buttons["Regenerate"]->action = [weak](platform::Button&) {
    if (auto self = weak.lock()) self->regenerate();
  };
  buttons["Delete"]->action = [weak](platform::Button&) {
    if (auto self = weak.lock()) self->deletePressed();
  };
  close_button = _brand_button(
      content, tr("Close"),
      [weak](platform::Button&) {
        if (auto self = weak.lock()) self->close();
      },
      {MEETINGS_WIDTH - MARGIN - 90, BOTTOM_ROW, 90, 30}, "", false);
  close_button->autoresizing_mask = platform::ViewMinXMargin;
}

// Mirrored for a right-to-left interface, and centred on the first screen.
void MeetingsPanel::place_panel(const std::shared_ptr<platform::View>& content) {
  const double W = MEETINGS_WIDTH, H = MEETINGS_HEIGHT;
  if (rtl()) mirror(content);
  _add_grip(content, W);
  const auto frames = platform::visible_frames();
  const Rect area = frames.empty() ? Rect{0, 0, W, H} : frames.front();
  panel->set_frame({area.x + (area.width - W) / 2, area.y + (area.height - H) / 2, W, H});
}

// ---- The list and the shown meeting

std::string MeetingsPanel::line_of(const std::string& path) {
  auto cached = previews.find(path);
  if (cached != previews.end()) return cached->second;
  std::string line = meetings::meeting_title(path);
  if (line.empty()) line = meetings::meeting_preview(path);
  if (line.empty()) line = "\u2014";
  previews[path] = line;
  return line;
}

void MeetingsPanel::reload(const std::optional<std::string>& select) {
  meetings.clear();
  for (const auto& path : meetings::list_meetings()) meetings.push_back(path.string());
  if (live && std::find(meetings.begin(), meetings.end(), *live) == meetings.end())
    meetings.insert(meetings.begin(), *live);
  list->reload_data();
  empty_label->hidden = !meetings.empty();
  std::optional<std::string> target = select ? select : shown;
  if (!target && !meetings.empty()) target = meetings.front();
  auto at = target ? std::find(meetings.begin(), meetings.end(), *target) : meetings.end();
  if (at == meetings.end()) {
    list->deselect_all();
    show(std::nullopt);
    return;
  }
  const long row = long(at - meetings.begin());
  list->select_row_indexes({row});
  list->scroll_row_to_visible(row);
  if (shown != *at) show(*at);
}

void MeetingsPanel::show(const std::optional<std::string>& path) {
  shown = path;
  guess = 0;
  original = true;
  notes.clear();
  transcript_view->set_attributed_string({});
  summary_view->set_attributed_string({});
  if (!path) {
    title->set_string_value("");
    subtitle.clear();
    summary_view->set_attributed_string(styled(tr(EMPTY_TEXT), DIM));
    paint();
    return;
  }
  title->set_string_value(label_of(*path));
  subtitle.clear();
  const std::string transcript = read_text(meetings::meeting_paths(*path).transcript);
  const auto lines = base::text::split(transcript, "\n");
  for (std::size_t i = 1; i < lines.size(); ++i)
    if (!lines[i].empty()) heard(*path, lines[i], true, false);
  notes = notes_of(*path);
  if (!notes.empty())
    show_summary();
  else
    summary_view->set_attributed_string(
        styled(tr(live == path ? "The summary is written when the meeting ends."
                               : "No summary yet: Regenerate writes one."),
               DIM));
  switchTab(notes.empty() ? TRANSCRIPT_TAB : SUMMARY_TAB);
  show_answers();
  transcript_view->scroll_range_to_visible(
      {live == path ? transcript_view->text_length() : 0, 0});
  paint();
}

void MeetingsPanel::paint() {
  const bool any = shown.has_value();
  const bool is_live = any && live == shown;
  auto st = any ? status.find(*shown) : status.end();
  const bool has_status = st != status.end();
  if (is_live) {
    const std::string lang = core::setting_text("meeting_lang") == "he" ? "Hebrew" : "English";
    state->set_string_value(tr("Recording") + " \u00B7 " + tr(lang) + " \u00B7 " +
                            meetings::clock(base::clock().time() - began));
    state->text_color = RECORDING;
  } else if (has_status) {
    state->set_string_value(st->second.text);
    state->text_color = st->second.failed ? FAILED : DIM;
  } else {
    state->set_string_value(subtitle);
    state->text_color = DIM;
  }
  const bool busy = has_status && !st->second.failed && !is_live;
  buttons["Copy"]->enabled = any;
  buttons["Show in Finder"]->enabled = any && !is_live;
  buttons["Regenerate"]->enabled = any && !is_live && !busy;
  buttons["Delete"]->enabled = any && !is_live && !busy;
  tabs->set_enabled(any);
  question->editable = question->selectable = any;
  if (translating != shown || !translating) {
    translate->enabled = true;
    translate->title = !original          ? tr("Show Original")
                       : _is_hebrew(notes) ? tr("Translate to English")
                                           : tr("Translate to Hebrew");
  }
  translate->hidden = notes.empty() || tabs->selected_segment() != SUMMARY_TAB;
}

void MeetingsPanel::switchTab(long tab, bool by_user) {
  tabs->set_selected(tab, true);
  summary_page->hidden = tab != SUMMARY_TAB;
  transcript_page->hidden = tab != TRANSCRIPT_TAB;
  ask_page->hidden = tab != ASK_TAB;
  if (tab == ASK_TAB && panel) panel->make_first_responder(question);
  if (by_user) paint();
}

// ---- The transcript

void MeetingsPanel::heard(const std::string& path, const std::string& text, bool final,
                          bool scroll) {
  if (shown != path) return;
  static const base::Regex stamp{std::string(meetings::STAMP)};
  transcript_view->edit_text_storage([&](platform::AttributedString& s) {
    if (guess > 0) s.delete_characters({s.length() - guess, guess});
    guess = 0;
    if (!final) {
      const platform::AttributedString piece(text, look(GUESSED));
      guess = piece.length();
      s.append(piece);
      return;
    }
    std::string rest = text;
    if (auto m = stamp.match(text)) {
      s.append(m->group(0), look(STAMP_COLOUR));
      rest = text.substr(m->end(0));
    }
    s.append(rest + "\n", look(SPOKEN));
  });
  if (scroll) transcript_view->scroll_range_to_visible({transcript_view->text_length(), 0});
}

// ---- Recording

void MeetingsPanel::recordPressed() {
  if (!live) {
    if (auto c = controller()) meetings::toggle_meeting(*c);
    return;
  }
  if (stopping) return;
  stopping = true;
  paint_record(*record, tr("Finishing\u2026"), FINISHING_FILL, false);
  if (stop) stop();
}

void MeetingsPanel::started(const std::string& path, std::function<void()> stop_recording) {
  live = path;
  stop = std::move(stop_recording);
  stopping = false;
  began = base::clock().time();
  panel->level = platform::FloatingWindowLevel;
  if (timer) timer->invalidate();
  std::weak_ptr<MeetingsPanel> weak = weak_from_this();
  timer = platform::main_run_loop().schedule_timer(1.0, true, [weak] {
    if (auto self = weak.lock()) self->tick();
  });
  reload(path);
  tick();
}

void MeetingsPanel::tick() {
  if (!live) return;
  const std::string time = meetings::clock(base::clock().time() - began);
  if (!stopping) paint_record(*record, "\u25A0  " + tr("Stop") + " \u00B7 " + time, RECORD_FILL, true);
  language->set_enabled(false);
  if (shown == live) paint();
  platform::AttributedString bar("\u25CF ", look(RECORDING, MENU_BAR_FONT));
  platform::TextAttributes digits = look(WHITE, MENU_BAR_FONT);
  digits.foreground.reset();
  digits.font->fixed_pitch = true;
  bar.append(time, digits);
  mac::show_title(bar);
}

void MeetingsPanel::ended(const std::string& path) {
  if (live != path) return;
  if (timer) timer->invalidate();
  timer.reset();
  live.reset();
  stop = nullptr;
  stopping = false;
  mac::show_icon();
  panel->level = platform::NormalWindowLevel;
  paint_record(*record, "\u25CF  " + tr("Record"), RECORD_FILL, true);
  language->set_enabled(true);
  list->reload_data();
  if (shown) {
    auto at = std::find(meetings.begin(), meetings.end(), *shown);
    if (at != meetings.end()) list->select_row_indexes({long(at - meetings.begin())});
  }
}

// ---- Summaries

void MeetingsPanel::progress(const std::string& path, int done, int total) {
  ended(path);
  std::string text = tr(WRITING);
  if (total != 0) {
    text = tr("Summarizing part {} of {}\u2026");
    const auto first = text.find("{}");
    if (first != std::string::npos) text.replace(first, 2, std::to_string(done));
    text = fill(text, std::to_string(total));
  }
  status[path] = {text, false};
  if (shown == path) paint();
}

void MeetingsPanel::summary_partial(const std::string& path, const std::string& so_far) {
  if (shown != path) return;
  summary_view->set_attributed_string(_markdown(meetings::split_title(so_far).second));
}

void MeetingsPanel::summarized(const std::string& path, const std::optional<std::string>& error) {
  ended(path);
  if (error)
    status[path] = {tr(*error), true};
  else
    status.erase(path);
  previews.erase(path);
  list->reload_data();
  if (shown) {
    auto at = std::find(meetings.begin(), meetings.end(), *shown);
    if (at != meetings.end()) list->select_row_indexes({long(at - meetings.begin())});
  }
  if (shown == path) show(path);
}

void MeetingsPanel::regenerate() {
  if (!shown) return;
  const std::string path = *shown;
  status[path] = {tr(WRITING), false};
  paint();
  if (auto c = controller()) meetings::resummarize(*c, path);
}

// ---- Questions

void MeetingsPanel::ask() {
  const std::string asked = base::text::strip(question->string_value());
  if (asked.empty() || !shown) return;
  const std::string path = *shown;
  question->set_string_value("");
  std::vector<memory::meetings::QA> history;
  for (const auto& [q, a] : chats[path])
    if (a) history.emplace_back(q, *a);
  chats[path].push_back({asked, std::nullopt});
  show_answers();
  auto c = controller();
  if (!c) return;
  std::weak_ptr<MeetingsPanel> weak = weak_from_this();
  meetings::ask_meeting(
      *c, path, asked, history,
      [weak, path, asked](const std::optional<std::string>& answer,
                          const std::optional<std::string>& error) {
        _on_main([weak, path, asked, answer, error] {
          if (auto self = weak.lock()) self->answered(path, asked, answer, error);
        });
      },
      [weak, path, asked](const std::string& so_far) {
        _on_main([weak, path, asked, so_far] {
          auto self = weak.lock();
          if (!self) return;
          self->partials[{path, asked}] = so_far;
          if (self->shown == path) self->show_answers();
        });
      });
}

void MeetingsPanel::answered(const std::string& path, const std::string& asked,
                             const std::optional<std::string>& answer,
                             const std::optional<std::string>& error) {
  partials.erase({path, asked});
  for (auto& pair : chats[path])
    if (pair.first == asked && !pair.second) {
      pair.second = error                      ? tr(*error)
                    : answer && !answer->empty() ? *answer
                                                 : tr("The meeting doesn't seem to cover that.");
      break;
    }
  if (shown == path) show_answers();
}

void MeetingsPanel::show_answers() {
  const auto& asked = shown ? chats[*shown] : std::vector<Asked>{};
  if (asked.empty()) {
    answers_view->set_attributed_string(styled(
        tr("Ask anything about this meeting: what was decided, who does what, what was said "
           "about a topic."),
        DIM));
    return;
  }
  platform::AttributedString page;
  for (const auto& [q, a] : asked) {
    page.append(q + "\n", look(QUESTION, 15, "semibold"));
    auto partial = partials.find({*shown, q});
    if (a)
      page.append(*a + "\n\n", look(SPOKEN));
    else if (partial != partials.end())
      page.append(partial->second + "\n\n", look(SPOKEN));
    else
      page.append("\u2026\n\n", look(GUESSED));
  }
  answers_view->set_attributed_string(page);
  answers_view->scroll_range_to_visible({answers_view->text_length(), 0});
}

// ---- Translation

void MeetingsPanel::translatePressed() {
  if (!shown || notes.empty()) return;
  const std::string path = *shown;
  if (!original || translations.count(path)) {
    original = !original;
    show_summary();
    return;
  }
  auto c = controller();
  if (!c) return;
  translating = path;
  translate->enabled = false;
  translate->title = tr("Translating\u2026");
  std::weak_ptr<MeetingsPanel> weak = weak_from_this();
  meetings::translate_meeting(
      *c, path,
      [weak, path](const std::optional<std::string>& translation,
                   const std::optional<std::string>& error) {
        _on_main([weak, path, translation, error] {
          auto self = weak.lock();
          if (!self) return;
          if (self->translating == path) self->translating.reset();
          if (error) self->status[path] = {tr(*error), true};
          if (translation) {
            self->translations[path] = *translation;
            if (self->shown == path) self->original = false;
          }
          if (self->shown == path) self->show_summary();
        });
      },
      [weak, path](const std::string& so_far) {
        _on_main([weak, path, so_far] {
          auto self = weak.lock();
          if (self && self->shown == path)
            self->summary_view->set_attributed_string(
                _markdown(meetings::split_title(so_far).second));
        });
      });
}

void MeetingsPanel::show_summary() {
  if (!shown) return;
  auto translated = translations.find(*shown);
  const std::string text =
      !original && translated != translations.end() ? translated->second : notes;
  auto [heading, rest] = meetings::split_title(text);
  if (!heading.empty()) {
    title->set_string_value(heading);
    subtitle = label_of(*shown);
  }
  summary_view->set_attributed_string(_markdown(rest));
  paint();
}

// ---- The other buttons

void MeetingsPanel::copyPressed() {
  if (!shown) return;
  const long tab = tabs->selected_segment();
  const auto& view = tab == SUMMARY_TAB ? summary_view : tab == TRANSCRIPT_TAB ? transcript_view
                                                                               : answers_view;
  platform::pasteboard::clear_contents();
  platform::pasteboard::set_string(view->string());
  auto copy = buttons["Copy"];
  copy->title = tr("Copied");
  std::weak_ptr<platform::Button> weak = copy;
  platform::main_run_loop().schedule_timer(COPIED_FOR, false, [weak] {
    if (auto b = weak.lock()) b->title = tr("Copy");
  });
}

void MeetingsPanel::revealPressed() {
  if (!shown || live == shown) return;
  const auto paths = meetings::meeting_paths(*shown);
  platform::finder::reveal({base::files::exists(paths.notes) ? paths.notes : paths.transcript});
}

void MeetingsPanel::deletePressed() {
  if (!shown || live == shown) return;
  const std::string path = *shown;
  if (!mac::_ask(fill(tr("Delete the meeting of {}?"), label_of(path)),
                         tr("Its transcript and summary go to the Trash."),
                         {tr("Delete"), tr("Cancel")}))
    return;
  const auto files = meetings::meeting_paths(path);
  for (const auto& file : {files.transcript, files.notes, files.marker}) {
    if (!base::files::exists(file)) continue;
    try {
      platform::file_manager::trash_item(file);
    } catch (const std::exception& e) {
      base::log::failed("Moving a meeting's file to the Trash", e);
    }
  }
  previews.erase(path);
  status.erase(path);
  auto at = std::find(meetings.begin(), meetings.end(), path);
  const std::size_t index = at == meetings.end() ? 0 : std::size_t(at - meetings.begin());
  shown.reset();
  std::vector<std::string> left;
  for (const auto& p : meetings::list_meetings()) left.push_back(p.string());
  if (live && std::find(left.begin(), left.end(), *live) == left.end())
    left.insert(left.begin(), *live);
  if (left.empty()) {
    reload(std::nullopt);
    return;
  }
  reload(left[std::min(index, left.size() - 1)]);
}

void MeetingsPanel::openFolder() {
  const fs::path folder = meetings::MEETINGS_DIR();
  std::error_code ec;
  fs::create_directories(folder, ec);
  const std::string open = platform::program_path("/usr/bin/open");
  platform::spawn_orphaned(open, {open, folder.string()});
}

void MeetingsPanel::pickLanguage() {
  const bool hebrew = language->selected_segment() == 0;
  // One alert when the settings cannot be written, not one for each of the two saves.
  bool saved = true;
  if (hebrew && !core::setting_on("meeting_he_warned")) {
    saved = save_config_or_tell({{"meeting_he_warned", true}});
    if (!mac::_ask(tr("Hebrew transcription is limited"),
                           tr("Hebrew transcripts are less accurate than English ones, "
                              "especially with several speakers."),
                           {tr("Use Hebrew"), tr("Keep English")}))
      language->set_selected(1, true);
  }
  const base::Json lang{{"meeting_lang", language->selected_segment() == 0 ? "he" : "en"}};
  if (saved) save_config_or_tell(lang);
  else core::save_config_or_log(lang);
}

void MeetingsPanel::close() {
  if (!panel) return;
  if (live) {
    panel->order_out();
    return;
  }
  panel->close();
}

void MeetingsPanel::forget() {
  if (timer) timer->invalidate();
  timer.reset();
  if (_meetings_panel.get() == this) _meetings_panel.reset();
}

// ---- Entry points

std::shared_ptr<MeetingsPanel> meetings_panel() { return _meetings_panel; }

std::shared_ptr<MeetingsPanel> show_meetings(const std::optional<std::string>& select) {
  if (!_meetings_panel) {
    _meetings_panel = std::make_shared<MeetingsPanel>();
    _meetings_panel->open();
  }
  auto p = _meetings_panel;
  p->reload(select);
  platform::application::activate();
  p->panel->make_key_and_order_front();
  return p;
}

void offer_interrupted(core::TextControl& control) {
  for (const auto& marked : meetings::interrupted_meetings()) {
    const auto files = meetings::meeting_paths(marked);
    std::error_code ec;
    fs::remove(files.marker, ec);
    // The first line is the transcript's heading: nothing after it, nothing was heard.
    const std::string transcript = read_text(files.transcript);
    const auto heading_end = transcript.find('\n');
    if (heading_end == std::string::npos ||
        base::text::strip(transcript.substr(heading_end + 1)).empty())
      continue;
    const std::string path = marked.string();
    if (!mac::_ask(tr("A meeting recording was cut short"),
                           fill(tr("Orvessa quit while recording the meeting of {}. Summarize "
                                   "what was heard?"),
                                label_of(path)),
                           {tr("Summarize"), tr("Not Now")}))
      continue;
    auto p = show_meetings(path);
    p->status[path] = {tr(WRITING), false};
    p->paint();
    meetings::resummarize(control, marked);
  }
}

void meeting_started(const std::string& path, std::function<void()> stop) {
  _on_main([path, stop = std::move(stop)]() mutable {
    auto p = show_meetings();
    p->started(path, std::move(stop));
  });
}

void meeting_heard(const std::string& path, const std::string& text, bool final) {
  _on_main([path, text, final] {
    if (_meetings_panel) _meetings_panel->heard(path, text, final);
  });
}

void meeting_progress(const std::string& path, int done, int total) {
  mac::set_status("\U0001F4DD");
  _on_main([path, done, total] {
    if (_meetings_panel) _meetings_panel->progress(path, done, total);
  });
}

void meeting_partial(const std::string& path, const std::string& notes) {
  _on_main([path, notes] {
    if (_meetings_panel) _meetings_panel->summary_partial(path, notes);
  });
}

void meeting_summary(const std::string& path, const std::string&,
                     const std::optional<std::string>& error) {
  mac::set_status(std::nullopt);
  _on_main([path, error] {
    if (_meetings_panel) _meetings_panel->summarized(path, error);
  });
}

}  // namespace ui
