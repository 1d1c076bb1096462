#include "platform/kit/pickers.h"

#include "base/clock.h"

namespace platform {
namespace {

// The look of a chosen segment and of a switch that is on: the system's accent colour.
constexpr Color ACCENT{0.0, 0.48, 1.0, 1};
constexpr Color SEGMENT_TEXT{1, 1, 1, 1};
constexpr Color SWITCH_OFF{0.55, 0.55, 0.6, 1};

}  // namespace

std::shared_ptr<SegmentedControl> SegmentedControl::make(Rect frame,
                                                         std::vector<std::string> labels,
                                                         Tracking tracking) {
  auto c = std::shared_ptr<SegmentedControl>(new SegmentedControl);
  c->set_frame(frame);
  c->tracking_ = tracking;
  c->labels_ = std::move(labels);
  c->selected_.assign(c->labels_.size(), false);
  const double n = double(std::max<std::size_t>(1, c->labels_.size()));
  const double w = frame.width / n;
  std::weak_ptr<SegmentedControl> weak = c;
  for (std::size_t i = 0; i < c->labels_.size(); ++i) {
    auto b = Button::make({w * double(i), 0, w, frame.height});
    b->title = c->labels_[i];
    b->bordered = false;
    b->wants_layer = true;
    b->layer.corner_radius = 6;
    b->title_color = SEGMENT_TEXT;
    b->autoresizing_mask = ViewWidthSizable | ViewMinXMargin | ViewMaxXMargin;
    b->action = [weak, i](Button&) {
      if (auto self = weak.lock()) self->sim_click_segment(long(i));
    };
    c->buttons_.push_back(b);
    c->add_subview(b);
  }
  c->wants_layer = true;
  c->layer.corner_radius = 6;
  c->layer.border_width = 1;
  c->layer.border_color = Color{1, 1, 1, 0.2};
  return c;
}

bool SegmentedControl::is_selected(long segment) const {
  return segment >= 0 && segment < segment_count() && selected_[std::size_t(segment)];
}

long SegmentedControl::selected_segment() const {
  for (long i = 0; i < segment_count(); ++i)
    if (selected_[std::size_t(i)]) return i;
  return -1;
}

void SegmentedControl::set_selected(long segment, bool on) {
  if (segment < 0 || segment >= segment_count()) return;
  if (on && tracking_ == Tracking::SelectOne) selected_.assign(selected_.size(), false);
  selected_[std::size_t(segment)] = on;
  paint();
}

void SegmentedControl::set_enabled(bool on) {
  enabled_ = on;
  for (auto& b : buttons_) b->enabled = on;
  paint();
}

std::shared_ptr<Button> SegmentedControl::segment_button(long segment) const {
  if (segment < 0 || segment >= segment_count()) return nullptr;
  return buttons_[std::size_t(segment)];
}

void SegmentedControl::sim_click_segment(long segment) {
  if (!enabled_ || segment < 0 || segment >= segment_count()) return;
  if (tracking_ == Tracking::SelectAny)
    set_selected(segment, !is_selected(segment));
  else
    set_selected(segment, true);
  if (action) action(*this);
}

void SegmentedControl::paint() {
  for (std::size_t i = 0; i < buttons_.size(); ++i) {
    auto& b = *buttons_[i];
    b.state = selected_[i] ? 1 : 0;
    b.layer.background = selected_[i] ? std::optional(ACCENT) : std::nullopt;
    Color text = SEGMENT_TEXT;
    if (!enabled_) text.alpha = 0.4;
    b.title_color = text;
  }
}

std::shared_ptr<DatePicker> DatePicker::make(Rect frame, Elements elements) {
  auto p = std::shared_ptr<DatePicker>(new DatePicker);
  p->set_frame(frame);
  p->elements_ = elements;
  p->label_ = TextField::label("");
  p->label_->set_frame({0, 0, frame.width, frame.height});
  p->label_->autoresizing_mask = ViewWidthSizable | ViewHeightSizable;
  p->add_subview(p->label_);
  return p;
}

void DatePicker::set_date_value(double epoch) {
  date_ = epoch;
  label_->set_string_value(base::format_local(
      epoch, elements_ == Elements::YearMonthDay ? "%d/%m/%Y" : "%H:%M"));
}

void DatePicker::sim_pick(double epoch) {
  set_date_value(epoch);
  if (action) action(*this);
}

std::shared_ptr<Switch> Switch::make(Rect frame) {
  auto s = std::shared_ptr<Switch>(new Switch);
  s->set_frame(frame);
  s->bordered = false;
  s->wants_layer = true;
  s->layer.corner_radius = frame.height / 2;
  s->set_on(false);
  std::weak_ptr<Switch> weak = s;
  s->action = [weak](Button&) {
    auto self = weak.lock();
    if (!self) return;
    self->set_on(!self->on());
    if (self->changed) self->changed(*self);
  };
  return s;
}

void Switch::set_on(bool on) {
  state = on ? 1 : 0;
  // The title names the state, so the terminal screen (which shows a switch as a button) says it.
  title = on ? "on" : "off";
  layer.background = on ? ACCENT : SWITCH_OFF;
}

}  // namespace platform
