#pragma once
// The simulated Mac's accessibility trees: one per running application, built by tests, with a
// text field that counts UTF-16 units as real applications do and knobs for the ways real
// applications misbehave.
#include <sys/types.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/desktop/accessibility.h"

namespace platform::ax::sim {

// One element. Attributes are kept in a map; AXChildren, AXParent and AXWindow come from the
// tree. Every method is called under the tree's lock.
class Node : public std::enable_shared_from_this<Node> {
 public:
  virtual ~Node() = default;

  static std::shared_ptr<Node> make(std::string role, std::string subrole = "");

  // The tree.
  std::shared_ptr<Node> add(std::shared_ptr<Node> child);
  // The child taken out, as a window that closed leaves its application.
  void remove(const std::shared_ptr<Node>& child);
  std::shared_ptr<Node> parent() const { return parent_.lock(); }
  const std::vector<std::shared_ptr<Node>>& children() const { return children_; }

  // Static attributes and what may be set.
  Node& attr(const std::string& name, Value value);
  Node& settable(const std::string& name, bool yes = true);
  Node& frame(double x, double y, double width, double height);  // AXPosition and AXSize
  // A parameterised attribute answered by a function of its parameter.
  using Parameterized = std::function<std::pair<Error, Value>(const Value&)>;
  Node& parameterized(const std::string& name, Parameterized handler);
  // An action and what performing it does (nothing by default).
  Node& action(const std::string& name, std::function<Error()> perform = nullptr);
  // Reading or setting the attribute fails with this error, as a busy or odd application's does.
  Node& fail(const std::string& name, Error error);

  // An element whose window closed: every call on it fails with InvalidUIElement.
  bool stale = false;
  pid_t pid = 0;  // set when the tree is attached to an application

  // What the element answers.
  virtual std::pair<Error, Value> get(const std::string& name);
  virtual Error set(const std::string& name, const Value& value);
  virtual std::pair<Error, bool> is_settable(const std::string& name);
  virtual std::pair<Error, Value> get_parameterized(const std::string& name, const Value& param);
  std::vector<std::string> action_names() const;
  Error perform(const std::string& name);

  // Every successful set, in order: (attribute, value); and every action performed.
  std::vector<std::pair<std::string, Value>> writes;
  std::vector<std::string> performed;

  Element element();

 protected:
  Node() = default;
  std::map<std::string, Value> attributes_;
  std::set<std::string> settable_;
  std::map<std::string, Parameterized> parameterized_;
  std::map<std::string, std::function<Error()>> actions_;
  std::map<std::string, Error> failures_;

 private:
  std::weak_ptr<Node> parent_;
  std::vector<std::shared_ptr<Node>> children_;
};

// A text field or text area: its text in UTF-16 units, the selected range, the placeholder,
// bounds of each character laid out in lines of fixed-width cells from the field's position.
class TextField : public Node {
 public:
  static std::shared_ptr<TextField> make(const std::string& text = "",
                                         const std::string& role = "AXTextField",
                                         const std::string& subrole = "");

  void set_text(const std::string& text);  // the caret goes to the end
  std::string text() const;
  std::u16string units() const { return value_; }
  void select(long location, long length);  // in UTF-16 units
  Range selection() const { return selection_; }
  // The units at [location, location + length) replaced by `with`, the caret after it: what
  // the application does with typed or pasted text.
  void replace(long location, long length, std::u16string_view with);

  // Knobs.
  bool value_missing = false;          // AXValue gives no value (an empty text area)
  bool refuse_range = false;           // setting AXSelectedTextRange fails
  bool refuse_selected_text = false;   // setting AXSelectedText fails
  bool refuse_value = false;           // setting AXValue fails
  bool read_only = false;              // AXValue is not settable
  bool empty_selected_text = false;    // AXSelectedText reads "" while a selection exists
  bool text_markers = false;           // web-view text markers are offered
  bool uncounted_line_breaks = false;  // selection positions skip the line feeds, while
                                       // AXNumberOfCharacters counts them
  std::optional<double> bound_height;  // every text bound reports this height
  double cell_width = 8, line_height = 16;

  std::pair<Error, Value> get(const std::string& name) override;
  Error set(const std::string& name, const Value& value) override;
  std::pair<Error, bool> is_settable(const std::string& name) override;
  std::pair<Error, Value> get_parameterized(const std::string& name, const Value& param) override;

 protected:
  TextField() = default;

 private:
  long positions() const;  // the last position a selection may reach
  std::optional<Rect> bounds(long location, long length) const;
  void changed() { utf8_.reset(); }
  std::u16string value_;
  mutable std::optional<std::string> utf8_;  // the value as the bridge hands it out, kept
  Range selection_;
};

// A window the program can move and resize through AXPosition and AXSize, as most windows
// allow. Knobs for the ways applications answer a frame asked of them.
class Window : public Node {
 public:
  static std::shared_ptr<Window> make(const std::string& title, Rect frame);

  Rect current_frame() const;
  // Sizes beyond this are cut to it (a window with a largest size of its own).
  std::optional<Size> largest;
  // The next `moves_off` position changes land `off_by` points right and down of the point asked.
  int moves_off = 0;
  double off_by = 3;

  Error set(const std::string& name, const Value& value) override;

 protected:
  Window() = default;
};

// The simulated desktop's accessibility side.
void reset();
// The application element's node for a pid (made on first use, role AXApplication).
std::shared_ptr<Node> application(pid_t pid);
// Hangs a tree under the application: a window with its elements, say.
void attach(pid_t pid, const std::shared_ptr<Node>& child);
// A window the application leaves out of its AXWindows, though it may be focused or main
// (some Electron applications do).
void leave_out_of_windows(pid_t pid, const std::shared_ptr<Node>& window);
// The element with the keyboard focus in that application (none: no focused element).
void focus(pid_t pid, const std::shared_ptr<Node>& node);
std::shared_ptr<Node> focused(pid_t pid);
// An application whose tree shows only after the named attribute is set true on its element
// (AXManualAccessibility or AXEnhancedUserInterface), as Chromium and Electron applications do.
void wakes_on(pid_t pid, const std::string& attribute);
// An application that does not answer: every call on its elements fails with CannotComplete.
void set_unresponsive(pid_t pid, bool yes);
// The time-outs given through set_messaging_timeout, in order, with the pid they were for.
std::vector<std::pair<pid_t, double>> messaging_timeouts();
void set_trusted(bool yes);
// Calls made on this process's own elements (the program must never make any).
int own_process_calls();
// The lock every tree call runs under; hold it to change a tree while the program may read it.
std::recursive_mutex& tree_lock();

}  // namespace platform::ax::sim
