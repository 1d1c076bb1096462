#include "platform/desktop/accessibility.h"
#include "platform/desktop/accessibility_batch.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>

#include "base/text.h"
#include "platform/desktop/accessibility_sim.h"
#include "platform/desktop/workspace.h"

namespace platform::ax {

struct Access {
  static const std::shared_ptr<sim::Node>& node(const Element& e) { return e.node_; }
  static Element make(std::shared_ptr<sim::Node> n) {
    Element e;
    e.node_ = std::move(n);
    return e;
  }
};

namespace sim {
namespace {

// The application element: its focused element and whether its tree shows yet.
class AppNode : public Node {
 public:
  AppNode() = default;
  std::weak_ptr<Node> focused;
  std::string wake_attribute;  // empty: the tree always shows
  bool awake = false;
  bool unresponsive = false;

  bool asleep() const { return !wake_attribute.empty() && !awake; }

  std::pair<Error, Value> get(const std::string& name) override {
    if (name == "AXFocusedUIElement") {
      auto f = focused.lock();
      if (asleep() || !f) return {NoValue, {}};
      return {Success, f->element()};
    }
    if (name == "AXChildren" && asleep()) return {Success, Value::Array{}};
    if (name == "AXWindows") {
      Value::Array windows;
      if (!asleep())
        for (const auto& w : window_children(true)) windows.emplace_back(w->element());
      return {Success, std::move(windows)};
    }
    if (name == "AXFocusedWindow") {
      auto window = focused_window();
      if (asleep() || !window) return {NoValue, {}};
      return {Success, window->element()};
    }
    return Node::get(name);
  }
  std::vector<std::shared_ptr<Node>> window_children(bool listed_only = false) {
    std::vector<std::shared_ptr<Node>> out;
    for (const auto& c : children())
      if (is_window(*c) && !(listed_only && unlisted.count(c.get()))) out.push_back(c);
    return out;
  }
  std::set<const Node*> unlisted;  // windows left out of AXWindows
  // The window of the focused element, else the first window.
  std::shared_ptr<Node> focused_window() {
    for (auto n = focused.lock(); n; n = n->parent())
      if (is_window(*n)) return n;
    auto windows = window_children();
    return windows.empty() ? nullptr : windows.front();
  }
  static bool is_window(Node& n) {
    auto [e, role] = n.get("AXRole");
    return e == Success && role.get<std::string>() && *role.get<std::string>() == "AXWindow";
  }

