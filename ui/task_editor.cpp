#include "ui/task_editor.h"

#include <algorithm>
#include <fmt/format.h>

#include "base/clock.h"
#include "base/log.h"
#include "base/text.h"
#include "platform/desktop/screen.h"
#include "platform/kit/application.h"
#include "ui/interface_language.h"
#include "ui/sidebar_rows.h"
#include "ui/window_behaviour.h"
#include "ui/window_look.h"

namespace ui {
namespace {

using platform::Rect;
using detail::_box;
using detail::_brand_button;
using detail::_brand_panel;
using detail::_label;
using detail::_rgb;
namespace tasks = memory::tasks;

constexpr double TASK_WIDTH = 520, TASK_HEIGHT = 610, TASK_MARGIN = 32, INNER = 456;
constexpr Color CAPTION = _rgb(130, 136, 170);
constexpr Color BOX_FILL = _rgb(22, 24, 44);
constexpr Color BOX_EDGE = _rgb(52, 56, 90);
constexpr Color SAID = _rgb(150, 156, 190);
constexpr Color REFUSED = _rgb(240, 120, 120);
constexpr Color TASK_RULE = _rgb(40, 44, 76);

long choice_of(const std::string& repeat) {
  const bool one_day = std::find_if(std::begin(_WEEK), std::end(_WEEK), [&](const char* d) {
                         return repeat == d;
                       }) != std::end(_WEEK);
  if (one_day || repeat.find(',') != std::string::npos) return DAYS_CHOICE;
  for (long i = 0; i < DAYS_CHOICE; ++i)
    if (repeat == _REPEATS[i]) return i;
  return 0;
}

std::string upper_caption(const std::string& text) { return base::text::upper(tr(text)); }

}  // namespace

void _TaskEditor::build() {
  auto [window, content] = _brand_panel(TASK_WIDTH, TASK_HEIGHT, tr("Edit task"), 40);
  panel = window;
  auto delegate = std::make_shared<platform::WindowDelegate>();
  std::weak_ptr<_TaskEditor> weak = weak_from_this();
  delegate->window_will_close = [weak] {
    if (auto self = weak.lock()) self->stop();
  };
  panel->delegate = delegate;
  auto changed = [weak] {
    if (auto self = weak.lock()) self->refresh();
  };

  _label(content, tr("Edit task"), TASK_MARGIN, 482, INNER, {20, "semibold", WHITE, true, 28});
  _label(content, upper_caption("Task"), TASK_MARGIN, 448, INNER, {11, "semibold", CAPTION});
  _box(content, TASK_MARGIN, 358, INNER, 84, 10, BOX_FILL, BOX_EDGE);
  auto scroll = platform::ScrollView::make({42, 364, 436, 72});
  scroll->draws_background = false;
  scroll->has_vertical_scroller = true;
  words = platform::TextView::make();
  words->set_frame({0, 0, 436, 72});
  words->rich_text = false;
  words->draws_background = false;
  platform::TextAttributes look;
  look.font = platform::Font{14};
  look.foreground = TEXT;
  words->typing_attributes = look;
  words->set_attributed_string(platform::AttributedString(task.task, look));
  words->on_change = [changed](platform::TextView&) { changed(); };
  scroll->set_document_view(words);
  content->add_subview(scroll);

  _label(content, upper_caption("When"), TASK_MARGIN, 326, INNER, {11, "semibold", CAPTION});
  pickers.clear();
  for (auto [x, width, elements] :
       {std::tuple{TASK_MARGIN, 170.0, platform::DatePicker::Elements::YearMonthDay},
        std::tuple{214.0, 110.0, platform::DatePicker::Elements::HourMinute}}) {
    _box(content, x, 286, width, 34, 10, BOX_FILL, BOX_EDGE);
    auto picker = platform::DatePicker::make({x + 10, 291, width - 16, 24}, elements);
    picker->calendar_popover = elements == platform::DatePicker::Elements::YearMonthDay;
    picker->value_label()->font = platform::Font{14};
    picker->value_label()->text_color = TEXT;
    picker->set_date_value(task.next);
    picker->action = [changed](platform::DatePicker&) { changed(); };
    content->add_subview(picker);
    pickers.push_back(picker);
  }

  _label(content, upper_caption("Repeat"), TASK_MARGIN, 254, INNER, {11, "semibold", CAPTION});
  repeat = platform::SegmentedControl::make(
      {TASK_MARGIN, 218, INNER, 28},
      {tr("Once"), tr("Hourly"), tr("Daily"), tr("Weekly"), tr("Days")});
  repeat->action = [changed](platform::SegmentedControl&) { changed(); };
  content->add_subview(repeat);
  std::vector<std::string> day_labels;
  for (const char* d : _WEEK) {
    std::string label = d;
    label[0] = char(std::toupper(static_cast<unsigned char>(label[0])));
    day_labels.push_back(tr(label));
  }
  days = platform::SegmentedControl::make({TASK_MARGIN, 180, INNER, 28}, day_labels,
                                          platform::SegmentedControl::Tracking::SelectAny);
  days->action = [changed](platform::SegmentedControl&) { changed(); };
  content->add_subview(days);
  const long first = choice_of(task.repeat);
  repeat->set_selected(first, true);
  if (first == DAYS_CHOICE)
    for (const auto& day : base::text::split(task.repeat, ","))
      for (long i = 0; i < 7; ++i)
        if (base::text::strip(day) == _WEEK[i]) days->set_selected(i, true);

  said = _label(content, "", TASK_MARGIN, 150, INNER, {12, "regular", SAID});

  apps = platform::Switch::make({TASK_MARGIN, 104, 40, 24});
  apps->set_on(task.apps);
  apps->changed = [changed](platform::Switch&) { changed(); };
  content->add_subview(apps);
  _label(content, tr("May use apps on its own"), 84, 112, INNER - 52, {14, "regular", TEXT});
  _label(content, tr("Clicks and types in apps; never sends, pays or deletes"), 84, 94,
         INNER - 52, {12, "regular", CAPTION});

  _box(content, TASK_MARGIN, 84, INNER, 1, 0, TASK_RULE);
  // Cancel takes the secondary look of the brand buttons.
  _brand_button(
      content, tr("Cancel"),
      [weak](platform::Button&) {
        if (auto self = weak.lock()) self->stop();
      },
      {236, 24, 120, 40}, "\x1b", false);
  _brand_button(
      content, tr("Save"),
      [weak](platform::Button&) {
        if (auto self = weak.lock()) self->save();
      },
      {368, 24, 120, 40}, "\r", true);
  if (rtl()) mirror(content);
}

void _TaskEditor::run(const tasks::ScheduledTask& edited) {
  task = edited;
  build();
  refresh();
  const auto frames = platform::visible_frames();
  const Rect area = frames.empty() ? Rect{0, 0, TASK_WIDTH, TASK_HEIGHT} : frames.front();
  panel->set_frame({area.x + (area.width - TASK_WIDTH) / 2, area.y + (area.height - TASK_HEIGHT) / 2,
                    TASK_WIDTH, TASK_HEIGHT});
  platform::application::activate();
  panel->make_key_and_order_front();
  panel->make_first_responder(words);
  platform::application::run_modal(panel);
  panel->order_out();
}

_TaskEditor::Chosen _TaskEditor::chosen() const {
  Chosen c;
  c.words = words->string();
  c.time = base::format_local(pickers[0]->date_value(), "%Y-%m-%d") + " " +
           base::format_local(pickers[1]->date_value(), "%H:%M");
  const long choice = repeat->selected_segment();
  if (choice >= 0 && choice < DAYS_CHOICE) {
    c.repeat = _REPEATS[choice];
  } else {
    std::vector<std::string> picked;
    for (long i = 0; i < 7; ++i)
      if (days->is_selected(i)) picked.push_back(_WEEK[i]);
    c.repeat = base::text::join(picked, ",");
  }
  c.apps = apps->on();
  return c;
}

bool _TaskEditor::refresh() {
  const bool by_days = repeat->selected_segment() == DAYS_CHOICE;
  days->hidden = !by_days;
  const Chosen c = chosen();
  double first = 0;
  std::string every;
  try {
    // No repeat at all is one the store does not know.
    if (c.repeat.empty()) throw tasks::TaskError("no repeat");
    first = tasks::first_time(c.time, c.repeat, false);
    every = tasks::_repeat(c.repeat);
  } catch (const std::invalid_argument&) {
    said->text_color = REFUSED;
    said->set_string_value(by_days && c.repeat.empty()
                               ? tr("Pick at least one day")
                               : tr("That time has passed: pick a later one"));
    return false;
  }
  const std::string time = base::format_local(first, "%H:%M");
  std::string line;
  if (every == "once")
    line = fmt::format(fmt::runtime(tr("Once, on {}")), base::format_local(first, "%a %d/%m at %H:%M"));
  else if (every == "hourly")
    line = fmt::format(fmt::runtime(tr("Every hour at :{}")), base::format_local(first, "%M"));
  else if (every == "daily")
    line = fmt::format(fmt::runtime(tr("Every day at {}")), time);
  else if (every == "weekly")
    line = fmt::format(fmt::runtime(tr("Every {} at {}")), base::format_local(first, "%A"), time);
  else
    line = fmt::format(fmt::runtime(tr("Every {} at {}")), repeat_shown(every), time);
  if (every != "once") {
    const double now = base::clock().time();
    const double next = first > now ? first : tasks::next_run(first, every, now).value_or(first);
    line += " \u00B7 " + tr("next") + " " + base::format_local(next, "%a %d/%m");
  }
  if (c.apps) line += " \u00B7 " + tr("uses apps");
  said->text_color = SAID;
  said->set_string_value(line);
  return true;
}

void _TaskEditor::save() {
  if (!refresh()) return;
  const Chosen c = chosen();
  try {
    tasks::update(task.id, c.words, c.time, c.repeat, c.apps);
  } catch (const tasks::TaskError& e) {
    said->text_color = REFUSED;
    said->set_string_value(e.what());
    return;
  } catch (const std::exception& e) {
    base::log::failed("Saving the task", e);
    said->text_color = REFUSED;
    said->set_string_value(e.what());
    return;
  }
  stop();
}

void _TaskEditor::stop() {
  if (!panel) return;
  if (platform::application::modal_window() == panel) platform::application::stop_modal();
  panel->order_out();
}

}  // namespace ui
