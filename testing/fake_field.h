#pragma once
// The fake back end's simulated text field, as the fakes of its roles hand it around, and the
// focused field role that holds it: one focused field and the front application. The role
// offers every operation (a test can take any optional one away), records every call and
// answers from its script, or from the simulated field. The whole fake back end holds one; a
// test can hold its own.
#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "base/json.h"
#include "base/text.h"
#include "core/backend_types.h"
#include "core/focused_field.h"
#include "testing/fake_recorder.h"

namespace testing {

// The simulated focused text field. Positions count code points, as the core does.
struct FakeField {
  std::string name{};               // how calls on this field are recorded
  std::string text{};
  std::optional<long> caret{};      // none: at the end
  std::optional<std::string> selection{};
  std::string label{};
  bool shows_placeholder = false;   // only a placeholder shows: the field reads as ""
  bool gone = false;                // the element no longer exists
  bool editable = true;
  bool own = false;
  bool is_private = false;
  bool search = false;
  bool name_selection = false;
  bool message_box = false;
};

// How calls on a field are recorded: by the fake field's name, null for any other handle.
inline base::Json field_name(const core::FieldRef& field) {
  auto f = field.as<FakeField>();
  return f ? base::Json(f->name) : base::Json(nullptr);
}

class FakeFocusedField : public core::FocusedField {
 public:
  explicit FakeFocusedField(
      std::shared_ptr<FakeRecorder> recorder = std::make_shared<FakeRecorder>())
      : recorder_(std::move(recorder)) {}
  ~FakeFocusedField() override { recorder_->wait_for_calls(); }

  bool offers(core::Op op) const override { return !recorder_->lacks(op); }
  FakeRecorder& recorder() const { return *recorder_; }

  // ---- The simulated desktop
  std::shared_ptr<FakeField> focus(FakeField field) {  // becomes the focused field
    auto f = std::make_shared<FakeField>(std::move(field));
    std::lock_guard lock(mu_);
    focused_ = f;
    return f;
  }
  void unfocus() {  // nothing has the focus
    std::lock_guard lock(mu_);
    focused_.reset();
  }
  std::shared_ptr<FakeField> focused() const {  // or null
    std::lock_guard lock(mu_);
    return focused_;
  }
  void set_front_app(std::string name) {
    std::lock_guard lock(mu_);
    front_ = std::move(name);
  }
  // Changes the focused field, where one has the focus, as typing into it does.
  void edit_focused(const std::function<void(FakeField&)>& edit) {
    std::lock_guard lock(mu_);
    if (focused_) edit(*focused_);
  }

