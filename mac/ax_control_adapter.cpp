#include "mac/ax_control_adapter.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>

#include "base/direction_marks.h"
#include "base/text.h"
#include "mac/ax.h"
#include "mac/front_chat.h"
#include "platform/desktop/pasteboard.h"
#include "platform/desktop/quartz_events.h"
#include "platform/desktop/workspace.h"

namespace mac {
namespace {

namespace ax = platform::ax;

// The roles whose value a label shows (never a password box's).
constexpr std::string_view VALUED[] = {"AXComboBox", "AXTextArea",     "AXTextField",  "AXSlider",
                                       "AXCheckBox", "AXStaticText",   "AXPopUpButton", "AXRadioButton"};
// The roles labelled by the texts inside them when they have no words of their own.
constexpr std::string_view LABELLED_INSIDE[] = {"AXLink", "AXCell", "AXButton"};

template <std::size_t N>
bool among(const std::string_view (&list)[N], std::string_view item) {
  return std::find(std::begin(list), std::end(list), item) != std::end(list);
}

std::string cut(const std::string& text, std::size_t characters) {
  return base::text::slice(text, 0, static_cast<long>(characters));
}

// A number's text form as the label shows it: 1 for a checked box, 0.5 for half a slider.
std::string number_text(double value) {
  if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e15)
    return std::to_string(static_cast<long long>(value));
  std::string text = std::to_string(value);
  text.erase(text.find_last_not_of('0') + 1);
  if (text.ends_with('.')) text.pop_back();
  return text;
}

}  // namespace

bool AXControlAdapter::trusted() { return ax::is_process_trusted(); }

std::vector<memory::app_control::AppRecord> AXControlAdapter::apps() {
  std::vector<memory::app_control::AppRecord> out;
  for (const auto& app : platform::workspace::running_applications()) {
    if (app.activation_policy != platform::ActivationPolicy::regular || app.pid == ::getpid() || !app.launch_date)
      continue;
    out.push_back({app.pid, app.localized_name, app.bundle_identifier, app.bundle_path, *app.launch_date});
  }
  return out;
}

std::optional<long long> AXControlAdapter::front_pid() {
  auto front = platform::workspace::frontmost_application();
  return front ? std::optional<long long>(front->pid) : std::nullopt;
}

std::vector<ax::Element> AXControlAdapter::windows(long long pid) {
  ax::Element app = ax::create_application(static_cast<pid_t>(pid));
  ax::set_messaging_timeout(app, WINDOW_MESSAGING_TIMEOUT);
  ax::set_attribute_value(app, "AXEnhancedUserInterface", true);
  ax::set_attribute_value(app, "AXManualAccessibility", true);
  std::vector<ax::Element> out = _elements(app, "AXWindows");
  for (const char* apart : {"AXFocusedWindow", "AXMainWindow"}) {
    auto value = _ax(app, apart);
    const auto* window = value ? value->get<ax::Element>() : nullptr;
    if (window && *window && std::find(out.begin(), out.end(), *window) == out.end()) out.push_back(*window);
  }
  if (out.empty()) {
    for (const auto& child : _children(app))
      if (_ax_text(child, "AXRole") == std::optional<std::string>("AXWindow")) out.push_back(child);
  }
  return out;
}

std::optional<ax::Value> AXControlAdapter::get(const Element& element, std::string_view attribute) {
  return _ax(element, attribute);
}

std::pair<bool, ax::Value> AXControlAdapter::read(const Element& element, std::string_view attribute) {
  ax::Value value;
  bool ok = ax::copy_attribute_value(element, attribute, value) == ax::Success;
  return {ok, ok ? value : ax::Value()};
}

std::optional<long long> AXControlAdapter::pid(const Element& element) {
  pid_t owner = 0;
  if (ax::get_pid(element, owner) != ax::Success) return std::nullopt;
  return owner;
}

std::string AXControlAdapter::label(const Element& element, std::string_view role) {
  return _control_words(element, role);
}

