#pragma once
// A chat interface for tests of chat turns: it keeps every partial and reply, answers each
// question from a script (false when the script is used up) and notes whether two questions
// were ever open at once.
#include <algorithm>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/chat_ui.h"
#include "testing/eventually.h"
#include "testing/threads.h"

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
    // Open until every asker that came is held up: one that nothing held back is in here by
    // then, beside this question.
    const pid_t me = this_thread_id();
    eventually([&] {
      std::lock_guard lock(mu_);
      if (came_ < expected_) return false;
      return std::all_of(coming_.begin(), coming_.end(),
                         [&](pid_t asker) { return asker == me || thread_asleep(asker); });
    });
    std::lock_guard lock(mu_);
    --open_;
    coming_.erase(std::remove(coming_.begin(), coming_.end(), me), coming_.end());
    return answer;
  }
  bool apps() const override { return apps_; }
  bool unattended() const override { return unattended_; }

  // ---- Scripting
  void answer(core::ConfirmAnswer a) {
    std::lock_guard lock(mu_);
    answers_.push_back(std::move(a));
  }
  // Each question stays open until `askers` threads have come to ask (each calls coming()
  // before it asks) and every other one still to be answered is held up.
  void hold_questions_for(std::size_t askers) {
    std::lock_guard lock(mu_);
    expected_ = askers;
  }
  void coming() {
    std::lock_guard lock(mu_);
    ++came_;
    coming_.push_back(this_thread_id());
  }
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

 private:
  const bool can_ask_;
  const bool unattended_;
  const bool apps_;
  mutable std::mutex mu_;
  std::vector<std::string> partials_;
  std::vector<Reply> replies_;
  std::vector<core::ConfirmRequest> asked_;
  std::deque<core::ConfirmAnswer> answers_;
  std::function<void(const std::string&)> on_partial_;
  int open_ = 0;
  bool overlapped_ = false;
  std::size_t expected_ = 0;
  std::size_t came_ = 0;
  std::vector<pid_t> coming_;  // askers not yet answered
};

}  // namespace testing
