#include "platform/open_panel.h"

#include <deque>
#include <mutex>
#include <stdexcept>

#include "platform/run_loop.h"

namespace platform {
namespace {

struct Panels {
  std::mutex mu;
  std::deque<std::optional<std::vector<std::string>>> answers;
  std::vector<OpenPanel> shown;
  int up = 0;
};

Panels& panels() {
  static auto* p = new Panels;
  return *p;
}

}  // namespace

std::optional<std::vector<std::string>> run_open_panel(const OpenPanel& panel) {
  RunLoop& loop = main_run_loop();
  if (!loop.is_main_thread()) throw std::logic_error("an open dialog runs on the main thread only");
  auto& p = panels();
  {
    std::lock_guard lock(p.mu);
    p.shown.push_back(panel);
    ++p.up;
  }
  std::optional<std::vector<std::string>> answer;
  loop.run_in_mode_until(ModalPanelRunLoopMode, [&] {
    std::lock_guard lock(p.mu);
    if (p.answers.empty()) return false;
    answer = std::move(p.answers.front());
    p.answers.pop_front();
    return true;
  });
  std::lock_guard lock(p.mu);
  --p.up;
  // One path only, as the dialog lets the user pick, when it does not allow several.
  if (answer && !panel.allows_multiple_selection && answer->size() > 1) answer->resize(1);
  return answer;
}

namespace sim {

void answer_open_panel(std::optional<std::vector<std::string>> paths) {
  {
    auto& p = panels();
    std::lock_guard lock(p.mu);
    p.answers.push_back(std::move(paths));
  }
  main_run_loop().wake();
}

std::vector<OpenPanel> shown_open_panels() {
  auto& p = panels();
  std::lock_guard lock(p.mu);
  return p.shown;
}

bool open_panel_up() {
  auto& p = panels();
  std::lock_guard lock(p.mu);
  return p.up > 0;
}

void reset_open_panels() {
  auto& p = panels();
  std::lock_guard lock(p.mu);
  p.answers.clear();
  p.shown.clear();
}

}  // namespace sim
}  // namespace platform
