#include "platform/alert.h"

#include <deque>
#include <mutex>
#include <stdexcept>

#include "platform/run_loop.h"

namespace platform {
namespace {

struct Alerts {
  std::mutex mu;
  std::deque<std::pair<int, std::function<void(View&)>>> answers;
  std::vector<Alert> shown;
  int up = 0;
};

Alerts& alerts() {
  static auto* a = new Alerts;
  return *a;
}

}  // namespace

int run_modal_alert(const Alert& alert) {
  RunLoop& loop = main_run_loop();
  if (!loop.is_main_thread()) throw std::logic_error("an alert runs on the main thread only");
  auto& a = alerts();
  {
    std::lock_guard lock(a.mu);
    a.shown.push_back(alert);
    ++a.up;
  }
  std::pair<int, std::function<void(View&)>> answer{0, {}};
  loop.run_in_mode_until(ModalPanelRunLoopMode, [&] {
    std::lock_guard lock(a.mu);
    if (a.answers.empty()) return false;
    answer = std::move(a.answers.front());
    a.answers.pop_front();
    return true;
  });
  if (answer.second && alert.accessory) answer.second(*alert.accessory);
  std::lock_guard lock(a.mu);
  --a.up;
  return answer.first;
}

namespace sim {

void reset_alerts() {
  auto& a = alerts();
  std::lock_guard lock(a.mu);
  a.answers.clear();
  a.shown.clear();
}

void answer_alert(int button, std::function<void(View&)> fill) {
  {
    auto& a = alerts();
    std::lock_guard lock(a.mu);
    a.answers.emplace_back(button, std::move(fill));
  }
  main_run_loop().wake();
}

bool alert_up() {
  auto& a = alerts();
  std::lock_guard lock(a.mu);
  return a.up > 0;
}

std::vector<Alert> shown_alerts() {
  auto& a = alerts();
  std::lock_guard lock(a.mu);
  return a.shown;
}

}  // namespace sim

}  // namespace platform
