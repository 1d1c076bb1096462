#include "platform/kit/window.h"

#include <algorithm>
#include <mutex>
#include <stdexcept>

#include "base/text.h"
#include "platform/desktop/key_codes.h"
#include "platform/desktop/run_loop.h"
#include "platform/kit/application.h"
#include "platform/kit/controls.h"
#include "platform/kit/text_view.h"

namespace platform {
namespace {

// The shown windows, front-most last, held as the application holds them while they show,
// and the key window. Read by the terminal screen's thread too, hence the lock.
struct ShownWindows {
  std::mutex mu;
  std::vector<std::shared_ptr<Window>> shown;
  std::weak_ptr<Window> key;
};
ShownWindows& shown_windows() {
  static auto* w = new ShownWindows;
  return *w;
}

void remove_shown(ShownWindows& r, const Window* window) {
  std::erase_if(r.shown, [window](const auto& w) { return w.get() == window; });
}

}  // namespace

std::shared_ptr<Window> Window::make(const std::string& identifier) {
  auto w = std::shared_ptr<Window>(new Window);
  w->identifier = identifier;
  w->init({0, 0, 0, 0}, StyleTitled);
  return w;
}

std::shared_ptr<Window> Window::make(Rect content_rect, unsigned mask) {
  auto w = std::shared_ptr<Window>(new Window);
  w->init(content_rect, mask);
  return w;
}

void Window::init(Rect content_rect, unsigned mask) {
  style_mask = mask;
  Rect frame = content_rect;
  if ((mask & StyleTitled) && !(mask & StyleFullSizeContentView))
    frame.height += TITLE_BAR_HEIGHT;
  frame_ = frame;
  set_content_view(View::make({0, 0, content_rect.width, content_rect.height}));
}

void Window::check() const {
  if (!main_run_loop().is_main_thread())
    throw std::logic_error("a window is used on the main thread only");
}

bool Window::can_become_key_window() const {
  return (style_mask & (StyleTitled | StyleResizable)) != 0;
}

void Window::set_standard_button_hidden(WindowButton button, bool hidden) {
  hidden_buttons_[int(button)] = hidden;
}
bool Window::standard_button_hidden(WindowButton button) const {
  return hidden_buttons_[int(button)];
}

void Window::set_content_view(std::shared_ptr<View> view) {
  if (content_) content_->window_.reset();
  content_ = std::move(view);
  if (!content_) return;
  content_->window_ = weak_from_this();
  content_->next_responder = weak_from_this();
  Rect inner = content_rect();
  content_->set_frame(inner);
}

Rect Window::content_rect() const {
  Rect r{0, 0, frame_.width, frame_.height};
  if ((style_mask & StyleTitled) && !(style_mask & StyleFullSizeContentView))
    r.height = std::max(0.0, r.height - TITLE_BAR_HEIGHT);
  return r;
}

void Window::set_frame(Rect frame, bool /*display*/) {
  check();
  bool resized = frame.width != frame_.width || frame.height != frame_.height;
  frame_ = frame;
  if (content_ && resized) content_->set_frame(content_rect());
  if (resized && delegate && delegate->window_did_resize) delegate->window_did_resize();
}

void Window::set_frame_top_left_point(Point top_left) {
  set_frame({top_left.x, top_left.y - frame_.height, frame_.width, frame_.height});
}

Point Window::convert_point_to_screen(Point point) const {
  return {frame_.x + point.x, frame_.y + point.y};
}

std::shared_ptr<Responder> Window::first_responder() const { return first_responder_; }

std::shared_ptr<TextView> Window::field_editor() {
  if (!field_editor_) {
    field_editor_ = TextView::make();
    field_editor_->field_editor_ = true;
  }
  return field_editor_;
}

void Window::end_editing() {
  if (!field_editor_) return;
  auto field = field_editor_->field_.lock();
  if (field) {
    field->value_ = field_editor_->sim_text();
    field->editor_.reset();
  }
  field_editor_->field_.reset();
  field_editor_->next_responder.reset();
  if (field && field->on_end_editing) field->on_end_editing(*field);
}

bool Window::make_first_responder(std::shared_ptr<Responder> responder) {
  if (responder == first_responder_) return true;
  if (responder && responder != shared_from_this() && !responder->accepts_first_responder())
    return false;
  end_editing();
  if (auto field = std::dynamic_pointer_cast<TextField>(responder)) {
    auto editor = field_editor();
    {
      std::lock_guard lock(editor->mu_);
      editor->text_ = AttributedString(field->value_);
      editor->selection_ = {editor->text_.length(), 0};
    }
    editor->undo_->remove_all_actions();
    editor->field_ = field;
    editor->next_responder = field;
    editor->alignment = field->alignment;
    editor->base_writing_direction = field->base_writing_direction;
    field->editor_ = editor;
    first_responder_ = editor;
    return true;
  }
  first_responder_ = std::move(responder);
  return true;
}

void Window::make_key_window() {
  auto& r = shown_windows();
  std::shared_ptr<Window> old;
  {
    std::lock_guard lock(r.mu);
    old = r.key.lock();
    if (old.get() == this) return;
    r.key = weak_from_this();
  }
  if (old && old->delegate && old->delegate->window_did_resign_key)
    old->delegate->window_did_resign_key();
  if (delegate && delegate->window_did_become_key) delegate->window_did_become_key();
}

bool Window::is_key() const {
  auto& r = shown_windows();
  std::lock_guard lock(r.mu);
  return r.key.lock().get() == this;
}

void Window::order_front_regardless() {
  check();
  visible_ = true;
  auto& r = shown_windows();
  std::lock_guard lock(r.mu);
  remove_shown(r, this);
  r.shown.push_back(shared_from_this());
}

void Window::order_front() { order_front_regardless(); }

void Window::make_key_and_order_front() {
  order_front_regardless();
  if (can_become_key_window()) make_key_window();
  if (!(style_mask & StyleNonactivatingPanel)) application::activate(true);
}

void Window::order_out() {
  check();
  visible_ = false;
  auto& r = shown_windows();
  std::shared_ptr<Window> next_key;
  {
    std::lock_guard lock(r.mu);
    remove_shown(r, this);
    if (r.key.lock().get() != this) return;
    r.key.reset();
    // The key status passes to the front-most window left that can take it.
    for (auto it = r.shown.rbegin(); it != r.shown.rend(); ++it)
      if ((*it)->can_become_key_window()) {
        next_key = *it;
        break;
      }
  }
  if (delegate && delegate->window_did_resign_key) delegate->window_did_resign_key();
  if (next_key) next_key->make_key_window();
}

void Window::close() {
  check();
  if (delegate && delegate->window_will_close) delegate->window_will_close();
  end_editing();
  order_out();
}

void Window::perform_close() {
  if (delegate && delegate->window_should_close && !delegate->window_should_close()) return;
  close();
}

bool Window::perform_key_equivalent(const AppEvent& event) {
  constexpr std::uint64_t MODIFIERS =
      EventModifierShift | EventModifierControl | EventModifierOption | EventModifierCommand;
  const std::string key = event.key_code == KEY_RETURN   ? "\r"
                          : event.key_code == KEY_ESCAPE ? "\x1b"
                                                     : event.characters_ignoring_modifiers;
  if (key.empty() || !content_) return false;
  for (const auto& b : views_of<Button>(content_)) {
    if (b->key_equivalent != key || !b->enabled || !b->shown()) continue;
    if ((event.modifier_flags & MODIFIERS) != (b->key_equivalent_modifier_mask & MODIFIERS))
      continue;
    b->perform_click();
    return true;
  }
  return false;
}

std::shared_ptr<View> Window::hit_test(Point point) const {
  std::shared_ptr<View> found;
  std::function<void(const std::shared_ptr<View>&, Point)> visit = [&](const auto& v, Point p) {
    if (v->hidden) return;
    Rect f = v->frame();
    if (p.x < f.x || p.y < f.y || p.x >= f.x + f.width || p.y >= f.y + f.height) return;
    found = v;
    Point inner{p.x - f.x, p.y - f.y};
    for (const auto& sub : v->subviews()) visit(sub, inner);  // later subviews lie on top
  };
  if (content_) visit(content_, point);
  return found;
}

void Window::send_event(const AppEvent& event) {
  switch (event.type) {
    case AppEvent::KeyDown:
      if (perform_key_equivalent(event)) return;
      if (first_responder_) first_responder_->key_down(event);
      return;
    case AppEvent::KeyUp:
      return;
    case AppEvent::LeftMouseDown:
      mouse_view_ = hit_test(event.location_in_window);
      if (!mouse_view_) return;
      if (!is_key() && can_become_key_window() && !mouse_view_->accepts_first_mouse(event)) {
        // The first click only brings the window forward.
        make_key_window();
        mouse_view_.reset();
        return;
      }
      if (mouse_view_->accepts_first_responder()) make_first_responder(mouse_view_);
      mouse_view_->mouse_down(event);
      return;
    case AppEvent::LeftMouseDragged:
      if (mouse_view_) mouse_view_->mouse_dragged(event);
      return;
    case AppEvent::LeftMouseUp:
      if (mouse_view_) mouse_view_->mouse_up(event);
      mouse_view_.reset();
      return;
  }
}

namespace application {

std::shared_ptr<Window> key_window() {
  auto& r = shown_windows();
  std::lock_guard lock(r.mu);
  return r.key.lock();
}

std::vector<std::shared_ptr<Window>> windows() {
  auto& r = shown_windows();
  std::lock_guard lock(r.mu);
  return r.shown;
}

}  // namespace application

namespace sim {

void set_key_window(std::shared_ptr<Window> window) {
  auto& r = shown_windows();
  std::lock_guard lock(r.mu);
  r.key = window;
}

void reset_windows() {
  auto& r = shown_windows();
  std::lock_guard lock(r.mu);
  r.shown.clear();
  r.key.reset();
}

}  // namespace sim
}  // namespace platform
