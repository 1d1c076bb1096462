#pragma once
// The chat interfaces of a scheduled run, with nobody in front of it: a plain task's, which
// shows nothing while it runs, allows only ordinary use of an application the user let it use
// and posts its answer as a notification; a watch's, which keeps what it saw and tells only
// when its condition holds; and a goal's, which keeps the goal's notes and question between
// runs and removes the goal once it is reached.
#include <functional>
#include <optional>
#include <string>

#include "core/chat_ui.h"
#include "memory/tasks.h"

namespace agent {

// A marker line of a goal's reply, and of a watch's.
inline constexpr std::string_view _GOAL_LINE = R"((?m)^\s*(NOTES|ASK|DONE)\b:?[ \t]*)";
inline constexpr std::string_view _WATCH_LINE = R"((?m)^\s*(NOW|TRUE|TELL)\b:?[ \t]*)";

// A goal run's reply taken apart: the update above the markers, the notes and the question
// (none where the reply gave no such marker) and whether DONE came.
struct GoalAnswer {
  std::string update;
  std::optional<std::string> notes;
  std::optional<std::string> ask;
  bool done = false;
  bool operator==(const GoalAnswer&) const = default;
};
GoalAnswer goal_answer(const std::string& text);

// The answer as a notification shows it: cards as text, pictures out, trimmed.
std::string notified_text(const std::string& answer);

class _Unattended : public core::ChatUi {
 public:
  explicit _Unattended(std::string title, bool apps = false, std::optional<std::string> chat = std::nullopt)
      : title_(std::move(title)), apps_(apps), chat_(std::move(chat)) {}

  void chat_partial(const std::string&) override {}
  // Only an application's ordinary use ("always" offered) of a task allowed to use apps; the
  // answer allows this one use and is never kept as "always".
  core::ConfirmAnswer chat_confirm(const core::ConfirmRequest& asked) override;
  void chat_reply(const std::optional<std::string>& answer, const core::Texts& used) override;
  bool can_confirm() const override { return true; }
  bool apps() const override { return apps_; }
  bool unattended() const override { return true; }

 protected:
  // Posts the text, when there is any and notifications can be posted; a click opens the chat.
  void tell(const std::string& answer) const;

 private:
  std::string title_;
  bool apps_;
  std::optional<std::string> chat_;
};

class _WatchRun : public _Unattended {
 public:
  _WatchRun(std::string title, memory::tasks::ScheduledTask task, std::optional<std::string> chat,
            std::function<void()> save)
      : _Unattended(std::move(title), false, std::move(chat)), task_(std::move(task)), save_(std::move(save)) {}
  // A quiet run leaves nothing in the user's chat list: `save` keeps the chat only when the
  // watch tells.
  void chat_reply(const std::optional<std::string>& answer, const core::Texts& used) override;

 private:
  memory::tasks::ScheduledTask task_;
  std::function<void()> save_;
};

class _GoalRun : public _Unattended {
 public:
  _GoalRun(std::string title, memory::tasks::ScheduledTask task, std::optional<std::string> chat)
      : _Unattended(std::move(title), false, std::move(chat)), task_(std::move(task)) {}
  void chat_reply(const std::optional<std::string>& answer, const core::Texts& used) override;

 private:
  memory::tasks::ScheduledTask task_;
};

}  // namespace agent
