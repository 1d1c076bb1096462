#pragma once
// A windows role for tests: it offers every operation (a test can take any optional one away),
// records every call and answers from its script, or as an interface that shows nothing would.
// The whole fake back end holds one; a test of the windows alone can hold its own.
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/windows.h"
#include "testing/fake_recorder.h"

namespace testing {

class FakeWindows : public core::Windows {
 public:
  explicit FakeWindows(std::shared_ptr<FakeRecorder> recorder = std::make_shared<FakeRecorder>());
  ~FakeWindows() override;

  bool offers(core::Op op) const override { return !recorder_->lacks(op); }
  FakeRecorder& recorder() const { return *recorder_; }

  // ---- The menu-bar application
  // What run_tray does with the controller before it returns (nothing by default).
  void on_tray(std::function<void(core::TextControl&)> run);
  core::TextControl* tray_control() const;  // the controller run_tray was given

  // ---- The text window's answers, as show_result received them
  struct Result {
    std::string title;
    std::vector<std::string> partials;
    std::optional<std::optional<std::string>> final;  // unset until filled
  };
  std::vector<Result> results() const;

  // The clipboard that clipboard_text reads.
  void set_clipboard(std::string text);

  void run_tray(core::TextControl& control) override;
  std::string tr(const std::string& text) override;
  void show_selection(const std::optional<std::string>& text, ActFunction act,
                      const core::Texts& commands,
                      const std::optional<std::string>& start) override;
  void selection_ready(const std::string& selected, const std::optional<std::string>& start,
                       const std::optional<std::string>& heading) override;
  core::ResultFill show_result(const std::string& title) override;
  void show_chat(const base::Json& history, core::ChatSend send,
                 std::function<void()> new_chat) override;
  void chat_partial(const std::string& text) override;
  void chat_reply(const std::string& answer, const core::Texts& used) override;
  core::ConfirmAnswer chat_confirm(const core::ConfirmRequest& request) override;
  void dictated() override;
  void tasks_changed() override;
  void meeting_started(const std::string& path, std::function<void()> stop) override;
  void meeting_heard(const std::string& path, const std::string& text, bool final) override;
  void meeting_progress(const std::string& path, int done, int total) override;
  void meeting_partial(const std::string& path, const std::string& notes) override;
  void meeting_summary(const std::string& path, const std::string& notes,
                       const std::optional<std::string>& error) override;
  void show_clipboard() override;
  std::string clipboard_text() override;
  core::TextMap snippet_triggers() override;
  std::optional<core::TextMap> ask_fields(const core::Texts& names) override;
  void remember_typing(const core::FieldRef& field, const std::string& app,
                       const std::string& text) override;
  void grab_text(std::function<void(const std::string&)> found) override;

 private:
  std::shared_ptr<FakeRecorder> recorder_;
  mutable std::mutex mu_;
  std::vector<std::shared_ptr<Result>> results_;
  std::function<void(core::TextControl&)> tray_;
  core::TextControl* tray_control_ = nullptr;
  std::string clipboard_;
};

}  // namespace testing
