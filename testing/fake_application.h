#pragma once
// An application role for tests: it offers every operation (a test can take any optional one
// away), records every call and answers from its script, or as a Mac where the program is
// trusted, alone, installed and without a key. The whole fake back end holds one; a test can
// hold its own.
#include <memory>
#include <optional>
#include <string>

#include "core/application.h"
#include "testing/fake_recorder.h"

namespace testing {

class FakeApplication : public core::Application {
 public:
  explicit FakeApplication(
      std::shared_ptr<FakeRecorder> recorder = std::make_shared<FakeRecorder>())
      : recorder_(std::move(recorder)) {}
  ~FakeApplication() override { recorder_->wait_for_calls(); }

  bool offers(core::Op op) const override { return !recorder_->lacks(op); }
  FakeRecorder& recorder() const { return *recorder_; }

  bool is_input_control_enabled() override {
    return recorder_->reply<bool>(core::Op::is_input_control_enabled, base::Json::array(),
                                  [] { return true; });
  }
  void request_permission() override {
    recorder_->reply<void>(core::Op::request_permission, base::Json::array(), [] {});
  }
  void rename_old_bundle() override {
    recorder_->call<void>(core::Op::rename_old_bundle, base::Json::array(), [] {});
  }
  void after_rename() override {
    recorder_->call<void>(core::Op::after_rename, base::Json::array(), [] {});
  }
  void offer_install() override {
    recorder_->reply<void>(core::Op::offer_install, base::Json::array(), [] {});
  }
  bool single_instance() override {
    return recorder_->call<bool>(core::Op::single_instance, base::Json::array(),
                                 [&] { return Application::single_instance(); });
  }
  std::string load_api_key() override {
    return recorder_->reply<std::string>(core::Op::load_api_key, base::Json::array(),
                                         [] { return std::string(); });
  }
  core::TextMap permissions() override {
    return recorder_->call<core::TextMap>(core::Op::permissions, base::Json::array(),
                                          [&] { return Application::permissions(); });
  }
  // The settings pane opens, unless scripted otherwise.
  std::string enable_permission(const std::string& name, const std::string& said) override {
    if (recorder_->lacks(core::Op::enable_permission))
      return Application::enable_permission(name, said);
    return recorder_->reply<std::string>(
        core::Op::enable_permission, base::Json::array({name, said}),
        [] { return std::string("opened"); }, name, said);
  }
  bool full_disk_access() override {
    return recorder_->call<bool>(core::Op::full_disk_access, base::Json::array(),
                                 [&] { return Application::full_disk_access(); });
  }
  void apple_off() override {
    recorder_->call<void>(core::Op::apple_off, base::Json::array(), [] {});
  }
  void set_status(const std::optional<std::string>& text) override {
    recorder_->reply<void>(core::Op::set_status, base::Json::array({fake_call::opt(text)}),
                           [] {}, text);
  }

 private:
  std::shared_ptr<FakeRecorder> recorder_;
};

}  // namespace testing
