#pragma once
// App control: the chat agent reads and operates another application's window without
// disturbing the user. A Controller binds one chat (or task run) to one exact process and one
// exact window, lists the window's controls as numbered lines, and types into, selects or
// presses one numbered control, reading the effect back into a receipt. Everything goes
// through ControlAdapter, whose only ways of changing anything are setting an attribute and
// performing the press action: nothing here activates an application, posts input or touches
// the pasteboard.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "base/json.h"
#include "core/backend_types.h"
#include "memory/desktop_state.h"
#include "memory/receipt.h"

// The platform's accessibility elements, named but not included: only the code that reads them
// (the controller's source, the adapters) includes the platform.
namespace platform::ax {
class Element;
class Value;
}  // namespace platform::ax

namespace memory::app_control {

// Elements are the platform's accessibility elements: opaque, equal when they denote the same
// interface object.
using Element = platform::ax::Element;
using Value = platform::ax::Value;

// The readable fields of an expectation and the attribute each reads.
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 5> FIELDS{{
    {"value", "AXValue"},
    {"selected", "AXSelected"},
    {"enabled", "AXEnabled"},
    {"expanded", "AXExpanded"},
    {"title", "AXTitle"},
}};
// The roles listed as controls.
inline constexpr std::array<std::string_view, 14> ROLES{
    "AXTab",       "AXCell",         "AXLink",         "AXButton",      "AXSlider",
    "AXCheckBox",  "AXComboBox",     "AXTextArea",     "AXTextField",   "AXMenuButton",
    "AXStaticText", "AXPopUpButton", "AXRadioButton", "AXDisclosureTriangle"};
// The roles that take typed text.
inline constexpr std::array<std::string_view, 3> TYPED{"AXComboBox", "AXTextArea", "AXTextField"};

inline constexpr std::size_t WINDOWS_KEPT = 64;
inline constexpr std::size_t WALK_ELEMENTS = 8000;
inline constexpr std::size_t WALK_CONTROLS = 300;
inline constexpr double WALK_SECONDS = 3;
inline constexpr int PARENT_CLIMB = 50;
inline constexpr std::size_t TEXT_MOST = 12000;  // characters of one typed text
inline constexpr double READBACK_SECONDS = 1;
inline constexpr double READBACK_STEP = 0.05;
inline constexpr std::size_t POOL_SIZE = 64;

inline constexpr std::string_view HINT =
    "Use fresh numbers after every action. Keys/menu/shared input are blocked; use direct app "
    "tools or CDP instead.";

// A running application as the adapter lists it and results show it as `target`.
struct AppRecord {
  long long pid = 0;
  std::string name;    // display name
  std::string bundle;  // bundle identifier, or ""
  std::string path;    // the bundle's path, or ""
  double started = 0;  // launch time, epoch seconds
  bool operator==(const AppRecord&) const = default;
  base::Json to_json() const;
};

// (pid, started, bundle, path): a process that quit and started again never has the identity
// of the earlier one, even under the same pid.
using Identity = std::tuple<long long, double, std::string, std::string>;
Identity identity(const AppRecord& app);

// The name without U+200E, U+200F, U+200B and U+FEFF, trimmed and case-folded.
std::string normalized(std::string_view name);

// A refusal of app control; its message is what the model is shown.
class ControlError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The accessibility primitives the controller requires. No operation may activate an
// application, post synthetic input or write the clipboard.
class ControlAdapter {
 public:
  virtual ~ControlAdapter() = default;
  // Whether this process holds the Accessibility permission.
  virtual bool trusted() = 0;
  // The running regular applications, never this one, only those whose launch time is known.
  virtual std::vector<AppRecord> apps() = 0;
  virtual std::optional<long long> front_pid() = 0;
  // The application's windows, the focused and main one included when listed apart.
  virtual std::vector<Element> windows(long long pid) = 0;
  // The attribute's value; none when missing or unreadable.
  virtual std::optional<Value> get(const Element& element, std::string_view attribute) = 0;
  // (whether the read succeeded, the value): "no value" and "failed" differ here.
  virtual std::pair<bool, Value> read(const Element& element, std::string_view attribute) = 0;
  virtual std::optional<long long> pid(const Element& element) = 0;
  // The words the control shows; never a secure field's value; the same again while unchanged.
  virtual std::string label(const Element& element, std::string_view role) = 0;
  virtual bool settable(const Element& element, std::string_view attribute) = 0;
  virtual std::vector<std::string> actions(const Element& element) = 0;
  // The accessibility error code of performing AXPress / of setting the attribute; 0: success.
  virtual int press(const Element& element) = 0;
  virtual int set(const Element& element, std::string_view attribute, const Value& value) = 0;
  // The shared desktop's state; throws when it cannot be observed.
  virtual DesktopState disturbance() = 0;
};

// A numbered control: its element and its signature at snapshot time.
struct ControlRef;

// One chat's binding to one application window. Every public operation holds `lock` for its
// whole run; the pool gives all its controllers one lock, so one operation runs at a time.
class Controller : public core::AppControl {
 public:
  explicit Controller(std::shared_ptr<ControlAdapter> adapter,
                      std::shared_ptr<std::recursive_mutex> lock = nullptr);
  ~Controller() override;

