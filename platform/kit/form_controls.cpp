#include "platform/kit/form_controls.h"

#include <algorithm>
#include <cmath>

#include "base/text.h"
#include "platform/kit/menu.h"
#include "platform/kit/window.h"

namespace platform {

std::shared_ptr<PopUpButton> PopUpButton::make(Rect frame, bool pulls_down) {
  auto b = std::shared_ptr<PopUpButton>(new PopUpButton);
  b->set_frame(frame);
  b->pulls_down_ = pulls_down;
  b->action = [](Button& self) { static_cast<PopUpButton&>(self).pop_up(); };
  return b;
}

void PopUpButton::add_items(const std::vector<std::string>& titles) {
  for (const auto& title : titles) add_item(title);
}

void PopUpButton::add_item(const std::string& title, std::string represented_object) {
  items_.push_back({title, std::move(represented_object)});
  if (selected_ < 0 && !pulls_down_) selected_ = 0;
  show_title();
}

void PopUpButton::add_separator() { items_.push_back({"", "", true}); }

std::vector<std::string> PopUpButton::item_titles() const {
  std::vector<std::string> titles;
  for (const auto& item : items_) titles.push_back(item.title);
  return titles;
}

std::string PopUpButton::represented_object_at(long index) const {
  return index >= 0 && index < long(items_.size()) ? items_[std::size_t(index)].represented_object : "";
}

long PopUpButton::index_of_item_with_represented_object(const std::string& value) const {
  for (std::size_t i = 0; i < items_.size(); ++i)
    if (!items_[i].separator && items_[i].represented_object == value) return long(i);
  return -1;
}

bool PopUpButton::is_separator_at(long index) const {
  return index >= 0 && index < long(items_.size()) && items_[std::size_t(index)].separator;
}

void PopUpButton::set_item_title(long index, const std::string& title) {
  if (index < 0 || index >= long(items_.size())) return;
  items_[std::size_t(index)].title = title;
  show_title();
}

void PopUpButton::remove_all_items() {
  items_.clear();
  selected_ = -1;
  show_title();
}

std::string PopUpButton::title_of_selected_item() const {
  return selected_ >= 0 && selected_ < long(items_.size()) ? items_[std::size_t(selected_)].title : "";
}

void PopUpButton::select_item_at_index(long index) {
  selected_ = index >= 0 && index < long(items_.size()) ? index : -1;
  show_title();
}

void PopUpButton::sim_pick(long index) {
  if (!enabled || index < 0 || index >= long(items_.size()) || is_separator_at(index)) return;
  if (pulls_down_ && index == 0) return;
  select_item_at_index(index);
  if (picked) picked(*this);
}

void PopUpButton::show_title() {
  title = pulls_down_ ? (items_.empty() ? "" : items_.front().title) : title_of_selected_item();
}

void PopUpButton::pop_up() {
  Menu menu;
  std::weak_ptr<View> weak = weak_from_this();
  for (std::size_t i = 0; i < items_.size(); ++i) {
    MenuItem item;
    item.title = items_[i].title;
    item.separator = items_[i].separator;
    item.represented_object = items_[i].represented_object;
    item.state = long(i) == selected_ && !pulls_down_;
    item.enabled = !(pulls_down_ && i == 0);
    item.action = [weak, i](const MenuItem&) {
      if (auto self = std::static_pointer_cast<PopUpButton>(weak.lock())) self->sim_pick(long(i));
    };
    menu.items.push_back(std::move(item));
  }
  Point at{0, 0};
  if (auto w = window()) at = w->convert_point_to_screen(convert_to_window({0, 0}));
  pop_up_menu(menu, std::size_t(std::max(0L, pulls_down_ ? 1L : selected_)), at.x, at.y);
}

std::shared_ptr<Stepper> Stepper::make(Rect frame) {
  auto s = std::shared_ptr<Stepper>(new Stepper);
  s->set_frame(frame);
  return s;
}

int Stepper::integer_value() const { return int(std::lround(value_)); }

void Stepper::set_value(double value) { value_ = std::clamp(value, min_value, max_value); }

void Stepper::sim_step(bool up) {
  double next = value_ + (up ? increment : -increment);
  if (next > max_value) next = value_wraps ? min_value : max_value;
  if (next < min_value) next = value_wraps ? max_value : min_value;
  value_ = next;
  if (action) action(*this);
}

std::shared_ptr<SecureTextField> SecureTextField::make(Rect frame) {
  auto f = std::shared_ptr<SecureTextField>(new SecureTextField);
  f->set_frame(frame);
  return f;
}

std::string SecureTextField::bullets(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < base::text::u16_length(text); ++i) out += "\u2022";
  return out;
}

std::shared_ptr<TabView> TabView::make(Rect frame) {
  auto t = std::shared_ptr<TabView>(new TabView);
  t->set_frame(frame);
  return t;
}

void TabView::add_item(Item item) {
  item.view->set_frame(bounds());
  item.view->hidden = !items_.empty();
  add_subview(item.view);
  items_.push_back(std::move(item));
  if (selected_ < 0) selected_ = 0;
}

std::shared_ptr<View> TabView::selected_view() const {
  return selected_ >= 0 ? items_[std::size_t(selected_)].view : nullptr;
}

void TabView::select_item_at_index(long index) {
  if (index < 0 || index >= long(items_.size()) || index == selected_) return;
  selected_ = index;
  for (std::size_t i = 0; i < items_.size(); ++i) items_[i].view->hidden = long(i) != index;
  if (did_select) did_select(*this, index);
}

}  // namespace platform
