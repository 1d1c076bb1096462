#pragma once
// A back end for tests of the core and its neighbours. It offers every operation (a test can
// take any optional one away), records every call with its arguments, and answers from a small
// simulated desktop: one focused text field, the front application, a layout, a clipboard and
// the listeners' handlers, into which a test injects key and mouse events. Any operation's
// answer can be scripted per test, as a fixed value or as a function of the call's arguments.
// Call operations through a core::Backend& (as the core does) to get the default arguments.
#include <any>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/json.h"
#include "core/backend.h"
#include "testing/fake_application.h"
#include "testing/fake_chat_data.h"
#include "testing/fake_field.h"
#include "testing/fake_gathering.h"
#include "testing/fake_keys.h"
#include "testing/fake_listeners.h"
#include "testing/fake_notices.h"
#include "testing/fake_overlays.h"
#include "testing/fake_recorder.h"
#include "testing/fake_spelling.h"
#include "testing/fake_windows.h"

namespace testing {

class FakeBackend : public core::Backend {
 public:
  using Call = FakeRecorder::Call;

  FakeBackend();
  // Waits for calls still running on other threads (a fallback timer's, a daemon's): a test
  // may end, and drop its fake, while such a call is halfway through it.
  ~FakeBackend() override;

  // ---- What is offered
  void lack(core::Op op) { recorder_->lack(op); }  // required ones cannot go
  void restore(core::Op op) { recorder_->restore(op); }

  // ---- What was called, in every role
  std::vector<Call> calls() const { return recorder_->calls(); }
  std::vector<base::Json> calls_of(std::string_view op) const { return recorder_->calls_of(op); }
  int count(std::string_view op) const { return recorder_->count(op); }
  std::vector<std::string> ops_called() const { return recorder_->ops_called(); }
  void forget_calls() { recorder_->forget_calls(); }

  // ---- Scripting
  // A fixed answer for an operation that returns a value, of exactly its result type (for
  // example core::TextMap for permissions, std::optional<long> for caret).
  template <class R>
  void answer(core::Op op, R value) {
    recorder_->answer(op, std::move(value));
  }
  // A function of the call's arguments, each taken by const reference, for example
  // script<bool(const core::FieldRef&, const std::string&)>(Op::caret_at_end, ...) or
  // script<core::Texts(const std::string&, const std::string&)>(Op::guesses, ...). It runs on
  // the calling thread, outside the fake's lock.
  template <class Sig>
  void script(core::Op op, std::function<Sig> f) {
    recorder_->script(op, std::move(f));
  }
  // The last callback handed to an operation (pick, accept, act, run, found, send...).
  template <class Sig>
  std::function<Sig> callback(core::Op op, int index = 0) const {
    return recorder_->callback<Sig>(op, index);
  }

  // The roles this back end holds, recording into the same calls.
  FakeWindows& fake_windows() const { return *windows_fake_; }
  FakeFocusedField& fake_field() const { return *field_fake_; }
  FakeKeys& fake_keys() const { return *keys_fake_; }
  FakeListeners& fake_listeners() const { return *listeners_fake_; }
  // Gives this back end a keys role of a test's own kind in place of its own, made as its own
  // is, on the shared record and typing into the focused field: K(recorder, edit, args...).
  template <class K, class... A>
  std::shared_ptr<K> replace_keys(A&&... args) {
    auto keys = std::make_shared<K>(recorder_, edit_focused(), std::forward<A>(args)...);
    keys_fake_ = keys;
    set_keys(keys);
    listeners_fake_->filter_with(keys);
    return keys;
  }

  // ---- The simulated desktop
  // The focused field and the front application, held by this back end's own field role.
  std::shared_ptr<FakeField> focus(FakeField field) { return field_fake_->focus(std::move(field)); }
  void unfocus() { field_fake_->unfocus(); }
  std::shared_ptr<FakeField> focused() const { return field_fake_->focused(); }  // or null
  core::FieldRef ref(const std::shared_ptr<FakeField>& f) const { return core::FieldRef::of(f); }
  void set_front_app(std::string name) { field_fake_->set_front_app(std::move(name)); }
  std::string layout() const { return keys_fake_->layout(); }
  void set_clipboard(std::string text);

  // ---- The listeners, as this back end's listeners role delivers events
  bool keys_listened() const { return listeners_fake_->keys_listened(); }
  bool mouse_listened() const { return listeners_fake_->mouse_listened(); }
  std::optional<core::KeyEvent> press(const core::Key& key, bool injected = false) {
    return listeners_fake_->press(key, injected);
  }
  std::optional<core::KeyEvent> release(const core::Key& key, bool injected = false) {
    return listeners_fake_->release(key, injected);
  }
  void click(double x, double y, core::MouseButton button, bool pressed) {
    listeners_fake_->click(x, y, button, pressed);
  }

  // ---- The menu-bar application
  // What run_tray does with the controller before it returns (nothing by default).
  void on_tray(std::function<void(core::TextControl&)> run) { windows_fake_->on_tray(std::move(run)); }
  core::TextControl* tray_control() const { return windows_fake_->tray_control(); }

  // ---- The text window's answers, as show_result received them
  using Result = FakeWindows::Result;
  std::vector<Result> results() const { return windows_fake_->results(); }

 private:
  FakeKeys::EditFocused edit_focused();
  std::shared_ptr<FakeRecorder> recorder_ = std::make_shared<FakeRecorder>();
  std::shared_ptr<FakeWindows> windows_fake_;
  std::shared_ptr<FakeFocusedField> field_fake_;
  std::shared_ptr<FakeKeys> keys_fake_;
  std::shared_ptr<FakeListeners> listeners_fake_;
};

}  // namespace testing
