#include "platform/kit/alert.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <deque>
#include <mutex>
#include <stdexcept>

#include "base/files.h"
#include "base/json.h"
#include "platform/desktop/run_loop.h"
#include "platform/kit/application.h"
#include "platform/system/sim_dir.h"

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

// The queue and the record another process's alerts go through.
std::filesystem::path answers_file() { return sim_dir() / "alert_answers.json"; }
std::filesystem::path shown_file() { return sim_dir() / "alerts_shown.jsonl"; }

// Both processes rewrite the queue: a lock on a file beside it keeps each read-and-rewrite
// whole.
template <class F>
auto with_answers(F fn) {
  struct QueueLock {
    int fd = ::open((sim_dir() / "alert_answers.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC,
                    0600);
    QueueLock() {
      if (fd >= 0) ::flock(fd, LOCK_EX);
    }
    ~QueueLock() {
      if (fd >= 0) ::close(fd);
    }
  } lock;
  base::Json queue = base::Json::array();
  if (auto text = base::files::read(answers_file()))
    if (auto parsed = base::try_parse_json(*text); parsed && parsed->is_array()) queue = *parsed;
  auto result = fn(queue);
  base::files::write_atomic(answers_file(), base::dump(queue));
  return result;
}

// The next answer another process queued, as a button index; none while the queue is empty.
// An answer that names no button of this alert is dropped.
std::optional<int> take_answer_elsewhere(const Alert& alert) {
  try {
    return with_answers([&](base::Json& queue) -> std::optional<int> {
      while (!queue.empty()) {
        base::Json answer = queue.front();
        queue.erase(queue.begin());
        if (answer.is_number_integer()) return answer.get<int>();
        if (!answer.is_string()) continue;
        for (std::size_t i = 0; i < alert.buttons.size(); ++i)
          if (alert.buttons[i] == answer.get<std::string>()) return int(i);
      }
      return std::nullopt;
    });
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

void record_elsewhere(const Alert& alert) {
  base::Json line{{"message_text", alert.message_text},
                  {"informative_text", alert.informative_text},
                  {"buttons", alert.buttons}};
  try {
    base::files::append(shown_file(), base::dump(line) + "\n");
  } catch (const std::exception&) {
  }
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
  const bool answered_elsewhere = base::files::exists(answers_file());
  std::shared_ptr<RunLoop::Timer> poll;
  if (answered_elsewhere) {
    record_elsewhere(alert);
    poll = loop.schedule_timer(0.1, true, [] {}, ModalPanelRunLoopMode);
  }
  // Aborted, as runModal returns when the application ends before the user answers.
  std::pair<int, std::function<void(View&)>> answer{int(application::ModalResponseAbort), {}};
  loop.run_in_mode_until(ModalPanelRunLoopMode, [&] {
    {
      std::lock_guard lock(a.mu);
      if (!a.answers.empty()) {
        answer = std::move(a.answers.front());
        a.answers.pop_front();
        return true;
      }
    }
    if (!answered_elsewhere) return false;
    auto elsewhere = take_answer_elsewhere(alert);
    if (elsewhere) answer.first = *elsewhere;
    return elsewhere.has_value();
  });
  if (answer.second && alert.accessory) answer.second(*alert.accessory);
  if (poll) poll->invalidate();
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

void start_answering_elsewhere() {
  base::files::make_private_dir(sim_dir());
  with_answers([](base::Json&) { return 0; });
}

void answer_alert_elsewhere(const std::string& button_title) {
  base::files::make_private_dir(sim_dir());
  with_answers([&](base::Json& queue) {
    queue.push_back(button_title);
    return 0;
  });
}

std::vector<Alert> alerts_shown_elsewhere() {
  std::vector<Alert> shown;
  for (const auto& line : read_sim_records(shown_file())) {
    Alert alert;
    alert.message_text = line.value("message_text", std::string());
    alert.informative_text = line.value("informative_text", std::string());
    for (const auto& b : line.value("buttons", base::Json::array()))
      if (b.is_string()) alert.buttons.push_back(b.get<std::string>());
    shown.push_back(std::move(alert));
  }
  return shown;
}

}  // namespace sim

}  // namespace platform