  // ---- The role
  std::pair<core::FieldRef, std::optional<std::string>> focused_text() override {
    using R = std::pair<core::FieldRef, std::optional<std::string>>;
    return recorder_->call<R>(core::Op::focused_text, base::Json::array(), [this]() -> R {
      std::lock_guard lock(mu_);
      if (!focused_ || focused_->gone) return {core::FieldRef{}, std::nullopt};
      return {core::FieldRef::of(focused_),
              focused_->shows_placeholder ? std::string() : focused_->text};
    });
  }
  std::string focused_label() override {
    return recorder_->call<std::string>(core::Op::focused_label, base::Json::array(), [this] {
      std::lock_guard lock(mu_);
      return focused_ ? focused_->label : std::string();
    });
  }
  std::string front_app() override {
    return recorder_->call<std::string>(core::Op::front_app, base::Json::array(), [this] {
      std::lock_guard lock(mu_);
      return front_;
    });
  }
  bool caret_at_end(const core::FieldRef& field, const std::string& text) override {
    return recorder_->call<bool>(
        core::Op::caret_at_end, base::Json::array({field_name(field), text}),
        [&] {
          return read(field, false, [&](const FakeField& f) {
            return !f.caret || *f.caret == static_cast<long>(base::text::length(text));
          });
        },
        field, text);
  }
  std::optional<long> caret(const core::FieldRef& field) override {
    return recorder_->simulated_call<std::optional<long>>(
        core::Op::caret, base::Json::array({field_name(field)}),
        [&] { return FocusedField::caret(field); },
        [&] {
          return read(field, std::optional<long>(), [](const FakeField& f) {
            return f.caret ? f.caret : std::optional<long>(base::text::length(f.text));
          });
        },
        field);
  }
  std::optional<std::string> field_value(const core::FieldRef& field) override {
    return recorder_->call<std::optional<std::string>>(
        core::Op::field_value, base::Json::array({field_name(field)}),
        [&] {
          return read(field, std::optional<std::string>(), [](const FakeField& f) {
            return f.gone ? std::nullopt : std::optional<std::string>(f.text);
          });
        },
        field);
  }
  std::optional<std::string> field_selection(const core::FieldRef& field) override {
    return recorder_->simulated_call<std::optional<std::string>>(
        core::Op::field_selection, base::Json::array({field_name(field)}),
        [&] { return FocusedField::field_selection(field); },
        [&] {
          return read(field, std::optional<std::string>(),
                      [](const FakeField& f) { return f.selection; });
        },
        field);
  }
  bool focused_editable(const core::FieldRef& field) override {
    return flag(core::Op::focused_editable, field, &FakeField::editable,
                [&] { return FocusedField::focused_editable(field); });
  }
  bool own_field(const core::FieldRef& field) override {
    return flag(core::Op::own_field, field, &FakeField::own,
                [&] { return FocusedField::own_field(field); });
  }
  bool private_field(const core::FieldRef& field) override {
    return flag(core::Op::private_field, field, &FakeField::is_private,
                [&] { return FocusedField::private_field(field); });
  }
  bool search_field(const core::FieldRef& field) override {
    return flag(core::Op::search_field, field, &FakeField::search,
                [&] { return FocusedField::search_field(field); });
  }
  bool name_selection_field(const core::FieldRef& field) override {
    return flag(core::Op::name_selection_field, field, &FakeField::name_selection,
                [&] { return FocusedField::name_selection_field(field); });
  }
  bool message_box(const core::FieldRef& field) override {
    return flag(core::Op::message_box, field, &FakeField::message_box,
                [&] { return FocusedField::message_box(field); });
  }
  // As a Mac with nothing more to say of the front application than its name.
  core::MessageContext message_context(const core::FieldRef& field) override {
    return recorder_->simulated_call<core::MessageContext>(
        core::Op::message_context, base::Json::array({field_name(field)}),
        [&] { return FocusedField::message_context(field); },
        [this] {
          std::lock_guard lock(mu_);
          return core::MessageContext{front_, "", base::Json::object()};
        },
        field);
  }
  std::optional<std::string> field_chat(const core::FieldRef& field, int limit) override {
    return recorder_->call<std::optional<std::string>>(
        core::Op::field_chat, base::Json::array({field_name(field), limit}),
        [&] { return FocusedField::field_chat(field, limit); }, field, limit);
  }
  std::string screen_chat(int limit) override {
    return recorder_->call<std::string>(core::Op::screen_chat, base::Json::array({limit}),
                                        [&] { return FocusedField::screen_chat(limit); }, limit);
  }
  void set_text(const core::FieldRef& field, const std::string& old_text,
                const std::string& new_text) override {
    recorder_->call<void>(
        core::Op::set_text, base::Json::array({field_name(field), old_text, new_text}),
        [&] {
          auto f = field.as<FakeField>();
          if (!f) return;
          std::lock_guard lock(mu_);
          if (f->caret) {
            long delta = static_cast<long>(base::text::length(new_text)) -
                         static_cast<long>(base::text::length(old_text));
            f->caret = std::max(0L, *f->caret + delta);
          }
          f->text = new_text;
          f->shows_placeholder = false;
        },
        field, old_text, new_text);
  }
  // The focused field's selection, else (whole) its text where it is editable.
  std::optional<std::string> selected_text(bool whole, bool copy) override {
    return recorder_->call<std::optional<std::string>>(
        core::Op::selected_text, base::Json::array({whole, copy}),
        [&]() -> std::optional<std::string> {
          std::lock_guard lock(mu_);
          const FakeField* f = focused_.get();
          if (!f) return std::nullopt;
          if (f->selection && !base::text::strip(*f->selection).empty()) return f->selection;
          if (whole && f->editable && !base::text::strip(f->text).empty()) return f->text;
          return std::nullopt;
        },
        whole, copy);
  }
  std::string window_text() override {
    return recorder_->call<std::string>(core::Op::window_text, base::Json::array(),
                                        [&] { return FocusedField::window_text(); });
  }
  core::Texts completions(const std::string& text) override {
    return recorder_->call<core::Texts>(core::Op::completions, base::Json::array({text}),
                                        [&] { return FocusedField::completions(text); }, text);
  }

 private:
  // What the simulated field behind a handle says, under the desktop's lock; otherwise for a
  // handle of no simulated field.
  template <class R, class F>
  R read(const core::FieldRef& field, R otherwise, F of) const {
    auto f = field.as<FakeField>();
    if (!f) return otherwise;
    std::lock_guard lock(mu_);
    return of(*f);
  }
  // One flag of the simulated field; a handle of no simulated field has none.
  bool flag(core::Op op, const core::FieldRef& field, bool FakeField::*member,
            const std::function<bool()>& fallback) {
    return recorder_->simulated_call<bool>(
        op, base::Json::array({field_name(field)}), fallback,
        [&] { return read(field, false, [member](const FakeField& f) { return f.*member; }); },
        field);
  }

  std::shared_ptr<FakeRecorder> recorder_;
  mutable std::mutex mu_;
  std::shared_ptr<FakeField> focused_;
  std::string front_ = "TextEdit";
};

}  // namespace testing
