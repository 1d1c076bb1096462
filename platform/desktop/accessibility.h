#pragma once
// Accessibility (ApplicationServices' AXUIElement interface): the elements of other
// applications, their attributes, parameterised attributes and actions, the element at a
// screen point, messaging time-outs and the trusted state of this process.
//
// Ranges and lengths count UTF-16 units, as the platform does. Positions and sizes are global
// screen points from the top-left corner of the first screen, y downwards.
//
// The simulated Mac keeps one element tree per application (see accessibility_sim.h).
#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace platform::ax {

// AXError.
enum Error : int {
  Success = 0,
  Failure = -25200,
  IllegalArgument = -25201,
  InvalidUIElement = -25202,
  CannotComplete = -25204,
  AttributeUnsupported = -25205,
  ActionUnsupported = -25206,
  NotImplemented = -25208,
  APIDisabled = -25211,
  NoValue = -25212,
  ParameterizedAttributeUnsupported = -25213,
};

namespace sim {
class Node;
}

// AXUIElementRef: equal when it stands for the same element.
class Element {
 public:
  Element() = default;
  explicit operator bool() const { return node_ != nullptr; }
  friend bool operator==(const Element& a, const Element& b) { return a.node_ == b.node_; }

 private:
  friend struct Access;
  std::shared_ptr<sim::Node> node_;
};

struct Point {
  double x = 0, y = 0;
};
struct Size {
  double width = 0, height = 0;
};
struct Rect {
  double x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Rect&) const = default;
};
// CFRange.
struct Range {
  long location = 0, length = 0;
  bool operator==(const Range&) const = default;
};
struct Url {
  std::string absolute;
};
// A value only the application that made it understands (text markers and their ranges).
struct Opaque {
  std::string type;
  std::shared_ptr<const void> data;
};

// The CF value an attribute gives: a string, number, boolean, URL, element, array, one of the
// AXValue kinds (point, size, rect, range) or an opaque value.
class Value {
 public:
  using Array = std::vector<Value>;
  using Data = std::variant<std::monostate, std::string, double, bool, Url, Element, Array, Point,
                            Size, Rect, Range, Opaque>;
  Value() = default;
  template <class T>
  requires(!std::is_same_v<std::decay_t<T>, Value> && std::is_constructible_v<Data, T>) Value(T v)
      : data_(std::move(v)) {}
  Value(const char* s) : data_(std::string(s)) {}
  Value(int n) : data_(double(n)) {}
  Value(long n) : data_(double(n)) {}

  bool empty() const { return std::holds_alternative<std::monostate>(data_); }
  template <class T>
  const T* get() const {
    return std::get_if<T>(&data_);
  }

 private:
  Data data_;
};

Element create_application(pid_t pid);
Element create_system_wide();

Error copy_attribute_value(const Element& element, std::string_view attribute, Value& out);
Error copy_parameterized_attribute_value(const Element& element, std::string_view attribute,
                                         const Value& parameter, Value& out);
Error is_attribute_settable(const Element& element, std::string_view attribute, bool& out);
Error set_attribute_value(const Element& element, std::string_view attribute, const Value& value);
Error copy_action_names(const Element& element, std::vector<std::string>& out);
Error perform_action(const Element& element, std::string_view action);
// The deepest element under the point, of the application element given or, through the
// system-wide element, of the front application.
Error copy_element_at_position(const Element& element, double x, double y, Element& out);
Error get_pid(const Element& element, pid_t& out);
// Seconds a call on the element's application waits for an answer; 0 restores the default.
Error set_messaging_timeout(const Element& element, double seconds);

// AXIsProcessTrusted: whether this process holds the Accessibility permission.
bool is_process_trusted();

}  // namespace platform::ax