  // The target application and its windows; ControlError only for a missing permission.
  base::Json inspect(std::string_view query = "");
  // Inspects, selects the window and numbers its controls. ControlError for a missing
  // permission, an unknown window handle, or a target or window no longer valid.
  base::Json snapshot(std::string_view query = "", std::string_view window = "",
                      std::string_view find = "");
  // The recorded label of a current control; ControlError otherwise.
  std::string label(long long number);
  // "type", "click" or "select" on a numbered control; never throws: every refusal and
  // failure is a receipt. `expect` is an object, its JSON text, or null / "" for none.
  Receipt act(std::string_view action, long long number, std::string_view text = "",
              std::string_view app = "", const base::Json& expect = nullptr);

  // A copy of the bound application, or none.
  std::optional<AppRecord> target() const;
  // The handle of the selected window, or none.
  std::optional<std::string> window() const;

 private:
  struct Expectation {
    long long number = 0;
    std::string field;
    base::Json equals;
    base::Json to_json() const;
  };

  std::vector<AppRecord> selected_apps(std::string_view query);
  base::Json inspect_locked(std::string_view query);
  base::Json observed_record() const;
  std::optional<Element> selected_element() const;
  Element validate();
  bool belongs(const Element& element, const Element& window);
  ControlRef current(long long number);
  std::optional<Expectation> condition(const base::Json& expect);
  Receipt receipt(std::string_view status, std::string_view reason) const;
  Receipt dispatched(std::string_view action, const ControlRef& control, std::string_view text,
                     const std::optional<Expectation>& expectation,
                     const std::optional<ControlRef>& verifier);

  std::shared_ptr<ControlAdapter> adapter_;
  std::shared_ptr<std::recursive_mutex> lock_;
  std::optional<AppRecord> target_;
  std::optional<std::string> window_;
  // The target's windows by handle and the numbered controls, as last seen.
  struct Seen;
  std::unique_ptr<Seen> seen_;
};

// The application's controllers by task key: at most 64, the earliest made dropped first,
// all sharing one reentrant execution lock.
class Pool {
 public:
  explicit Pool(std::shared_ptr<ControlAdapter> adapter);
  std::shared_ptr<Controller> session(const std::string& key);

 private:
  std::shared_ptr<ControlAdapter> adapter_;
  std::mutex lock_;
  std::vector<std::pair<std::string, std::shared_ptr<Controller>>> controllers_;  // creation order
  std::shared_ptr<std::recursive_mutex> execution_lock_;
};

}  // namespace memory::app_control
