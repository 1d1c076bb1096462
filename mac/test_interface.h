#pragma once
// An interface for the back end's tests: each answer a test sets stands in for the program's
// interface, and the others are those of an interface that shows nothing of its own. Handed to
// the back end for as long as it lives.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "mac/backend.h"
#include "mac/interface.h"

namespace mac::testing {

struct TestInterface : Interface {
  std::function<bool()> is_rtl;
  std::function<std::string(const std::string&)> translated;
  std::function<void(const std::shared_ptr<platform::View>&)> mirrored;
  std::function<std::optional<std::string>()> copied;
  std::function<bool(const platform::Window&)> clipboard_panel;
  std::function<std::optional<int>()> chat_number;

  bool rtl() override { return is_rtl ? is_rtl() : Interface::rtl(); }
  std::string tr(const std::string& text) override {
    return translated ? translated(text) : Interface::tr(text);
  }
  void mirror(const std::shared_ptr<platform::View>& view) override {
    if (mirrored) mirrored(view);
  }
  std::optional<std::string> copy_selection() override {
    return copied ? copied() : Interface::copy_selection();
  }
  bool is_clipboard_panel(const platform::Window& window) override {
    return clipboard_panel ? clipboard_panel(window) : Interface::is_clipboard_panel(window);
  }
  std::optional<int> chat_window_number() override {
    return chat_number ? chat_number() : Interface::chat_window_number();
  }
};

// The back end holds the interface until the scope ends, and then none.
class HandedInterface {
 public:
  explicit HandedInterface(std::shared_ptr<TestInterface> interface = std::make_shared<TestInterface>())
      : interface_(std::move(interface)) {
    load_backend()->set_interface(interface_);
  }
  ~HandedInterface() { load_backend()->set_interface(nullptr); }
  HandedInterface(const HandedInterface&) = delete;
  HandedInterface& operator=(const HandedInterface&) = delete;
  TestInterface& operator*() const { return *interface_; }
  TestInterface* operator->() const { return interface_.get(); }

 private:
  std::shared_ptr<TestInterface> interface_;
};

}  // namespace mac::testing
