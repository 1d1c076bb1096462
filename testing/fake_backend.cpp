#include "testing/fake_backend.h"

namespace testing {

FakeBackend::FakeBackend()
    : windows_fake_(FakeWindows::make(recorder_)),
      field_fake_(std::make_shared<FakeFocusedField>(recorder_)),
      keys_fake_(std::make_shared<FakeKeys>(recorder_, edit_focused())),
      listeners_fake_(std::make_shared<FakeListeners>(recorder_, keys_fake_)) {
  set_application(std::make_shared<FakeApplication>(recorder_));
  set_windows(windows_fake_);
  set_field(field_fake_);
  set_gathering(std::make_shared<FakeGathering>(recorder_));
  set_chat_data(std::make_shared<FakeChatData>(recorder_));
  set_notices(std::make_shared<FakeNotices>(
      recorder_, [windows = windows_fake_](const std::string& code) { windows->set_clipboard(code); }));
  set_spelling(std::make_shared<FakeSpelling>(recorder_));
  set_keys(keys_fake_);
  set_listeners(listeners_fake_);
  set_overlays(std::make_shared<FakeOverlays>(recorder_));
}

FakeBackend::~FakeBackend() { recorder_->wait_for_calls(); }

// ---- The simulated desktop

FakeKeys::EditFocused FakeBackend::edit_focused() {
  return [field = field_fake_](const std::function<void(FakeField&)>& edit) {
    field->edit_focused(edit);
  };
}

void FakeBackend::set_clipboard(std::string text) { windows_fake_->set_clipboard(std::move(text)); }

}  // namespace testing
