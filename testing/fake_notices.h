#pragma once
// A notices and speech role for tests: it offers every operation (a test can take any optional
// one away), records every call and answers from its script, or as a Mac with nothing to tell.
// The whole fake back end holds one; a test can hold its own.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/notices.h"
#include "testing/fake_recorder.h"

namespace testing {

class FakeNotices : public core::Notices {
 public:
  // copied: where a copied sign-in code goes (the fake back end's clipboard).
  explicit FakeNotices(std::shared_ptr<FakeRecorder> recorder = std::make_shared<FakeRecorder>(),
                       std::function<void(const std::string&)> copied = nullptr)
      : recorder_(std::move(recorder)), copied_(std::move(copied)) {}
  ~FakeNotices() override { recorder_->wait_for_calls(); }

  bool offers(core::Op op) const override { return !recorder_->lacks(op); }
  FakeRecorder& recorder() const { return *recorder_; }

  void notify(const std::string& title, const std::string& text, const base::Json& chat,
              const std::string& meeting_url) override {
    recorder_->call<void>(
        core::Op::notify, base::Json::array({title, text, chat, meeting_url}), [] {}, title, text,
        chat, meeting_url);
  }
  void offer(const std::string& title, const std::string& text, const std::string& button,
             std::function<void()> act, const std::string& meeting_url) override {
    if (recorder_->lacks(core::Op::offer)) return;
    recorder_->keep_callback(core::Op::offer, act);
    recorder_->call<void>(core::Op::offer,
                          base::Json::array({title, text, button, fake_call::FUNCTION, meeting_url}),
                          [] {});
  }
  std::vector<core::MessageRow> notifications() override {
    return recorder_->call<std::vector<core::MessageRow>>(
        core::Op::notifications, base::Json::array(), [&] { return Notices::notifications(); });
  }
  void copy_code(const std::string& code) override {
    recorder_->call<void>(
        core::Op::copy_code, base::Json::array({code}),
        [&] {
          if (!recorder_->lacks(core::Op::copy_code) && copied_) copied_(code);
        },
        code);
  }
  core::Texts live_activities() override {
    return recorder_->call<core::Texts>(core::Op::live_activities, base::Json::array(),
                                        [&] { return Notices::live_activities(); });
  }
  void dictation_failed(std::optional<int> status) override {
    recorder_->call<void>(core::Op::dictation_failed, base::Json::array({fake_call::opt(status)}),
                          [] {}, status);
  }
  // A reading of its own, or the one the runs are added to.
  core::ReadingHandle speak(const core::Combos& runs, const core::ReadingHandle& after) override {
    if (recorder_->lacks(core::Op::speak)) return Notices::speak(runs, after);
    return recorder_->reply<core::ReadingHandle>(
        core::Op::speak, base::Json::array({fake_call::pairs(runs), static_cast<bool>(after)}),
        [&] { return after ? after : core::ReadingHandle::of(std::make_shared<int>(0)); }, runs,
        after);
  }
  bool speaking() override {
    return recorder_->call<bool>(core::Op::speaking, base::Json::array(),
                                 [&] { return Notices::speaking(); });
  }
  void stop_speaking() override {
    recorder_->call<void>(core::Op::stop_speaking, base::Json::array(), [] {});
  }
  void chime(bool start) override {
    recorder_->call<void>(core::Op::chime, base::Json::array({start}), [] {}, start);
  }

 private:
  std::shared_ptr<FakeRecorder> recorder_;
  std::function<void(const std::string&)> copied_;
};

}  // namespace testing
