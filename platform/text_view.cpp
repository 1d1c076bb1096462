#include "platform/text_view.h"

#include <algorithm>
#include <atomic>
#include <stdexcept>

#include "base/text.h"
#include "platform/run_loop.h"

namespace platform {
namespace {

std::atomic<int> off_main{0};
std::mutex key_mu;
std::shared_ptr<Window> key;

}  // namespace

std::shared_ptr<TextView> TextView::make(const std::string& text) {
  auto v = std::shared_ptr<TextView>(new TextView);
  v->text_ = base::text::to_u16(text);
  v->selection_ = {static_cast<long>(v->text_.size()), 0};
  return v;
}

void TextView::check() const {
  if (!main_run_loop().is_main_thread()) {
    ++off_main;
    throw std::logic_error("a text view was used off the main thread");
  }
}

std::string TextView::string() const {
  check();
  return sim_text();
}

void TextView::set_string(const std::string& text) {
  check();
  std::lock_guard lock(mu_);
  text_ = base::text::to_u16(text);
  selection_ = {static_cast<long>(text_.size()), 0};
}

NSRange TextView::selected_range() const {
  check();
  return sim_selection();
}

void TextView::set_selected_range(NSRange range) {
  check();
  sim_select(range.location, range.length);
}

void TextView::insert_text(const std::string& text) {
  check();
  std::lock_guard lock(mu_);
  auto inserted = base::text::to_u16(text);
  text_.replace(selection_.location, selection_.length, inserted);
  selection_ = {selection_.location + static_cast<long>(inserted.size()), 0};
}

void TextView::select_all() {
  check();
  std::lock_guard lock(mu_);
  selection_ = {0, static_cast<long>(text_.size())};
}

ScreenFrame TextView::first_rect_for_character_range(NSRange range) const {
  check();
  std::lock_guard lock(mu_);
  long end = std::min<long>(range.location, static_cast<long>(text_.size()));
  long line = 0, column = 0;
  for (long i = 0; i < end; ++i) {
    if (text_[i] == u'\n') {
      ++line;
      column = 0;
    } else {
      ++column;
    }
  }
  long width = 0;
  for (long i = end; i < range.location + range.length && i < static_cast<long>(text_.size());
       ++i) {
    if (text_[i] == u'\n') break;
    ++width;
  }
  double top = frame.y + frame.height - 4 - line * line_height;
  return {frame.x + 4 + column * cell_width, top - line_height, width * cell_width, line_height};
}

bool TextView::is_editable() const {
  check();
  return editable;
}

std::string TextView::sim_text() const {
  std::lock_guard lock(mu_);
  return base::text::from_u16(text_);
}

NSRange TextView::sim_selection() const {
  std::lock_guard lock(mu_);
  return selection_;
}

void TextView::sim_select(long location, long length) {
  std::lock_guard lock(mu_);
  long n = static_cast<long>(text_.size());
  location = std::clamp(location, 0L, n);
  selection_ = {location, std::clamp(length, 0L, n - location)};
}

std::shared_ptr<Window> Window::make(const std::string& identifier) {
  auto w = std::shared_ptr<Window>(new Window);
  w->identifier = identifier;
  return w;
}

std::shared_ptr<Responder> Window::first_responder() const {
  std::lock_guard lock(mu_);
  return first_responder_;
}

void Window::make_first_responder(std::shared_ptr<Responder> responder) {
  std::lock_guard lock(mu_);
  first_responder_ = std::move(responder);
}

namespace application {
std::shared_ptr<Window> key_window() {
  std::lock_guard lock(key_mu);
  return key;
}
}  // namespace application

namespace sim {

void set_key_window(std::shared_ptr<Window> window) {
  std::lock_guard lock(key_mu);
  key = std::move(window);
}

int off_main_thread_calls() { return off_main; }

void reset_windows() {
  set_key_window(nullptr);
  off_main = 0;
}

}  // namespace sim

}  // namespace platform