  Error set(const std::string& name, const Value& value) override {
    if (name == "AXEnhancedUserInterface" || name == "AXManualAccessibility") {
      const bool* on = value.get<bool>();
      if (!on) return IllegalArgument;
      writes.emplace_back(name, value);
      attributes_[name] = value;
      if (*on && name == wake_attribute) awake = true;
      return Success;
    }
    return Node::set(name, value);
  }
};

// The system-wide element: what is in front.
class SystemWideNode : public Node {
 public:
  SystemWideNode() = default;
  std::pair<Error, Value> get(const std::string& name) override;
};

struct Desktop {
  std::recursive_mutex mu;
  std::map<pid_t, std::shared_ptr<AppNode>> apps;
  std::shared_ptr<SystemWideNode> system_wide = std::make_shared<SystemWideNode>();
  std::vector<std::pair<pid_t, double>> timeouts;
  bool trusted = true;
  std::atomic<int> own_calls{0};
};

Desktop& desktop() {
  static auto* d = new Desktop;
  return *d;
}

std::shared_ptr<AppNode> app_locked(pid_t pid) {
  auto& d = desktop();
  auto& slot = d.apps[pid];
  if (!slot) {
    slot = std::make_shared<AppNode>();
    slot->pid = pid;
    slot->attr("AXRole", "AXApplication");
  }
  return slot;
}

std::pair<Error, Value> SystemWideNode::get(const std::string& name) {
  auto front = workspace::frontmost_application();
  if (name == "AXFocusedApplication") {
    if (!front) return {NoValue, {}};
    return {Success, app_locked(front->pid)->element()};
  }
  if (name == "AXFocusedUIElement") {
    if (!front) return {NoValue, {}};
    return app_locked(front->pid)->get(name);
  }
  if (name == "AXRole") return {Success, "AXSystemWide"};
  return {AttributeUnsupported, {}};
}

void set_pid(Node& n, pid_t pid) {
  n.pid = pid;
  for (auto& c : n.children()) set_pid(*c, pid);
}

std::u16string u16(const std::string& s) { return base::text::to_u16(s); }

Opaque marker(long position) { return {"AXTextMarker", std::make_shared<const long>(position)}; }
Opaque marker_range(long start, long end) {
  return {"AXTextMarkerRange", std::make_shared<const std::pair<long, long>>(start, end)};
}
const long* marker_of(const Value& v) {
  const Opaque* o = v.get<Opaque>();
  return o && o->type == "AXTextMarker" ? static_cast<const long*>(o->data.get()) : nullptr;
}
const std::pair<long, long>* range_of(const Value& v) {
  const Opaque* o = v.get<Opaque>();
  return o && o->type == "AXTextMarkerRange"
             ? static_cast<const std::pair<long, long>*>(o->data.get())
             : nullptr;
}

}  // namespace

// ---- Node

std::shared_ptr<Node> Node::make(std::string role, std::string subrole) {
  auto n = std::shared_ptr<Node>(new Node);
  n->attr("AXRole", std::move(role));
  if (!subrole.empty()) n->attr("AXSubrole", std::move(subrole));
  return n;
}

std::shared_ptr<Node> Node::add(std::shared_ptr<Node> child) {
  child->parent_ = weak_from_this();
  set_pid(*child, pid);
  children_.push_back(child);
  return child;
}

void Node::remove(const std::shared_ptr<Node>& child) {
  if (std::erase(children_, child) > 0) child->parent_.reset();
}

Node& Node::attr(const std::string& name, Value value) {
  attributes_[name] = std::move(value);
  return *this;
}

Node& Node::settable(const std::string& name, bool yes) {
  if (yes)
    settable_.insert(name);
  else
    settable_.erase(name);
  return *this;
}

Node& Node::frame(double x, double y, double width, double height) {
  attr("AXPosition", Point{x, y});
  return attr("AXSize", Size{width, height});
}

Node& Node::parameterized(const std::string& name, Parameterized handler) {
  parameterized_[name] = std::move(handler);
  return *this;
}

Node& Node::action(const std::string& name, std::function<Error()> perform) {
  actions_[name] = std::move(perform);
  return *this;
}

Node& Node::fail(const std::string& name, Error error) {
  failures_[name] = error;
  return *this;
}

Element Node::element() { return Access::make(shared_from_this()); }

std::pair<Error, Value> Node::get(const std::string& name) {
  if (auto failure = failures_.find(name); failure != failures_.end()) return {failure->second, {}};
  if (name == "AXChildren") {
    Value::Array kids;
    for (auto& c : children_) kids.emplace_back(c->element());
    return {Success, std::move(kids)};
  }
  if (name == "AXParent") {
    auto p = parent();
    if (!p) return {NoValue, {}};
    return {Success, p->element()};
  }
  if (name == "AXWindow") {
    for (auto p = parent(); p; p = p->parent()) {
      auto role = p->attributes_.find("AXRole");
      if (role != p->attributes_.end() && role->second.get<std::string>() &&
          *role->second.get<std::string>() == "AXWindow")
        return {Success, p->element()};
    }
    return {NoValue, {}};
  }
  auto it = attributes_.find(name);
  if (it == attributes_.end()) return {AttributeUnsupported, {}};
  if (it->second.empty()) return {NoValue, {}};
  return {Success, it->second};
}

Error Node::set(const std::string& name, const Value& value) {
  if (auto failure = failures_.find(name); failure != failures_.end()) return failure->second;
  if (!settable_.count(name)) return AttributeUnsupported;
  attributes_[name] = value;
  writes.emplace_back(name, value);
  return Success;
}

std::pair<Error, bool> Node::is_settable(const std::string& name) {
  return {Success, settable_.count(name) > 0};
}

std::pair<Error, Value> Node::get_parameterized(const std::string& name, const Value& param) {
  auto it = parameterized_.find(name);
  if (it == parameterized_.end()) return {ParameterizedAttributeUnsupported, {}};
  return it->second(param);
}

std::vector<std::string> Node::action_names() const {
  std::vector<std::string> names;
  for (const auto& [name, _] : actions_) names.push_back(name);
  return names;
}

Error Node::perform(const std::string& name) {
  auto it = actions_.find(name);
  if (it == actions_.end()) return ActionUnsupported;
  performed.push_back(name);
  return it->second ? it->second() : Success;
}

// ---- Window

std::shared_ptr<Window> Window::make(const std::string& title, Rect frame) {
  auto w = std::shared_ptr<Window>(new Window);
  w->attr("AXRole", "AXWindow").attr("AXTitle", title);
  w->frame(frame.x, frame.y, frame.width, frame.height);
  w->settable("AXPosition").settable("AXSize");
  return w;
}

Rect Window::current_frame() const {
  Rect r;
  if (auto p = attributes_.find("AXPosition"); p != attributes_.end() && p->second.get<Point>())
    r.x = p->second.get<Point>()->x, r.y = p->second.get<Point>()->y;
  if (auto s = attributes_.find("AXSize"); s != attributes_.end() && s->second.get<Size>())
    r.width = s->second.get<Size>()->width, r.height = s->second.get<Size>()->height;
  return r;
}

Error Window::set(const std::string& name, const Value& value) {
  if (name == "AXSize" && largest && value.get<Size>()) {
    Size s = *value.get<Size>();
    s.width = std::min(s.width, largest->width);
    s.height = std::min(s.height, largest->height);
    return Node::set(name, s);
  }
  if (name == "AXPosition" && moves_off > 0 && value.get<Point>()) {
    --moves_off;
    Point p = *value.get<Point>();
    return Node::set(name, Point{p.x + off_by, p.y + off_by});
  }
  return Node::set(name, value);
}

// ---- TextField

std::shared_ptr<TextField> TextField::make(const std::string& text, const std::string& role,
                                           const std::string& subrole) {
  auto f = std::shared_ptr<TextField>(new TextField);
  f->attr("AXRole", role);
  if (!subrole.empty()) f->attr("AXSubrole", subrole);
  f->set_text(text);
  return f;
}

void TextField::set_text(const std::string& text) {
  value_ = u16(text);
  changed();
  selection_ = {positions(), 0};
}

std::string TextField::text() const {
  if (!utf8_) utf8_ = base::text::from_u16(value_);
  return *utf8_;
}

long TextField::positions() const {
  long n = static_cast<long>(value_.size());
  if (uncounted_line_breaks)
    n -= static_cast<long>(std::count(value_.begin(), value_.end(), u'\n'));
  return n;
}

void TextField::replace(long location, long length, std::u16string_view with) {
  value_.replace(location, length, with);
  changed();
  selection_ = {location + static_cast<long>(with.size()), 0};
}

void TextField::select(long location, long length) {
  long last = positions();
  location = std::clamp(location, 0L, last);
  length = std::clamp(length, 0L, last - location);
  selection_ = {location, length};
}

std::optional<Rect> TextField::bounds(long location, long length) const {
  auto pos = attributes_.find("AXPosition");
  if (pos == attributes_.end() || !pos->second.get<Point>()) return std::nullopt;
  Point origin = *pos->second.get<Point>();
  long line = 0, column = 0;
  for (long i = 0; i < location && i < static_cast<long>(value_.size()); ++i) {
    if (value_[i] == u'\n') {
      ++line;
      column = 0;
    } else {
      ++column;
    }
  }
  long width = 0;
  for (long i = location; i < location + length && i < static_cast<long>(value_.size()); ++i) {
    if (value_[i] == u'\n') break;
    ++width;
  }
  return Rect{origin.x + 4 + column * cell_width, origin.y + 4 + line * line_height,
              width * cell_width, bound_height.value_or(line_height)};
}

std::pair<Error, Value> TextField::get(const std::string& name) {
  if (name == "AXValue") {
    if (value_missing) return {NoValue, {}};
    return {Success, text()};
  }
  if (name == "AXNumberOfCharacters") return {Success, static_cast<double>(value_.size())};
  if (name == "AXSelectedTextRange") return {Success, selection_};
  if (name == "AXSelectedText") {
    if (empty_selected_text) return {Success, std::string()};
    return {Success, base::text::from_u16(value_.substr(selection_.location, selection_.length))};
  }
  if (name == "AXSelectedTextMarkerRange") {
    if (!text_markers) return {AttributeUnsupported, {}};
    return {Success, marker_range(selection_.location, selection_.location + selection_.length)};
  }
  return Node::get(name);
}

Error TextField::set(const std::string& name, const Value& value) {
  if (name == "AXSelectedTextRange") {
    const Range* r = value.get<Range>();
    if (!r) return IllegalArgument;
    if (refuse_range) return Failure;
    select(r->location, r->length);
    writes.emplace_back(name, value);
    return Success;
  }
  if (name == "AXSelectedText") {
    const std::string* s = value.get<std::string>();
    if (!s) return IllegalArgument;
    if (refuse_selected_text) return Failure;
    replace(selection_.location, selection_.length, u16(*s));
    writes.emplace_back(name, value);
    return Success;
  }
  if (name == "AXValue") {
    const std::string* s = value.get<std::string>();
    if (!s) return IllegalArgument;
    if (read_only) return AttributeUnsupported;
    if (refuse_value) return Failure;
    set_text(*s);
    writes.emplace_back(name, value);
    return Success;
  }
  return Node::set(name, value);
}

std::pair<Error, bool> TextField::is_settable(const std::string& name) {
  if (name == "AXValue") return {Success, !read_only};
  if (name == "AXSelectedTextRange" || name == "AXSelectedText") return {Success, true};
  return Node::is_settable(name);
}

std::pair<Error, Value> TextField::get_parameterized(const std::string& name, const Value& param) {
  auto in_text = [&](long location, long length) {
    return location >= 0 && length >= 0 && location + length <= positions();
  };
  if (name == "AXStringForRange" || name == "AXBoundsForRange") {
    const Range* r = param.get<Range>();
    if (!r) return {IllegalArgument, {}};
    if (!in_text(r->location, r->length)) return {IllegalArgument, {}};
    if (name == "AXStringForRange")
      return {Success, base::text::from_u16(value_.substr(r->location, r->length))};
    auto b = bounds(r->location, r->length);
    if (!b) return {NoValue, {}};
    return {Success, *b};
  }
  if (text_markers) {
    if (name == "AXStringForTextMarkerRange" || name == "AXBoundsForTextMarkerRange") {
      const auto* r = range_of(param);
      if (!r || !in_text(r->first, r->second - r->first)) return {IllegalArgument, {}};
      if (name == "AXStringForTextMarkerRange")
        return {Success, base::text::from_u16(value_.substr(r->first, r->second - r->first))};
      auto b = bounds(r->first, r->second - r->first);
      if (!b) return {NoValue, {}};
      if (r->first == r->second) b->width = 1;  // a bare caret is drawn one point wide
      return {Success, *b};
    }
    if (name == "AXEndTextMarkerForTextMarkerRange") {
      const auto* r = range_of(param);
      if (!r) return {IllegalArgument, {}};
      return {Success, marker(r->second)};
    }
    if (name == "AXTextMarkerRangeForUnorderedTextMarkers") {
      const auto* list = param.get<Value::Array>();
      if (!list || list->size() != 2) return {IllegalArgument, {}};
      const long* a = marker_of((*list)[0]);
      const long* b = marker_of((*list)[1]);
      if (!a || !b) return {IllegalArgument, {}};
      return {Success, marker_range(std::min(*a, *b), std::max(*a, *b))};
    }
  }
  return Node::get_parameterized(name, param);
}

// ---- The desktop

void reset() {
  auto& d = desktop();
  std::lock_guard lock(d.mu);
  d.apps.clear();
  d.timeouts.clear();
  d.trusted = true;
  d.own_calls = 0;
}

std::shared_ptr<Node> application(pid_t pid) {
  std::lock_guard lock(desktop().mu);
  return app_locked(pid);
}

void attach(pid_t pid, const std::shared_ptr<Node>& child) {
  std::lock_guard lock(desktop().mu);
  app_locked(pid)->add(child);
}

void leave_out_of_windows(pid_t pid, const std::shared_ptr<Node>& window) {
  std::lock_guard lock(desktop().mu);
  app_locked(pid)->unlisted.insert(window.get());
}

void focus(pid_t pid, const std::shared_ptr<Node>& node) {
  std::lock_guard lock(desktop().mu);
  app_locked(pid)->focused = node;
}

std::shared_ptr<Node> focused(pid_t pid) {
  std::lock_guard lock(desktop().mu);
  return app_locked(pid)->focused.lock();
}

void wakes_on(pid_t pid, const std::string& attribute) {
  std::lock_guard lock(desktop().mu);
  auto app = app_locked(pid);
  app->wake_attribute = attribute;
  app->awake = false;
}

void set_unresponsive(pid_t pid, bool yes) {
  std::lock_guard lock(desktop().mu);
  app_locked(pid)->unresponsive = yes;
}

std::vector<std::pair<pid_t, double>> messaging_timeouts() {
  std::lock_guard lock(desktop().mu);
  return desktop().timeouts;
}

void set_trusted(bool yes) {
  std::lock_guard lock(desktop().mu);
  desktop().trusted = yes;
}

int own_process_calls() { return desktop().own_calls; }

std::recursive_mutex& tree_lock() { return desktop().mu; }

}  // namespace sim

// ---- The port

namespace {

using sim::desktop;

// Runs a call on an element under the tree's lock, after the checks every call makes.
template <class F>
Error call(const Element& element, F&& f) {
  const auto& node = Access::node(element);
  if (!node) return IllegalArgument;
  auto& d = desktop();
  std::lock_guard lock(d.mu);
  if (!d.trusted) return APIDisabled;
  static const pid_t own = ::getpid();
  if (node->pid == own && node != d.system_wide) ++d.own_calls;
  if (node->stale) return InvalidUIElement;
  if (node != d.system_wide) {
    auto app = d.apps.find(node->pid);
    if (app != d.apps.end() && app->second->unresponsive) return CannotComplete;
  }
  return f(*node);
}

sim::Node* hit(sim::Node& node, double x, double y) {
  for (auto it = node.children().rbegin(); it != node.children().rend(); ++it)
    if (auto* h = hit(**it, x, y)) return h;
  auto [pe, pos] = node.get("AXPosition");
  auto [se, size] = node.get("AXSize");
  const Point* p = pos.get<Point>();
  const Size* s = size.get<Size>();
  if (pe == Success && se == Success && p && s && x >= p->x && x < p->x + s->width && y >= p->y &&
      y < p->y + s->height)
    return &node;
  return nullptr;
}

}  // namespace

Element create_application(pid_t pid) { return Access::make(sim::application(pid)); }

Element create_system_wide() { return Access::make(desktop().system_wide); }

namespace {

// Whether the element lies inside an application whose tree has not been built yet.
bool in_unbuilt_tree(const sim::Node& n) {
  auto app = desktop().apps.find(n.pid);
  return app != desktop().apps.end() && app->second.get() != &n && app->second->asleep();
}

}  // namespace

Error copy_attribute_value(const Element& element, std::string_view attribute, Value& out) {
  return call(element, [&](sim::Node& n) {
    if (attribute == "AXChildren" && in_unbuilt_tree(n)) {
      out = Value::Array{};
      return Success;
    }
    auto [e, v] = n.get(std::string(attribute));
    if (e == Success) out = std::move(v);
    return e;
  });
}

Error copy_multiple_attribute_values(const Element& element,
                                     const std::vector<std::string>& attributes,
                                     std::vector<Value>& out) {
  return call(element, [&](sim::Node& n) {
    out.clear();
    for (const auto& name : attributes) {
      auto [e, v] = n.get(name);
      out.push_back(e == Success ? std::move(v) : Value());
    }
    return Success;
  });
}

Error copy_parameterized_attribute_value(const Element& element, std::string_view attribute,
                                         const Value& parameter, Value& out) {
  return call(element, [&](sim::Node& n) {
    auto [e, v] = n.get_parameterized(std::string(attribute), parameter);
    if (e == Success) out = std::move(v);
    return e;
  });
}

Error is_attribute_settable(const Element& element, std::string_view attribute, bool& out) {
  return call(element, [&](sim::Node& n) {
    auto [e, v] = n.is_settable(std::string(attribute));
    if (e == Success) out = v;
    return e;
  });
}

Error set_attribute_value(const Element& element, std::string_view attribute, const Value& value) {
  return call(element, [&](sim::Node& n) { return n.set(std::string(attribute), value); });
}

Error copy_action_names(const Element& element, std::vector<std::string>& out) {
  return call(element, [&](sim::Node& n) {
    out = n.action_names();
    return Success;
  });
}

Error perform_action(const Element& element, std::string_view action) {
  return call(element, [&](sim::Node& n) { return n.perform(std::string(action)); });
}

Error copy_element_at_position(const Element& element, double x, double y, Element& out) {
  return call(element, [&](sim::Node& n) {
    sim::Node* root = &n;
    if (Access::node(element) == desktop().system_wide) {
      auto front = workspace::frontmost_application();
      if (!front) return NoValue;
      root = sim::app_locked(front->pid).get();
    }
    sim::Node* found = hit(*root, x, y);
    // An application that has not built its tree answers with the window under the point.
    while (found && found->parent() && found->parent().get() != root && in_unbuilt_tree(*found))
      found = found->parent().get();
    if (!found) return NoValue;
    out = found->element();
    return Success;
  });
}

Error get_pid(const Element& element, pid_t& out) {
  return call(element, [&](sim::Node& n) {
    out = n.pid;
    return Success;
  });
}

Error set_messaging_timeout(const Element& element, double seconds) {
  const auto& node = Access::node(element);
  if (!node || seconds < 0) return IllegalArgument;
  std::lock_guard lock(desktop().mu);
  desktop().timeouts.emplace_back(node->pid, seconds);
  return Success;
}

bool is_process_trusted() {
  std::lock_guard lock(desktop().mu);
  return desktop().trusted;
}

}  // namespace platform::ax
