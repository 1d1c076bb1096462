#include "platform/kit/panel.h"

#include "platform/desktop/run_loop.h"

namespace platform {

std::shared_ptr<Panel> Panel::make(unsigned style_mask) { return make<Panel>({}, style_mask); }

void Panel::add_button(std::shared_ptr<Button> button) {
  check();
  content_view()->add_subview(std::move(button));
}

void Panel::remove_buttons() {
  check();
  for (auto& b : views_of<Button>(content_view())) b->remove_from_superview();
}

std::vector<std::shared_ptr<Button>> Panel::buttons() const {
  return views_of<Button>(content_view());
}

namespace sim {

std::vector<std::shared_ptr<Panel>> visible_panels() {
  std::vector<std::shared_ptr<Panel>> out;
  for (auto& w : application::windows())
    if (auto p = std::dynamic_pointer_cast<Panel>(w)) out.push_back(p);
  return out;
}

void click(const std::shared_ptr<Button>& button) {
  main_run_loop().perform([button] { button->perform_click(); });
}

void reset_panels() { reset_windows(); }

}  // namespace sim
}  // namespace platform
