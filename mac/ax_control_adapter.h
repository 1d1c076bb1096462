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
#include "platform/desktop/accessibility.h"
#include "platform/desktop/workspace.h"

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

// The words of a control as its numbered line shows them: its title, description, placeholder
// and help; for a bare link, cell or button the texts inside it; for a control that holds a
// value (never a password box) "value: " and the value. Each once, joined by " · ".
std::string _control_words(const platform::ax::Element& element, std::string_view role);

// The running application called `name` (whole, else a part of its name, ignoring case, among
// those in the Dock), or the front one for an empty name; none when there is none or it is this
// program, whose own windows are never walked from a background thread.
std::optional<platform::RunningApplication> _running(std::string_view name);

// The menu item at a path such as "View > Developer > Allow JavaScript from Apple Events" (also
// "→"), each step matching a title whole or else its beginning, ignoring case; none when a
// step matches nothing.
std::optional<platform::ax::Element> _menu_item(const platform::ax::Element& app, std::string_view path);

}  // namespace mac
