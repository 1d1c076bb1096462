#include "platform/kit/controls.h"

#include <cmath>

#include "base/text.h"
#include "platform/kit/fonts.h"
#include "platform/kit/panel.h"
#include "platform/kit/text_view.h"

namespace platform {

std::shared_ptr<TextField> TextField::make(Rect frame) {
  auto f = std::shared_ptr<TextField>(new TextField);
  f->set_frame(frame);
  return f;
}

std::shared_ptr<TextField> TextField::label(const std::string& text) {
  auto f = make();
  f->value_ = text;
  f->editable = false;
  f->selectable = false;
  f->bezeled = false;
  f->draws_background = false;
  return f;
}

std::shared_ptr<TextField> TextField::wrapping_label(const std::string& text) {
  auto f = label(text);
  f->wraps = true;
  return f;
}

std::shared_ptr<TextView> TextField::current_editor() const {
  auto editor = editor_.lock();
  if (editor && editor->editing_field().get() == this) return editor;
  return nullptr;
}

std::string TextField::string_value() const {
  if (auto editor = current_editor()) return editor->sim_text();
  return value_;
}

void TextField::set_string_value(const std::string& text) {
  value_ = text;
  if (auto editor = current_editor()) {
    editor->sim_select(0, long(base::text::to_u16(editor->sim_text()).size()));
    editor->insert_text(text);
    editor->undo_manager()->remove_all_actions();
  }
}

std::shared_ptr<Button> Button::make(Rect frame) {
  auto b = std::shared_ptr<Button>(new Button);
  b->set_frame(frame);
  return b;
}

void Button::size_to_fit() {
  Rect f = frame();
  f.width = std::ceil(fonts::width(title, title_font)) + 12;
  f.height = 22;
  set_frame(f);
}

void Button::perform_click() {
  if (!enabled) return;
  if (type != Type::MomentaryPushIn) state = state ? 0 : 1;
  if (action) action(*this);
}

std::shared_ptr<ImageView> ImageView::make(Rect frame) {
  auto v = std::shared_ptr<ImageView>(new ImageView);
  v->set_frame(frame);
  return v;
}

std::shared_ptr<ProgressIndicator> ProgressIndicator::make(Rect frame) {
  auto v = std::shared_ptr<ProgressIndicator>(new ProgressIndicator);
  v->set_frame(frame);
  return v;
}

std::shared_ptr<ClipView> ClipView::make(Rect frame) {
  auto v = std::shared_ptr<ClipView>(new ClipView);
  v->set_frame(frame);
  return v;
}

Rect ClipView::document_visible_rect() const {
  return {origin_.x, origin_.y, frame().width, frame().height};
}

void ClipView::scroll_to_point(Point origin) {
  origin_ = origin;
  if (!posts_bounds_changed_notifications) return;
  std::erase_if(observers_, [](const auto& o) { return o.first.expired(); });
  auto observers = observers_;  // an observer may add or drop observers
  for (const auto& [owner, observer] : observers)
    if (!owner.expired()) observer();
}

void ClipView::observe_bounds_changes(std::weak_ptr<void> owner, std::function<void()> observer) {
  observers_.emplace_back(std::move(owner), std::move(observer));
}

std::shared_ptr<ScrollView> ScrollView::make(Rect frame) {
  auto v = std::shared_ptr<ScrollView>(new ScrollView);
  v->set_frame(frame);
  v->clip_ = ClipView::make({0, 0, frame.width, frame.height});
  v->clip_->autoresizing_mask = ViewWidthSizable | ViewHeightSizable;
  v->add_subview(v->clip_);
  return v;
}

void ScrollView::set_document_view(std::shared_ptr<View> view) {
  if (document_) document_->remove_from_superview();
  document_ = std::move(view);
  if (document_) clip_->add_subview(document_);
}

}  // namespace platform