std::string _control_words(const ax::Element& element, std::string_view role) {
  std::vector<std::string> words;
  for (const char* attribute : {"AXTitle", "AXDescription", "AXPlaceholderValue", "AXHelp"})
    words.push_back(_ax_label(element, attribute));
  if (std::all_of(words.begin(), words.end(), [](const auto& w) { return w.empty(); }) && among(LABELLED_INSIDE, role))
    words.push_back(cut(base::text::join(detail::_screen_texts(element, INSIDE_ELEMENTS), " "), INSIDE_CHARS));
  if (among(VALUED, role) && _ax_text(element, "AXSubrole") != std::optional<std::string>("AXSecureTextField")) {
    std::string shown;
    if (auto value = _ax(element, "AXValue")) {
      if (const auto* text = value->get<std::string>()) shown = *text;
      else if (const auto* number = value->get<double>()) shown = number_text(*number);
      else if (const auto* yes = value->get<bool>()) shown = *yes ? "1" : "0";
    }
    shown = base::text::strip(shown);
    if (!shown.empty()) words.push_back("value: " + cut(shown, VALUE_CHARS));
  }
  std::vector<std::string> kept;
  for (auto& word : words)
    if (!word.empty() && std::find(kept.begin(), kept.end(), word) == kept.end()) kept.push_back(std::move(word));
  return base::text::join(kept, " · ");
}

bool AXControlAdapter::settable(const Element& element, std::string_view attribute) {
  bool can = false;
  return ax::is_attribute_settable(element, attribute, can) == ax::Success && can;
}

std::vector<std::string> AXControlAdapter::actions(const Element& element) {
  std::vector<std::string> names;
  if (ax::copy_action_names(element, names) != ax::Success) return {};
  return names;
}

int AXControlAdapter::press(const Element& element) { return ax::perform_action(element, "AXPress"); }

int AXControlAdapter::set(const Element& element, std::string_view attribute, const Value& value) {
  return ax::set_attribute_value(element, attribute, value);
}

memory::DesktopState AXControlAdapter::disturbance() {
  auto [x, y] = platform::quartz::mouse_location();
  return {front_pid(), std::array<double, 2>{x, y}, platform::pasteboard::change_count()};
}

std::optional<platform::RunningApplication> _running(std::string_view name) {
  std::optional<platform::RunningApplication> found;
  if (name.empty()) {
    found = platform::workspace::frontmost_application();
  } else {
    const std::string wanted = base::text::casefold(base::text::without_marks(name));
    std::vector<platform::RunningApplication> regular;
    for (auto& app : platform::workspace::running_applications())
      if (app.activation_policy == platform::ActivationPolicy::regular) regular.push_back(std::move(app));
    auto folded = [](const platform::RunningApplication& app) {
      return base::text::casefold(base::text::without_marks(app.localized_name));
    };
    auto it = std::find_if(regular.begin(), regular.end(), [&](const auto& app) { return folded(app) == wanted; });
    if (it == regular.end())
      it = std::find_if(regular.begin(), regular.end(),
                        [&](const auto& app) { return folded(app).find(wanted) != std::string::npos; });
    if (it != regular.end()) found = *it;
  }
  if (found && found->pid == ::getpid()) return std::nullopt;
  return found;
}

std::optional<ax::Element> _menu_item(const ax::Element& app, std::string_view path) {
  std::vector<std::string> steps;
  for (const auto& part : base::text::split(base::text::replace_all(path, "\u2192", ">"), ">")) {
    std::string step = base::text::lower(base::text::strip(part));
    if (!step.empty()) steps.push_back(std::move(step));
  }
  auto bar = _ax(app, "AXMenuBar");
  const auto* first = bar ? bar->get<ax::Element>() : nullptr;
  std::optional<ax::Element> node;
  if (first && *first) node = *first;
  for (const auto& step : steps) {
    std::vector<ax::Element> items = node ? _children(*node) : std::vector<ax::Element>{};
    // A menu-bar item or a menu item holds its menu, whose children are the items.
    if (!items.empty() && _ax_text(items.front(), "AXRole") == std::optional<std::string>("AXMenu"))
      items = _children(items.front());
    auto title = [](const ax::Element& item) {
      return base::text::lower(_ax_text(item, "AXTitle").value_or(""));
    };
    auto it = std::find_if(items.begin(), items.end(), [&](const auto& item) { return title(item) == step; });
    if (it == items.end())
      it = std::find_if(items.begin(), items.end(), [&](const auto& item) { return title(item).starts_with(step); });
    if (it == items.end()) return std::nullopt;
    node = *it;
  }
  return node;
}

}  // namespace mac
