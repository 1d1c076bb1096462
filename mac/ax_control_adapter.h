#pragma once
// The app-control kit's accessibility primitives on macOS: reads and sets Accessibility
// attributes and performs Accessibility actions, nothing more. It never brings an application
// to the front, posts a key or mouse event or writes the clipboard; whatever the controlled
// application does in answer is seen through `disturbance`.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "memory/app_control.h"

namespace mac {

// Seconds a busy application is given to answer each call on its windows.
inline constexpr double WINDOW_MESSAGING_TIMEOUT = 0.5;
// A label made of the texts inside a control: that many elements looked at, cut to that many
// characters; a value shown in a label is cut too.
inline constexpr std::size_t INSIDE_ELEMENTS = 30;
inline constexpr std::size_t INSIDE_CHARS = 120;
inline constexpr std::size_t VALUE_CHARS = 200;

class AXControlAdapter final : public memory::app_control::ControlAdapter {
 public:
  using Element = memory::app_control::Element;
  using Value = memory::app_control::Value;

  bool trusted() override;
  std::vector<memory::app_control::AppRecord> apps() override;
  std::optional<long long> front_pid() override;
  std::vector<Element> windows(long long pid) override;
  std::optional<Value> get(const Element& element, std::string_view attribute) override;
  std::pair<bool, Value> read(const Element& element, std::string_view attribute) override;
  std::optional<long long> pid(const Element& element) override;
  std::string label(const Element& element, std::string_view role) override;
  bool settable(const Element& element, std::string_view attribute) override;
  std::vector<std::string> actions(const Element& element) override;
  int press(const Element& element) override;
  int set(const Element& element, std::string_view attribute, const Value& value) override;
  memory::DesktopState disturbance() override;
};

}  // namespace mac
