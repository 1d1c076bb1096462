#pragma once
// A keys and typing role for tests: it offers every operation (a test can take any optional
// one away), records every call and answers from its script, or as a Mac would: the filter
// lets every event through, retyping and moving the caret change the focused field, the layout
// is kept, and a claim takes the key a listener is handling. The whole fake back end holds one;
// a test can hold its own.
#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "base/text.h"
#include "core/keys_role.h"
#include "testing/fake_field.h"
#include "testing/fake_recorder.h"

namespace testing {

class FakeKeys : public core::Keys {
 public:
  // Runs an edit on the focused field, where one has the focus, under the lock of its text.
  using EditFocused = std::function<void(const std::function<void(FakeField&)>&)>;

  // edit_focused: how typing reaches the focused field (a fake of its own changes none).
  explicit FakeKeys(std::shared_ptr<FakeRecorder> recorder = std::make_shared<FakeRecorder>(),
                    EditFocused edit_focused = nullptr)
      : recorder_(std::move(recorder)), edit_focused_(std::move(edit_focused)) {}
  ~FakeKeys() override { recorder_->wait_for_calls(); }

  bool offers(core::Op op) const override { return !recorder_->lacks(op); }
  FakeRecorder& recorder() const { return *recorder_; }

  // ---- The simulated keyboard
  std::string layout() const {
    std::lock_guard lock(mu_);
    return layout_;
  }
  // Runs a listener's handling of one key: take_undo and hold_enter claim only that key, and
  // only meanwhile. Whether they claimed it.
  bool handle(const std::function<void()>& handler) {
    {
      std::lock_guard lock(mu_);
      claiming_ = true;
      claimed_ = false;
    }
    handler();
    std::lock_guard lock(mu_);
    claiming_ = false;
    return claimed_;
  }

  // ---- The role
  std::optional<core::KeyEvent> intercept(const core::KeyEvent& event) override {
    auto key = std::static_pointer_cast<core::Key>(event.native);
    base::Json described =
        base::Json::array({event.type, key ? base::Json(key->name) : base::Json(nullptr),
                           key ? fake_call::opt(key->character) : base::Json(nullptr)});
    return recorder_->call<std::optional<core::KeyEvent>>(
        core::Op::intercept, std::move(described), [&] { return Keys::intercept(event); }, event);
  }
  void set_combo_handler(std::function<void(const std::string&)> handler,
                         std::function<core::Combos()> combos) override {
    if (recorder_->lacks(core::Op::set_combo_handler)) return;
    recorder_->keep_callback(core::Op::set_combo_handler, handler, 0);
    recorder_->keep_callback(core::Op::set_combo_handler, combos, 1);
    recorder_->reply<void>(core::Op::set_combo_handler,
                           base::Json::array({fake_call::FUNCTION, fake_call::FUNCTION}), [] {});
  }
  // A script answers with the modifiers themselves.
  std::optional<core::Modifiers> held_modifiers() override {
    if (recorder_->lacks(core::Op::held_modifiers)) return Keys::held_modifiers();
    return recorder_->reply<core::Modifiers>(core::Op::held_modifiers, base::Json::array(),
                                             [] { return core::Modifiers{}; });
  }
  void retype(int count, const std::string& text, bool whole) override {
    recorder_->reply<void>(
        core::Op::retype, base::Json::array({count, text, whole}),
        [&] {
          edit([&](FakeField& f) {
            if (whole) {
              f.text = text;
              f.caret.reset();
              return;
            }
            long len = static_cast<long>(base::text::length(f.text));
            long at = f.caret ? std::clamp(*f.caret, 0L, len) : len;
            long from = std::max(0L, at - count);
            f.text = base::text::slice(f.text, 0, from) + text + base::text::slice(f.text, at);
            if (f.caret) f.caret = from + static_cast<long>(base::text::length(text));
          });
        },
        count, text, whole);
  }
  void caret_left(int count) override {
    recorder_->reply<void>(
        core::Op::caret_left, base::Json::array({count}),
        [&] {
          edit([&](FakeField& f) {
            long at = f.caret ? *f.caret : static_cast<long>(base::text::length(f.text));
            f.caret = std::max(0L, at - count);
          });
        },
        count);
  }
  // Records "begin" and, as its scope ends, "end".
  std::unique_ptr<core::HoldScope> holding() override {
    if (recorder_->lacks(core::Op::holding)) return Keys::holding();
    recorder_->record(core::Op::holding, base::Json::array({"begin"}));
    std::lock_guard lock(mu_);
    ++holding_depth_;
    return std::make_unique<HoldingScope>(*this);
  }
  bool take_undo() override {
    return claim_as(core::Op::take_undo, [this] { return Keys::take_undo(); });
  }
  bool hold_enter() override {
    return claim_as(core::Op::hold_enter, [this] { return Keys::hold_enter(); });
  }
  void press_enter(const std::optional<std::string>& held) override {
    recorder_->reply<void>(core::Op::press_enter, base::Json::array({fake_call::opt(held)}), [] {},
                           held);
  }
  void set_layout(const core::Layout& layout) override {
    recorder_->reply<void>(
        core::Op::set_layout, base::Json::array({layout}),
        [&] {
          std::lock_guard lock(mu_);
          layout_ = layout;
        },
        layout);
  }

 private:
  struct HoldingScope : core::HoldScope {
    explicit HoldingScope(FakeKeys& keys) : keys(keys) {}
    ~HoldingScope() override {
      {
        std::lock_guard lock(keys.mu_);
        --keys.holding_depth_;
      }
      keys.recorder_->record(core::Op::holding, base::Json::array({"end"}));
    }
    FakeKeys& keys;
  };

  void edit(const std::function<void(FakeField&)>& change) {
    if (edit_focused_) edit_focused_(change);
  }
  // take_undo and hold_enter: what the role lacks claims nothing; else the script, or a claim
  // of the key now being handled.
  bool claim_as(core::Op op, const std::function<bool()>& lacking) {
    if (recorder_->lacks(op)) return lacking();
    return recorder_->reply<bool>(op, base::Json::array(), [this] {
      std::lock_guard lock(mu_);
      if (!claiming_) return false;
      claimed_ = true;
      return true;
    });
  }

  std::shared_ptr<FakeRecorder> recorder_;
  EditFocused edit_focused_;
  mutable std::mutex mu_;
  std::string layout_ = "en";
  int holding_depth_ = 0;
  bool claiming_ = false;  // a key is being handled
  bool claimed_ = false;
};

}  // namespace testing
