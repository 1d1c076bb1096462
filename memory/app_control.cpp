#include "memory/app_control.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <typeinfo>

#include "base/clock.h"
#include "base/direction_marks.h"
#include "base/text.h"
#include "base/uuid.h"
#include "platform/desktop/accessibility.h"

namespace memory::app_control {
namespace {

constexpr std::string_view NO_PERMISSION =
    "Accessibility permission is missing. Enable it for Orvessa in System Settings.";
constexpr std::string_view NOT_RUNNING = "The selected app is not running; inspect the target again.";
constexpr std::string_view CHOOSE_PID = "Choose an exact pid:N process.";
constexpr std::string_view CHOOSE_WINDOW =
    "Choose a window with selectAppWindow; no focused-window guess was made.";
constexpr std::string_view STALE_WINDOW_ID = "Unknown or stale window id. Call appWindows again.";
constexpr std::string_view UNBOUND = "Inspect the app and select its window first.";
constexpr std::string_view EXITED = "The selected app exited or restarted. Inspect and select it again.";
constexpr std::string_view WINDOW_CLOSED =
    "The selected window closed or changed. Select a current window; no other window was used.";
constexpr std::string_view UNKNOWN_CONTROL =
    "Unknown, stale or different-window control. Call seeApp again.";
constexpr std::string_view PASSWORD = "Password controls cannot be read or edited by these tools.";
constexpr std::string_view CHANGED = "The control changed since it was read. Call seeApp again before acting.";
constexpr std::string_view KEYS_BLOCKED =
    "Background-only mode blocks keys, menu actions and shared input. Use a direct app operation "
    "or browserAct through CDP.";
constexpr std::string_view OTHER_APP =
    "The requested app differs from the bound target. Call seeApp for that app first.";
constexpr std::string_view TOO_LONG = "Text is too long for one native action.";
constexpr std::string_view EXPECT_NOT_JSON = "expect must be JSON with number, field and equals.";
constexpr std::string_view EXPECT_SHAPE =
    "expect requires number, field (value/selected/enabled/expanded/title), and a scalar equals.";
constexpr std::string_view DISABLED = "The selected control is disabled.";
constexpr std::string_view NO_VALUE_SETTER =
    "This field has no direct background value setter. Use CDP for web/Electron fields; no keys "
    "were sent.";
constexpr std::string_view NO_SELECTION_SETTER = "This control has no direct background selection setter.";
constexpr std::string_view NO_PRESS =
    "This control has no direct AXPress action. No physical mouse fallback was used.";
constexpr std::string_view UNOBSERVED =
    "Shared desktop state could not be observed; no action was dispatched.";
constexpr std::string_view REJECTED = "Accessibility rejected the action; its effect was not verified.";
constexpr std::string_view DISTURBED =
    "The application changed shared desktop state; inspect before continuing.";
constexpr std::string_view MATCHED = "Readback matched.";
constexpr std::string_view UNVERIFIED = "Dispatch accepted; the intended effect is unverified.";

// One counter for the whole process: a control number is never given twice in a run.
std::atomic<long long> next_number{1};

template <std::size_t N>
bool among(const std::array<std::string_view, N>& list, std::string_view item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

std::string_view field_attribute(std::string_view field) {
  for (const auto& [name, attribute] : FIELDS)
    if (name == field) return attribute;
  return {};
}

std::string text_of(const std::optional<Value>& value) {
  if (!value) return "";
  if (const auto* s = value->get<std::string>()) return *s;
  return "";
}

std::string new_handle() { return "w-" + base::uuid_hex().substr(0, 12); }

// A readback value against the expected scalar: texts exactly; numbers and booleans by value
// (true is 1); a text never equals a number or a boolean.
bool equal(const Value& value, const base::Json& expected) {
  if (const auto* s = value.get<std::string>()) return expected.is_string() && expected.get<std::string>() == *s;
  std::optional<double> number;
  if (const auto* d = value.get<double>()) number = *d;
  if (const auto* b = value.get<bool>()) number = *b ? 1.0 : 0.0;
  if (!number) return false;
  if (expected.is_boolean()) return *number == (expected.get<bool>() ? 1.0 : 0.0);
  if (expected.is_number()) return *number == expected.get<double>();
  return false;
}

// The name of an error's kind, as the receipt names it.
std::string kind_of(const std::exception& e) {
  if (dynamic_cast<const ControlError*>(&e)) return "ControlError";
  int status = 0;
  char* demangled = abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status);
  std::string name = status == 0 && demangled ? demangled : typeid(e).name();
  std::free(demangled);
  if (auto colon = name.rfind("::"); colon != std::string::npos) name = name.substr(colon + 2);
  return name;
}

}  // namespace

base::Json AppRecord::to_json() const {
  return {{"pid", pid}, {"name", name}, {"bundle", bundle}, {"path", path}, {"started", started}};
}

Identity identity(const AppRecord& app) { return {app.pid, app.started, app.bundle, app.path}; }

std::string normalized(std::string_view name) {
  using base::text::MarksRemoved;
  const std::string text = base::text::without_marks(name, MarksRemoved::direction_and_zero_width);
  return base::text::casefold(base::text::strip(text));
}

base::Json Controller::Expectation::to_json() const {
  return {{"number", number}, {"field", field}, {"equals", equals}};
}

struct ControlRef {
  Element node;
  std::string role;
  std::string label;
};

struct Controller::Seen {
  std::vector<std::pair<std::string, Element>> windows;  // handle → element, adapter order
  std::map<long long, ControlRef> refs;
};

Controller::Controller(std::shared_ptr<ControlAdapter> adapter, std::shared_ptr<std::recursive_mutex> lock)
    : adapter_(std::move(adapter)),
      lock_(lock ? std::move(lock) : std::make_shared<std::recursive_mutex>()),
      seen_(std::make_unique<Seen>()) {}

Controller::~Controller() = default;

std::optional<AppRecord> Controller::target() const {
  std::lock_guard guard(*lock_);
  return target_;
}

std::optional<std::string> Controller::window() const {
  std::lock_guard guard(*lock_);
  return window_;
}

std::vector<AppRecord> Controller::selected_apps(std::string_view query) {
  std::vector<AppRecord> running = adapter_->apps();
  std::vector<AppRecord> out;
  if (query.empty()) {
    if (target_) {
      for (const auto& app : running)
        if (identity(app) == identity(*target_)) out.push_back(app);
      return out;
    }
    auto front = adapter_->front_pid();
    for (const auto& app : running)
      if (front && app.pid == *front) out.push_back(app);
    return out;
  }
  const std::string_view digits = query.starts_with("pid:") ? query.substr(4) : std::string_view();
  if (!digits.empty() && std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    for (const auto& app : running)
      if (std::to_string(app.pid) == digits) out.push_back(app);
    return out;
  }
  const std::string wanted = normalized(query);
  for (const auto& app : running)
    if (app.bundle == query || normalized(app.name) == wanted || app.path == query) out.push_back(app);
  if (!out.empty()) return out;
  for (const auto& app : running)
    if (normalized(app.name).find(wanted) != std::string::npos) out.push_back(app);
  return out;
}

base::Json Controller::inspect(std::string_view query) {
  std::lock_guard guard(*lock_);
  return inspect_locked(query);
}

base::Json Controller::inspect_locked(std::string_view query) {
  if (!adapter_->trusted()) throw ControlError(std::string(NO_PERMISSION));
  std::vector<AppRecord> found = selected_apps(query);
  if (found.size() != 1) {
    seen_->refs.clear();
    base::Json apps = base::Json::array();
    for (const auto& app : found) apps.push_back(app.to_json());
    bool none = found.empty();
    return {{"status", none ? receipt_status::BLOCKED : receipt_status::AMBIGUOUS},
            {"reason", none ? NOT_RUNNING : CHOOSE_PID},
            {"apps", apps}};
  }
  const AppRecord& app = found.front();
  if (!target_ || identity(app) != identity(*target_)) {
    window_.reset();
    seen_->windows.clear();
    seen_->refs.clear();
  }
  target_ = app;
  std::vector<Element> elements = adapter_->windows(app.pid);
  if (elements.size() > WINDOWS_KEPT) elements.resize(WINDOWS_KEPT);
  std::vector<std::pair<std::string, Element>> listed;
  for (const auto& element : elements) {
    auto previous = std::find_if(seen_->windows.begin(), seen_->windows.end(), [&](const auto& w) { return w.second == element; });
    listed.emplace_back(previous != seen_->windows.end() ? previous->first : new_handle(), element);
  }
  seen_->windows = std::move(listed);
  if (window_ && !selected_element()) seen_->refs.clear();
  return observed_record();
}

base::Json Controller::observed_record() const {
  base::Json windows = base::Json::array();
  for (const auto& [handle, element] : seen_->windows) {
    windows.push_back({{"id", handle},
                       {"title", text_of(adapter_->get(element, "AXTitle"))},
                       {"selected", window_ && *window_ == handle}});
  }
  return {{"status", receipt_status::OBSERVED},
          {"target", target_->to_json()},
          {"windows", windows},
          {"background_only", true}};
}

std::optional<Element> Controller::selected_element() const {
  if (!window_) return std::nullopt;
  for (const auto& [handle, element] : seen_->windows)
    if (handle == *window_) return element;
  return std::nullopt;
}

Element Controller::validate() {
  if (!target_ || !adapter_->trusted()) throw ControlError(std::string(UNBOUND));
  std::vector<AppRecord> running = adapter_->apps();
  if (std::none_of(running.begin(), running.end(), [&](const AppRecord& a) { return identity(a) == identity(*target_); })) {
    seen_->refs.clear();
    throw ControlError(std::string(EXITED));
  }
  std::optional<Element> window = selected_element();
  if (window) {
    std::vector<Element> now = adapter_->windows(target_->pid);
    if (std::find(now.begin(), now.end(), *window) == now.end()) window.reset();
  }
  if (!window) {
    seen_->refs.clear();
    throw ControlError(std::string(WINDOW_CLOSED));
  }
  return *window;
}

bool Controller::belongs(const Element& element, const Element& window) {
  if (adapter_->pid(element) != std::optional<long long>(target_->pid)) return false;
  if (element == window) return true;
  if (auto owner = adapter_->get(element, "AXWindow"); owner && owner->get<Element>() && *owner->get<Element>() == window)
    return true;
  Element at = element;
  for (int climbed = 0; climbed < PARENT_CLIMB; ++climbed) {
    auto parent = adapter_->get(at, "AXParent");
    const Element* up = parent ? parent->get<Element>() : nullptr;
    if (!up || !*up) return false;
    if (*up == window) return true;
    at = *up;
  }
  return false;
}

ControlRef Controller::current(long long number) {
  Element window = validate();
  auto found = seen_->refs.find(number);
  if (found == seen_->refs.end() || !belongs(found->second.node, window)) throw ControlError(std::string(UNKNOWN_CONTROL));
  ControlRef ref = found->second;
  if (text_of(adapter_->get(ref.node, "AXSubrole")) == "AXSecureTextField") throw ControlError(std::string(PASSWORD));
  if (text_of(adapter_->get(ref.node, "AXRole")) != ref.role || adapter_->label(ref.node, ref.role) != ref.label) {
    seen_->refs.clear();
    throw ControlError(std::string(CHANGED));
  }
  return ref;
}

base::Json Controller::snapshot(std::string_view query, std::string_view window, std::string_view find) {
  std::lock_guard guard(*lock_);
  base::Json inspected = inspect_locked(query);
  if (inspected["status"].get<std::string>() != receipt_status::OBSERVED) return inspected;
  if (!window.empty()) {
    bool known = std::any_of(seen_->windows.begin(), seen_->windows.end(), [&](const auto& w) { return w.first == window; });
    if (!known) throw ControlError(std::string(STALE_WINDOW_ID));
    window_ = std::string(window);
  } else if (!window_) {
    if (seen_->windows.size() != 1) {
      seen_->refs.clear();
      inspected["status"] = seen_->windows.empty() ? receipt_status::BLOCKED : receipt_status::AMBIGUOUS;
      inspected["reason"] = CHOOSE_WINDOW;
      return inspected;
    }
    window_ = seen_->windows.front().first;
  }
  Element root = validate();

  seen_->refs.clear();
  const std::string needle = base::text::lower(find);
  std::vector<std::string> lines;
  std::vector<Element> stack{root};
  std::size_t counted = 0;
  const double began = base::clock().monotonic();
  while (!stack.empty() && counted < WALK_ELEMENTS && seen_->refs.size() < WALK_CONTROLS &&
         base::clock().monotonic() - began < WALK_SECONDS) {
    Element element = std::move(stack.back());
    stack.pop_back();
    ++counted;
    if (text_of(adapter_->get(element, "AXSubrole")) == "AXSecureTextField") continue;
    std::string role = text_of(adapter_->get(element, "AXRole"));
    if (among(ROLES, role)) {
      std::string words = adapter_->label(element, role);
      bool shown = !words.empty() || among(TYPED, role);
      if (shown && !needle.empty()) shown = base::text::lower(words).find(needle) != std::string::npos;
      if (shown) {
        long long number = next_number++;
        seen_->refs[number] = ControlRef{element, role, words};
        std::string kind = base::text::lower(role.starts_with("AX") ? role.substr(2) : role);
        lines.push_back(base::text::rstrip("[" + std::to_string(number) + "] " + kind + " " + words));
      }
    }
    auto children = adapter_->get(element, "AXChildren");
    if (const auto* list = children ? children->get<Value::Array>() : nullptr) {
      for (auto it = list->rbegin(); it != list->rend(); ++it)
        if (const auto* child = it->get<Element>(); child && *child) stack.push_back(*child);
    }
  }
  return {{"status", receipt_status::OBSERVED},
          {"target", target_->to_json()},
          {"window", *window_},
          {"title", text_of(adapter_->get(root, "AXTitle"))},
          {"background_only", true},
          {"content", base::text::join(lines, "\n")},
          {"truncated", !stack.empty()},
          {"hint", HINT}};
}

std::string Controller::label(long long number) {
  std::lock_guard guard(*lock_);
  return current(number).label;
}

std::optional<Controller::Expectation> Controller::condition(const base::Json& expect) {
  base::Json given = expect;
  if (given.is_null()) return std::nullopt;
  if (given.is_string()) {
    const std::string& text = given.get_ref<const std::string&>();
    if (base::text::strip(text).empty()) return std::nullopt;
    auto parsed = base::try_parse_json(text);
    if (!parsed) throw ControlError(std::string(EXPECT_NOT_JSON));
    given = std::move(*parsed);
  }
  auto shaped = [&] {
    if (!given.is_object() || given.size() != 3) return false;
    if (!given.contains("number") || !given.contains("field") || !given.contains("equals")) return false;
    const auto& number = given["number"];
    if (!number.is_number_integer()) return false;
    const auto& field = given["field"];
    if (!field.is_string() || field_attribute(field.get<std::string>()).empty()) return false;
    const auto& equals = given["equals"];
    return equals.is_string() || equals.is_number() || equals.is_boolean();
  };
  if (!shaped()) throw ControlError(std::string(EXPECT_SHAPE));
  return Expectation{given["number"].get<long long>(), given["field"].get<std::string>(), given["equals"]};
}

Receipt Controller::receipt(std::string_view status, std::string_view reason) const {
  return {{"status", status},
          {"mechanism", "accessibility"},
          {"background_only", true},
          {"target", target_ ? target_->to_json() : base::Json()},
          {"window", window_ ? base::Json(*window_) : base::Json()},
          {"reason", reason}};
}

Receipt Controller::act(std::string_view action, long long number, std::string_view text, std::string_view app,
                        const base::Json& expect) {
  std::lock_guard guard(*lock_);
  auto blocked = [&](std::string_view reason) {
    Receipt out = receipt(receipt_status::BLOCKED, reason);
    out["attempted"] = false;
    return out;
  };
  ControlRef control;
  std::optional<Expectation> expectation;
  std::optional<ControlRef> verifier;
  try {
    if (action != "type" && action != "click" && action != "select") return blocked(KEYS_BLOCKED);
    validate();
    if (!app.empty()) {
      auto apps = selected_apps(app);
      if (std::none_of(apps.begin(), apps.end(), [&](const AppRecord& a) { return identity(a) == identity(*target_); }))
        return blocked(OTHER_APP);
    }
    control = current(number);
    if (base::text::length(text) > TEXT_MOST) return blocked(TOO_LONG);
    expectation = condition(expect);
    if (expectation) verifier = current(expectation->number);
    if (auto enabled = adapter_->get(control.node, "AXEnabled"); enabled && enabled->get<bool>() && !*enabled->get<bool>())
      return blocked(DISABLED);
    if (action == "type") {
      if (!among(TYPED, control.role) || !adapter_->settable(control.node, "AXValue")) return blocked(NO_VALUE_SETTER);
      if (!expectation) expectation = Expectation{number, "value", std::string(text)};
    } else if (action == "select") {
      if (!adapter_->settable(control.node, "AXSelected")) return blocked(NO_SELECTION_SETTER);
      if (!expectation) expectation = Expectation{number, "selected", true};
    } else {
      auto names = adapter_->actions(control.node);
      if (std::find(names.begin(), names.end(), "AXPress") == names.end()) return blocked(NO_PRESS);
    }
    if (!verifier && expectation) verifier = control;
  } catch (const ControlError& e) {
    return blocked(e.what());
  }
  return dispatched(action, control, text, expectation, verifier);
}

Receipt Controller::dispatched(std::string_view action, const ControlRef& control, std::string_view text,
                               const std::optional<Expectation>& expectation, const std::optional<ControlRef>& verifier) {
  DesktopState before;
  try {
    before = adapter_->disturbance();
  } catch (const std::exception&) {
    Receipt out = receipt(receipt_status::BLOCKED, UNOBSERVED);
    out["attempted"] = false;
    return out;
  }
  seen_->refs.clear();  // every number of this controller is spent from here on
  try {
    int code = action == "click"  ? adapter_->press(control.node)
               : action == "type" ? adapter_->set(control.node, "AXValue", Value(std::string(text)))
                                  : adapter_->set(control.node, "AXSelected", Value(true));
    if (code != 0) {
      Receipt out = receipt(receipt_status::FAILED, REJECTED);
      out["attempted"] = true;
      out["action"] = action;
      out["ax_error"] = code;
      return out;
    }
    bool matched = false;
    if (expectation) {
      const double deadline = base::clock().monotonic() + READBACK_SECONDS;
      const std::string_view attribute = field_attribute(expectation->field);
      while (true) {
        Element window = validate();
        if (!belongs(verifier->node, window)) break;
        auto [ok, value] = adapter_->read(verifier->node, attribute);
        if (ok && equal(value, expectation->equals)) {
          matched = true;
          break;
        }
        if (base::clock().monotonic() >= deadline) break;
        base::clock().sleep(READBACK_STEP);
      }
    }
    base::Json changes = disturbances(before, adapter_->disturbance());
    bool moved = disturbed(changes);
    Receipt out = receipt(matched && !moved ? receipt_status::VERIFIED : receipt_status::PERFORMED_UNVERIFIED,
                          moved ? DISTURBED : matched ? MATCHED : UNVERIFIED);
    out["attempted"] = true;
    out["action"] = action;
    out["disturbances"] = changes;
    out["verification"] = expectation ? base::Json{{"requested", expectation->to_json()},
                                                   {"matched", matched},
                                                   {"scope", "one final field, not the whole task"}}
                                      : base::Json();
    out["read_again"] = "seeApp";
    return out;
  } catch (const std::exception& e) {
    Receipt out = receipt(receipt_status::PERFORMED_UNVERIFIED,
                          "Readback failed (" + kind_of(e) + "); do not replay the action blindly.");
    out["attempted"] = true;
    out["action"] = action;
    out["read_again"] = "seeApp";
    return out;
  }
}

Pool::Pool(std::shared_ptr<ControlAdapter> adapter)
    : adapter_(std::move(adapter)), execution_lock_(std::make_shared<std::recursive_mutex>()) {}

std::shared_ptr<Controller> Pool::session(const std::string& key) {
  std::lock_guard guard(lock_);
  for (const auto& [k, controller] : controllers_)
    if (k == key) return controller;
  if (controllers_.size() >= POOL_SIZE) controllers_.erase(controllers_.begin());
  controllers_.emplace_back(key, std::make_shared<Controller>(adapter_, execution_lock_));
  return controllers_.back().second;
}

}  // namespace memory::app_control
