#include "platform/kit/view.h"

#include <algorithm>

#include "platform/kit/window.h"

namespace platform {
namespace {

// One axis of an autoresized view: the superview's change shared among the flexible parts
// (leading margin, size, trailing margin) in proportion to their current lengths, or equally
// when they all measure nothing.
void resize_axis(double& origin, double& length, double old_total, double delta, bool lead_flex,
                 bool size_flex, bool trail_flex) {
  double lead = origin, trail = old_total - origin - length;
  double parts[3] = {lead_flex ? std::max(lead, 0.0) : 0, size_flex ? std::max(length, 0.0) : 0,
                     trail_flex ? std::max(trail, 0.0) : 0};
  int flexible = int(lead_flex) + int(size_flex) + int(trail_flex);
  if (flexible == 0) return;
  double sum = parts[0] + parts[1] + parts[2];
  auto share = [&](int i, bool flex) {
    if (!flex) return 0.0;
    return sum > 0 ? delta * parts[i] / sum : delta / flexible;
  };
  origin += share(0, lead_flex);
  length = std::max(0.0, length + share(1, size_flex));
}

}  // namespace

bool Responder::try_to_perform(const std::string& action) {
  if (auto next = next_responder.lock()) return next->try_to_perform(action);
  return false;
}

void Responder::key_down(const AppEvent& event) {
  if (auto next = next_responder.lock()) next->key_down(event);
}

void UndoManager::register_undo(std::function<void()> undo, std::function<void()> redo) {
  undo_.push_back({std::move(undo), std::move(redo)});
  redo_.clear();
}

void UndoManager::undo() {
  if (undo_.empty()) return;
  Step step = std::move(undo_.back());
  undo_.pop_back();
  step.undo();
  redo_.push_back(std::move(step));
}

void UndoManager::redo() {
  if (redo_.empty()) return;
  Step step = std::move(redo_.back());
  redo_.pop_back();
  step.redo();
  undo_.push_back(std::move(step));
}

void UndoManager::remove_all_actions() {
  undo_.clear();
  redo_.clear();
}

std::shared_ptr<View> View::make(Rect frame) {
  auto v = std::shared_ptr<View>(new View);
  v->frame_ = frame;
  return v;
}

void View::set_frame(Rect frame) {
  Size old{frame_.width, frame_.height};
  frame_ = frame;
  cursor_rects_valid_ = false;
  if (autoresizes_subviews && (old.width != frame.width || old.height != frame.height))
    resize_subviews(old);
}

void View::set_frame_origin(Point origin) {
  frame_.x = origin.x;
  frame_.y = origin.y;
}

void View::resize_subviews(Size old) {
  double dw = frame_.width - old.width, dh = frame_.height - old.height;
  for (auto& sub : subviews_) {
    unsigned m = sub->autoresizing_mask;
    Rect f = sub->frame_;
    resize_axis(f.x, f.width, old.width, dw, m & ViewMinXMargin, m & ViewWidthSizable,
                m & ViewMaxXMargin);
    resize_axis(f.y, f.height, old.height, dh, m & ViewMinYMargin, m & ViewHeightSizable,
                m & ViewMaxYMargin);
    sub->set_frame(f);
  }
}

void View::add_subview(std::shared_ptr<View> view) {
  view->remove_from_superview();
  view->superview_ = weak_from_this();
  view->next_responder = weak_from_this();
  subviews_.push_back(view);
  view->view_did_move_to_superview();
}

void View::remove_from_superview() {
  auto parent = superview_.lock();
  if (!parent) return;
  std::erase_if(parent->subviews_, [this](const auto& v) { return v.get() == this; });
  superview_.reset();
  next_responder.reset();
  view_did_move_to_superview();
}

std::shared_ptr<Window> View::window() const {
  const View* v = this;
  while (v) {
    if (auto w = v->window_.lock()) return w;
    auto parent = v->superview_.lock();
    v = parent.get();
  }
  return nullptr;
}

Point View::convert_to_window(Point point) const {
  const View* v = this;
  std::shared_ptr<View> hold;
  while (v) {
    hold = v->superview_.lock();
    if (!hold) break;
    point.x += v->frame_.x;
    point.y += v->frame_.y;
    v = hold.get();
  }
  return point;
}

void View::add_cursor_rect(Rect rect, std::string cursor) {
  cursor_rects_.push_back({rect, std::move(cursor)});
}

std::vector<CursorRect> View::cursor_rects() {
  if (!cursor_rects_valid_) {
    cursor_rects_.clear();
    reset_cursor_rects();
    cursor_rects_valid_ = true;
  }
  return cursor_rects_;
}

bool View::shown() const {
  for (const View* v = this; v;) {
    if (v->hidden) return false;
    auto parent = v->superview_.lock();
    v = parent.get();
  }
  return true;
}

std::vector<std::shared_ptr<View>> find_views(const std::shared_ptr<View>& root,
                                              const std::function<bool(View&)>& pick) {
  std::vector<std::shared_ptr<View>> out;
  if (!root) return out;
  std::vector<std::shared_ptr<View>> stack{root};
  while (!stack.empty()) {
    auto v = stack.back();
    stack.pop_back();
    if (pick(*v)) out.push_back(v);
    const auto& subs = v->subviews();
    for (auto it = subs.rbegin(); it != subs.rend(); ++it) stack.push_back(*it);
  }
  return out;
}

}  // namespace platform
