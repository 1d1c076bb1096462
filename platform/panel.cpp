#include "platform/panel.h"

#include <algorithm>
#include <stdexcept>

#include "base/text.h"
#include "platform/run_loop.h"

namespace platform {
namespace {

struct Panels {
  std::mutex mu;
  std::vector<std::weak_ptr<Panel>> shown;  // front-most last
};
Panels& panels() {
  static auto* p = new Panels;
  return *p;
}

}  // namespace

void Button::size_to_fit() {
  frame.width = MENU_FONT_WIDTH * double(base::text::grapheme_count(title)) + 12;
  frame.height = 22;
}

std::shared_ptr<Panel> Panel::make(unsigned style_mask) {
  auto panel = std::shared_ptr<Panel>(new Panel);
  panel->style_mask = style_mask;
  return panel;
}

void Panel::check() const {
  if (!main_run_loop().is_main_thread())
    throw std::logic_error("a panel is used on the main thread only");
}

ScreenFrame Panel::frame() const {
  std::lock_guard lock(mu_);
  return frame_;
}
void Panel::set_frame(ScreenFrame frame) {
  check();
  std::lock_guard lock(mu_);
  frame_ = frame;
}
void Panel::add_button(std::shared_ptr<Button> button) {
  check();
  std::lock_guard lock(mu_);
  buttons_.push_back(std::move(button));
}
void Panel::remove_buttons() {
  check();
  std::lock_guard lock(mu_);
  buttons_.clear();
}
std::vector<std::shared_ptr<Button>> Panel::buttons() const {
  std::lock_guard lock(mu_);
  return buttons_;
}
void Panel::order_front_regardless() {
  check();
  {
    std::lock_guard lock(mu_);
    visible_ = true;
  }
  auto& p = panels();
  std::lock_guard lock(p.mu);
  std::erase_if(p.shown, [this](const auto& w) {
    auto s = w.lock();
    return !s || s.get() == this;
  });
  p.shown.push_back(weak_from_this());
}
void Panel::order_out() {
  check();
  {
    std::lock_guard lock(mu_);
    visible_ = false;
  }
  auto& p = panels();
  std::lock_guard lock(p.mu);
  std::erase_if(p.shown, [this](const auto& w) {
    auto s = w.lock();
    return !s || s.get() == this;
  });
}
bool Panel::visible() const {
  std::lock_guard lock(mu_);
  return visible_;
}

namespace sim {

std::vector<std::shared_ptr<Panel>> visible_panels() {
  auto& p = panels();
  std::lock_guard lock(p.mu);
  std::vector<std::shared_ptr<Panel>> out;
  for (const auto& w : p.shown)
    if (auto s = w.lock()) out.push_back(s);
  return out;
}

void click(const std::shared_ptr<Button>& button) {
  main_run_loop().perform([button] {
    if (button->action) button->action(*button);
  });
}

void reset_panels() {
  auto& p = panels();
  std::lock_guard lock(p.mu);
  p.shown.clear();
}

}  // namespace sim
}  // namespace platform
