#pragma once
// A chat interface for tests of chat turns: it keeps every partial and reply, answers each
// question from a script (false when the script is used up) and notes whether two questions
// were ever open at once.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/chat_ui.h"

namespace testing {

class ScriptedChatUi : public core::ChatUi {
 public:
  struct Reply {
    std::optional<std::string> answer;
    core::Texts used;
  };

  explicit ScriptedChatUi(bool can_ask = true, bool unattended = false, bool apps = false)
      : can_ask_(can_ask), unattended_(unattended), apps_(apps) {}

  void chat_partial(const std::string& text) override {
    std::lock_guard lock(mu_);
    partials_.push_back(text);
    if (on_partial_) on_partial_(text);
  }
  void chat_reply(const std::optional<std::string>& answer, const core::Texts& used) override {
    std::lock_guard lock(mu_);
    replies_.push_back({answer, used});
    cv_.notify_all();
  }
  bool can_confirm() const override { return can_ask_; }
  core::ConfirmAnswer chat_confirm(const core::ConfirmRequest& request) override {
    core::ConfirmAnswer answer = false;
    {
      std::lock_guard lock(mu_);
      asked_.push_back(request);
      if (++open_ > 1) overlapped_ = true;
      if (!answers_.empty()) {
        answer = answers_.front();
        answers_.pop_front();
      }
    }
    // Long enough for a second question of the same round to arrive if nothing held it back.
    std::this_thread::sleep_for(std::chrono::milliseconds(think_ms_));
    std::lock_guard lock(mu_);
    --open_;
    return answer;
  }
  bool apps() const override { return apps_; }
  bool unattended() const override { return unattended_; }

  // ---- Scripting
  void answer(core::ConfirmAnswer a) {
    std::lock_guard lock(mu_);
    answers_.push_back(std::move(a));
  }
  void think(int milliseconds) { think_ms_ = milliseconds; }
  // Runs for every partial, under the interface's lock (keep it short; do not call back in).
  void on_partial(std::function<void(const std::string&)> f) {
    std::lock_guard lock(mu_);
    on_partial_ = std::move(f);
  }

  // ---- What happened
  std::vector<std::string> partials() const {
    std::lock_guard lock(mu_);
    return partials_;
  }
  std::vector<Reply> replies() const {
    std::lock_guard lock(mu_);
    return replies_;
  }
  std::vector<core::ConfirmRequest> asked() const {
    std::lock_guard lock(mu_);
    return asked_;
  }
  bool overlapped() const {
    std::lock_guard lock(mu_);
    return overlapped_;
  }
  // Waits (really) until `n` replies came; false after `seconds`.
  bool wait_replies(std::size_t n, double seconds = 20) {
    std::unique_lock lock(mu_);
    return cv_.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return replies_.size() >= n; });
  }

 private:
  const bool can_ask_;
  const bool unattended_;
  const bool apps_;
  mutable std::mutex mu_;
  std::condition_variable cv_;
  std::vector<std::string> partials_;
  std::vector<Reply> replies_;
  std::vector<core::ConfirmRequest> asked_;
  std::deque<core::ConfirmAnswer> answers_;
  std::function<void(const std::string&)> on_partial_;
  int open_ = 0;
  bool overlapped_ = false;
  int think_ms_ = 0;
};

}  // namespace testing
