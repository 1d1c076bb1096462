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
  // Made this way only: the operations' recording lives in the source alone, so a new window
  // operation's fake is written in one file.
  static std::shared_ptr<FakeWindows> make(
      std::shared_ptr<FakeRecorder> recorder = std::make_shared<FakeRecorder>());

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

 protected:
  explicit FakeWindows(std::shared_ptr<FakeRecorder> recorder);

  std::shared_ptr<FakeRecorder> recorder_;
  mutable std::mutex mu_;
  std::vector<std::shared_ptr<Result>> results_;
  std::function<void(core::TextControl&)> tray_;
  core::TextControl* tray_control_ = nullptr;
  std::string clipboard_;
};

}  // namespace testing
