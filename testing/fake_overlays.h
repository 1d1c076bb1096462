#pragma once
// An overlays role for tests: it offers every operation (a test can take any optional one
// away), records every call with the callback it was handed and answers from its script, or as
// a screen where nothing shows. The whole fake back end holds one; a test can hold its own.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/overlays.h"
#include "testing/fake_field.h"
#include "testing/fake_recorder.h"

namespace testing {

class FakeOverlays : public core::Overlays {
 public:
  explicit FakeOverlays(std::shared_ptr<FakeRecorder> recorder = std::make_shared<FakeRecorder>())
      : recorder_(std::move(recorder)) {}
  ~FakeOverlays() override { recorder_->wait_for_calls(); }

  bool offers(core::Op op) const override { return !recorder_->lacks(op); }
  FakeRecorder& recorder() const { return *recorder_; }

  void show_fixes(const core::FieldRef& field, const std::string& word, const core::Texts& fixes,
                  std::optional<long> start,
                  std::function<void(const std::string&)> pick) override {
    if (recorder_->lacks(core::Op::show_fixes)) return;
    recorder_->keep_callback(core::Op::show_fixes, pick);
    recorder_->call<void>(core::Op::show_fixes,
                          base::Json::array({field_name(field), word, base::Json(fixes),
                                             fake_call::opt(start), fake_call::FUNCTION}),
                          [] {});
  }
  void hide_fixes() override {
    recorder_->call<void>(core::Op::hide_fixes, base::Json::array(), [] {});
  }
  bool fixes_shown() override {
    return recorder_->call<bool>(core::Op::fixes_shown, base::Json::array(),
                                 [&] { return Overlays::fixes_shown(); });
  }
  bool fixes_contains(double x, double y) override {
    return recorder_->call<bool>(
        core::Op::fixes_contains, base::Json::array({x, y}),
        [&] { return Overlays::fixes_contains(x, y); }, x, y);
  }

  void show_suggestion(const core::FieldRef& field, const core::Texts& choices,
                       std::function<void(const std::string&)> accept,
                       const std::optional<core::Texts>& labels, bool empty) override {
    if (recorder_->lacks(core::Op::show_suggestion)) return;
    recorder_->keep_callback(core::Op::show_suggestion, accept);
    recorder_->call<void>(core::Op::show_suggestion,
                          base::Json::array({field_name(field), base::Json(choices),
                                             fake_call::FUNCTION, fake_call::opt(labels), empty}),
                          [] {});
  }
  void hide_suggestion() override {
    recorder_->call<void>(core::Op::hide_suggestion, base::Json::array(), [] {});
  }
  bool suggestion_shown() override {
    return recorder_->call<bool>(core::Op::suggestion_shown, base::Json::array(),
                                 [&] { return Overlays::suggestion_shown(); });
  }
  void show_busy(const core::FieldRef& field) override {
    recorder_->call<void>(core::Op::show_busy, base::Json::array({field_name(field)}), [] {},
                          field);
  }

  void selection_toolbar(double x, double y, const core::Combos& actions,
                         std::function<void(const std::string&)> run) override {
    if (recorder_->lacks(core::Op::selection_toolbar)) return;
    recorder_->keep_callback(core::Op::selection_toolbar, run);
    recorder_->call<void>(
        core::Op::selection_toolbar,
        base::Json::array({x, y, fake_call::pairs(actions), fake_call::FUNCTION}), [] {});
  }
  bool toolbar_contains(double x, double y) override {
    return recorder_->call<bool>(
        core::Op::toolbar_contains, base::Json::array({x, y}),
        [&] { return Overlays::toolbar_contains(x, y); }, x, y);
  }
  void hide_toolbar() override {
    recorder_->call<void>(core::Op::hide_toolbar, base::Json::array(), [] {});
  }

  void show_shortcuts() override {
    recorder_->call<void>(core::Op::show_shortcuts, base::Json::array(), [] {});
  }
  void hide_shortcuts() override {
    recorder_->call<void>(core::Op::hide_shortcuts, base::Json::array(), [] {});
  }

 private:
  std::shared_ptr<FakeRecorder> recorder_;
};

}  // namespace testing
