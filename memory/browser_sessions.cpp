#include "memory/browser_sessions.h"

#include <algorithm>
#include <functional>

#include "base/text.h"
#include "base/uuid.h"
#include "memory/browser_session_helpers.h"
#include "platform/browser/chrome.h"
#include "platform/system/bundle.h"

namespace memory {

namespace browser_detail {

std::string value_text(const base::Json& value) {
  if (value.is_null()) return "";
  if (value.is_string()) return value.get<std::string>();
  if (value.is_boolean()) return value.get<bool>() ? "True" : "False";
  return base::dump(value);
}

base::Json ax_value(const base::Json& node, const char* key) {
  auto entry = node.find(key);
  if (entry == node.end() || !entry->is_object()) return nullptr;
  auto value = entry->find("value");
  return value == entry->end() ? base::Json() : *value;
}

std::string cut(std::string_view text, std::size_t limit) {
  return base::text::length(text) > limit ? base::text::slice(text, 0, static_cast<long>(limit))
                                          : std::string(text);
}

std::string node_name(const base::Json& node) {
  return cut(value_text(ax_value(node, "name")), NAME_LIMIT);
}

bool allowed(const Confirm& confirm, const core::ConfirmRequest& request) {
  if (!confirm) return false;
  core::ConfirmAnswer answer = confirm(request);
  return std::holds_alternative<bool>(answer) && std::get<bool>(answer);
}

core::ConfirmRequest question(std::string title, std::string details, std::string button) {
  core::ConfirmRequest request;
  request.title = std::move(title);
  request.details = std::move(details);
  request.button = std::move(button);
  request.kind = "web";
  return request;
}

}  // namespace browser_detail

using browser_detail::allowed;
using browser_detail::ax_value;
using browser_detail::cut;
using browser_detail::node_name;
using browser_detail::question;
using browser_detail::value_text;

namespace {

const std::vector<std::string> STATE_FIELDS = {"checked", "disabled", "expanded", "selected"};
constexpr std::size_t VALUE_LIMIT = 200;
constexpr std::size_t PAGE_CHARACTERS = 16000;
constexpr std::size_t PAGE_LINES = 250;
const std::set<std::string, std::less<>> TEXT_FIELDS = {"textbox", "searchbox", "textfield"};

// Chromium lists a text field's contents as static text inside it: the ids of the nodes below a
// text field, left out with the field's own value.
std::set<std::string> inside_text_fields(const base::Json& nodes) {
  std::map<std::string, const base::Json*> by_id;
  for (const auto& node : nodes)
    if (node.is_object() && node.contains("nodeId") && node["nodeId"].is_string())
      by_id[node["nodeId"].get<std::string>()] = &node;
  std::map<std::string, bool> known;
  // Whether a node is below a text field, remembered per node so each chain is walked once.
  std::function<bool(const std::string&, int)> below = [&](const std::string& id, int depth) {
    if (auto seen = known.find(id); seen != known.end()) return seen->second;
    auto node = by_id.find(id);
    bool inside = false;
    if (node != by_id.end() && depth < 512) {
      const std::string parent = node->second->value("parentId", "");
      auto parent_node = by_id.find(parent);
      if (parent_node != by_id.end()) {
        const base::Json role = ax_value(*parent_node->second, "role");
        inside = (role.is_string() && TEXT_FIELDS.contains(role.get<std::string>())) ||
                 below(parent, depth + 1);
      }
    }
    known[id] = inside;
    return inside;
  };
  std::set<std::string> out;
  for (const auto& [id, node] : by_id)
    if (below(id, 0)) out.insert(id);
  return out;
}

std::string text_argument(const base::Json& arguments, const char* key) {
  if (!arguments.is_object() || !arguments.contains(key)) return "";
  const base::Json& value = arguments[key];
  if (value.is_null()) return "";
  return value.is_string() ? value.get<std::string>() : base::dump(value);
}

long long whole_argument(const base::Json& arguments, const char* key) {
  if (!arguments.is_object() || !arguments.contains(key)) return 0;
  const base::Json& value = arguments[key];
  if (value.is_number_integer()) return value.get<long long>();
  if (value.is_number()) return static_cast<long long>(value.get<double>());
  if (value.is_string()) {
    try {
      return std::stoll(value.get<std::string>());
    } catch (const std::exception&) {
      return 0;
    }
  }
  return 0;
}

void collect_frames(const base::Json& tree, std::set<std::string>& frames) {
  if (!tree.is_object()) return;
  if (tree.contains("frame") && tree["frame"].is_object())
    frames.insert(tree["frame"].value("id", ""));
  if (tree.contains("childFrames") && tree["childFrames"].is_array())
    for (const auto& child : tree["childFrames"]) collect_frames(child, frames);
}

std::map<std::string, base::Json> properties_of(const base::Json& node) {
  std::map<std::string, base::Json> out;
  if (!node.contains("properties") || !node["properties"].is_array()) return out;
  for (const auto& property : node["properties"]) {
    if (!property.is_object() || !property.contains("name") || !property["name"].is_string())
      continue;
    out[property["name"].get<std::string>()] = ax_value(property, "value");
  }
  return out;
}

bool is_true(const std::map<std::string, base::Json>& properties, const char* key) {
  auto it = properties.find(key);
  if (it == properties.end()) return false;
  return (it->second.is_boolean() && it->second.get<bool>()) ||
         (it->second.is_string() && it->second.get<std::string>() == "true");
}

}  // namespace

const std::vector<std::string> ROLES = {
    "tab",     "cell",     "link",     "alert",    "radio",      "button",     "dialog",  "option",
    "slider",  "switch",   "heading",  "listbox",  "textbox",    "checkbox",   "combobox", "gridcell",
    "listitem", "menuitem", "searchbox", "StaticText", "spinbutton", "alertdialog"};

base::Json control_state(const base::Json& node) {
  base::Json state = base::Json::object();
  if (!node.contains("properties") || !node["properties"].is_array()) return state;
  for (const auto& property : node["properties"]) {
    if (!property.is_object()) continue;
    const std::string name = property.value("name", "");
    if (std::find(STATE_FIELDS.begin(), STATE_FIELDS.end(), name) != STATE_FIELDS.end())
      state[name] = ax_value(property, "value");
  }
  return state;
}

// --- Session ---------------------------------------------------------------------------------

base::Json Session::run(const std::string& name, const base::Json& arguments,
                        const Confirm& confirm) {
  std::lock_guard pool_guard(pool_.lock());
  if (name == "browserProfile") return choose(confirm);
  static const std::set<std::string> SERVED = {
      "browserOpen",       "browserTabs", "browserSelectTab", "browserSnapshot",
      "browserScreenshot", "browserVisual", "browserExportPDF", "browserAct",
      "browserDownloads",  "browserShow"};
  if (!SERVED.contains(name)) throw BrowserError("Unknown browser tool.");
  ready(confirm);
  std::lock_guard browser_guard(browser_->lock());
  auto text = [&](const char* key) { return text_argument(arguments, key); };
  auto given = [&](const char* key) {
    return arguments.is_object() && arguments.contains(key) ? arguments[key] : base::Json();
  };
  if (name == "browserTabs") return tabs();
  if (name == "browserSelectTab") {
    bind(text("tab"));
    return snapshot(0);
  }
  if (name == "browserSnapshot") return snapshot(whole_argument(arguments, "offset"));
  if (name == "browserScreenshot") return screenshot();
  if (name == "browserVisual") {
    base::Json points = given("points");
    return visual(text("action"), text("capture"), points.is_null() ? base::Json("[]") : points,
                  text("text"), given("expect"), confirm);
  }
  if (name == "browserExportPDF") return export_pdf(text("path"), confirm);
  if (name == "browserAct")
    return act(text("action"), text("ref"), text("text"), given("expect"), confirm);
  if (name == "browserOpen") return open(text("url"), confirm);
  if (name == "browserDownloads") return downloads();
  return show(confirm);
}

base::Json Session::choose(const Confirm& confirm) {
  std::vector<ProfileChoice> options = profiles(pool_.chrome_root());
  options.push_back(FRESH);
  if (!confirm)
    throw BrowserError("Choose a Chrome profile in an attended chat before using the browser.");
  core::ConfirmRequest request;
  request.title = "Which Chrome profile should this task use?";
  request.details =
      "Orvessa uses a separate automation copy of the selected profile and attempts to reuse its "
      "sessions and saved credentials. Some sites may require signing in again. Your original "
      "profile is unchanged. Later tasks can choose a different profile.";
  for (const auto& option : options) request.choices.push_back(option.label);
  request.kind = "web";
  core::ConfirmAnswer answer = confirm(request);
  const std::string* picked = std::get_if<std::string>(&answer);
  auto chosen = std::find_if(options.begin(), options.end(), [&](const ProfileChoice& option) {
    return picked != nullptr && option.label == *picked;
  });
  if (chosen == options.end())
    throw BrowserError("No profile selected. Nothing was copied or opened.");
  browser_ = pool_.get(*chosen);
  target_.reset();
  session_.reset();
  bound_connection_.reset();
  frames_.clear();
  forget_page();
  base::Json result = base::Json::object();
  result["profile"] = chosen->name;
  result["status"] = "selected";
  result["session_reuse"] = "best_effort";
  return result;
}

void Session::forget_page() {
  document_.reset();
  refs_.clear();
  capture_.reset();
}

void Session::ready(const Confirm& confirm) {
  if (!browser_) choose(confirm);
  browser_->start();
  if (target_ && bound_connection_ != browser_->connection()) bind(*target_);
}

void Session::bind(const std::string& target) {
  base::Json params = base::Json::object();
  params["targetId"] = target;
  base::Json info = browser_->call("Target.getTargetInfo", params);
  const base::Json target_info = info.value("targetInfo", base::Json::object());
  if (target_info.value("type", "") != "page")
    throw BrowserError("Select a page tab returned by browserTabs.");
  const std::string url = target_info.value("url", "");
  if (url != "about:blank") public_url(url);
  if (session_) {
    try {
      browser_->call("Target.detachFromTarget", {{"sessionId", *session_}});
    } catch (const BrowserError&) {
      // The earlier tab may be gone with its session; the new binding does not need it.
    }
    session_.reset();
  }
  base::Json attached =
      browser_->call("Target.attachToTarget", {{"targetId", target}, {"flatten", true}});
  session_ = attached.value("sessionId", "");
  target_ = target;
  forget_page();
  bound_connection_ = browser_->connection();
  for (const char* method : {"Page.enable", "DOM.enable", "Accessibility.enable"}) tab_call(method);
}

base::Json Session::tab_call(const std::string& method, const base::Json& params) {
  if (!target_ || !session_) throw BrowserError("Open or select a browser tab first.");
  return browser_->call(method, params, *session_);
}

PageIdentity Session::identity() {
  base::Json tree = tab_call("Page.getFrameTree").value("frameTree", base::Json::object());
  const base::Json frame = tree.value("frame", base::Json::object());
  PageIdentity page{frame.value("id", ""), frame.value("loaderId", ""), frame.value("url", "")};
  // A tab that moved off the public web is neither read nor acted on any more.
  if (page.url != "about:blank") public_url(page.url);
  collect_frames(tree, frames_);
  return page;
}

PageRead read_page(const base::Json& tree, long long offset, const std::string& prefix,
                   const std::function<bool(const base::Json&)>& password_input) {
  const base::Json nodes =
      tree.is_object() && tree.contains("nodes") && tree["nodes"].is_array() ? tree["nodes"]
                                                                              : base::Json::array();
  const std::set<std::string> hidden = inside_text_fields(nodes);
  std::vector<const base::Json*> kept;
  for (const auto& node : nodes) {
    if (!node.is_object() || node.value("ignored", false) ||
        hidden.contains(node.value("nodeId", "")))
      continue;
    base::Json role = ax_value(node, "role");
    if (role.is_string() &&
        std::find(ROLES.begin(), ROLES.end(), role.get<std::string>()) != ROLES.end())
      kept.push_back(&node);
  }
  const long long count = static_cast<long long>(kept.size());
  offset = std::clamp(offset, 0LL, count);

  PageRead read;
  read.next_offset = nullptr;
  int numbered = 0;
  std::size_t characters = 0;
  for (long long index = offset; index < count; ++index) {
    const base::Json& node = *kept[static_cast<std::size_t>(index)];
    const std::string role = ax_value(node, "role").get<std::string>();
    const std::string name = node_name(node);
    const auto properties = properties_of(node);
    const bool protected_field =
        is_true(properties, "protected") ||
        base::text::lower(value_text(ax_value(node, "chromeRole"))).find("password") !=
            std::string::npos ||
        (TEXT_FIELDS.contains(role) && password_input(node));
    std::string value;
    if (!protected_field && !TEXT_FIELDS.contains(role))
      value = cut(value_text(ax_value(node, "value")), VALUE_LIMIT);

    std::string reference;
    if (node.contains("backendDOMNodeId") && node["backendDOMNodeId"].is_number_integer() &&
        role != "StaticText") {
      reference = prefix + "-" + std::to_string(++numbered);
      read.refs[reference] = ElementRef{node["backendDOMNodeId"].get<long long>(), name, role,
                                        protected_field, control_state(node)};
    }
    std::string line = "[" + reference + "] " + role + ": " + name;
    if (!value.empty()) line += " \u00b7 value: " + value;
    for (const char* key : {"checked", "selected", "expanded"}) {
      auto it = properties.find(key);
      if (it != properties.end()) line += std::string(" \u00b7 ") + key + ": " + value_text(it->second);
    }
    if (is_true(properties, "disabled")) line += " (disabled)";
    characters += base::text::length(line);
    read.lines.push_back(std::move(line));
    if (characters >= PAGE_CHARACTERS || read.lines.size() >= PAGE_LINES) {
      if (index + 1 < count) read.next_offset = index + 1;
      break;
    }
  }
  return read;
}

base::Json Session::snapshot(long long offset) {
  const PageIdentity before = identity();
  base::Json tree = tab_call("Accessibility.getFullAXTree");
  if (identity() != before) {
    refs_.clear();
    throw BrowserError("The page navigated while being read. Take another snapshot.");
  }
  refs_.clear();
  document_ = before;

  PageRead read = read_page(tree, offset, base::uuid_hex().substr(0, 8),
                            [this](const base::Json& node) { return password_input(node); });
  refs_ = std::move(read.refs);
  base::Json result = base::Json::object();
  result["status"] = "observed";
  result["profile"] = browser_->profile().name;
  result["tab"] = *target_;
  result["url"] = before.url;
  result["content"] = base::text::join(read.lines, "\n");
  result["next_offset"] = read.next_offset;
  return result;
}

// Chromium marks a password field neither as protected nor by its role: its element says so.
bool Session::password_input(const base::Json& node) {
  if (!node.contains("backendDOMNodeId") || !node["backendDOMNodeId"].is_number_integer())
    return false;
  base::Json described =
      tab_call("DOM.describeNode", {{"backendNodeId", node["backendDOMNodeId"]}});
  const base::Json element = described.value("node", base::Json::object());
  if (base::text::lower(element.value("nodeName", "")) != "input") return false;
  const base::Json attributes = element.value("attributes", base::Json::array());
  for (std::size_t i = 0; i + 1 < attributes.size(); i += 2)
    if (attributes[i].is_string() && base::text::lower(attributes[i].get<std::string>()) == "type")
      return attributes[i + 1].is_string() &&
             base::text::lower(base::text::strip(attributes[i + 1].get<std::string>())) == "password";
  return false;
}

base::Json Session::tabs() {
  base::Json found = browser_->call("Target.getTargets");
  base::Json out = base::Json::array();
  if (!found.contains("targetInfos") || !found["targetInfos"].is_array()) return out;
  for (const auto& info : found["targetInfos"]) {
    if (!info.is_object() || info.value("type", "") != "page") continue;
    base::Json tab = base::Json::object();
    tab["id"] = info.value("targetId", "");
    tab["title"] = info.value("title", "");
    tab["url"] = info.value("url", "");
    out.push_back(std::move(tab));
  }
  return out;
}

base::Json Session::open(const std::string& url, const Confirm& confirm) {
  public_url(url);
  if (!allowed(confirm, question("Open this page in the selected profile?", url, "Open")))
    return {{"status", "blocked"}, {"reason", "The user did not allow navigation."}};
  const std::optional<DesktopState> before = desktop();
  if (!target_) {
    base::Json created =
        browser_->call("Target.createTarget", {{"url", "about:blank"}, {"background", true}});
    bind(created.value("targetId", ""));
  }
  forget_page();
  base::Json navigated = tab_call("Page.navigate", {{"url", url}});
  if (navigated.contains("errorText") && navigated["errorText"].is_string() &&
      !navigated["errorText"].get<std::string>().empty())
    throw BrowserError("Navigation failed: " + navigated["errorText"].get<std::string>());
  base::Json details = base::Json::object();
  details["action"] = "open";
  details["verification"] = nullptr;
  details["tab"] = *target_;
  details["read_again"] = "browserSnapshot";
  return receipt(receipt_status::PERFORMED_UNVERIFIED, before, details);
}

base::Json Session::downloads() {
  identity();
  // Download events are read only while a command waits: this one lets them in.
  browser_->call("Browser.getVersion");
  base::Json out = base::Json::array();
  for (const auto& record : browser_->downloads())
    if (frames_.contains(record.frame)) out.push_back(record.to_json());
  return out;
}

base::Json Session::show(const Confirm& confirm) {
  if (!target_) throw BrowserError("Open or select a browser tab first.");
  if (!allowed(confirm, question("Show this task's Chrome tab?",
                                 "Profile: " + browser_->profile().name, "Show")))
    return {{"status", "blocked"}, {"reason", "The user did not allow showing the browser."}};
  tab_call("Page.bringToFront");
  return {{"status", "performed_unverified"}, {"profile", browser_->profile().name}};
}

std::optional<DesktopState> Session::desktop() {
  Observe observe = pool_.observe();
  if (!observe) return std::nullopt;
  try {
    return DesktopState::from_json(observe());
  } catch (const std::exception&) {
    throw BrowserError(
        "Shared desktop state cannot be observed; no background action was dispatched.");
  }
}

Receipt Session::receipt(std::string_view status, const std::optional<DesktopState>& before,
                         const base::Json& details) {
  std::string final_status(status);
  base::Json disturbed_keys = nullptr;
  if (before) {
    try {
      disturbed_keys = disturbances(*before, DesktopState::from_json(pool_.observe()()));
      if (disturbed(disturbed_keys) && final_status == receipt_status::VERIFIED)
        final_status = receipt_status::PERFORMED_UNVERIFIED;
    } catch (const std::exception&) {
      final_status = receipt_status::PERFORMED_UNVERIFIED;
      disturbed_keys = nullptr;
    }
  }
  Receipt out = Receipt::object();
  out["status"] = final_status;
  out["mechanism"] = "cdp";
  out["background_only"] = true;
  out["target"] = {{"profile", browser_->profile().name},
                   {"tab", target_ ? base::Json(*target_) : base::Json()}};
  out["disturbances"] = disturbed_keys;
  for (const auto& [key, value] : details.items()) out[key] = value;
  return out;
}

// --- Pool ------------------------------------------------------------------------------------

Pool::Pool() : Pool(Options{}) {}

Pool::Pool(Options options) : options_(std::move(options)) {
  if (options_.binary.empty()) options_.binary = platform::application_executable(CHROME);
  headless_ = options_.headless.value_or(platform::chrome_headless_only());
}

std::shared_ptr<Browser> Pool::get(const ProfileChoice& profile) {
  std::lock_guard guard(lock_);
  if (auto known = browsers_.find(profile.id); known != browsers_.end()) return known->second;
  const fs::path copy = options_.root / profile.id;
  import_profile(profile, copy);
  auto browser = std::make_shared<Browser>(copy, profile, options_.binary, headless_);
  browsers_[profile.id] = browser;
  return browser;
}

std::shared_ptr<Session> Pool::session(const std::string& key) {
  std::lock_guard guard(lock_);
  if (auto known = sessions_.find(key); known != sessions_.end()) return known->second;
  if (sessions_.size() >= MAX_SESSIONS) {
    // A dropped session releases nothing: its tab stays open in the automation Chrome.
    sessions_.erase(created_.front());
    created_.pop_front();
  }
  auto made = std::make_shared<Session>(*this);
  sessions_[key] = made;
  created_.push_back(key);
  return made;
}

bool Pool::has_session(const std::string& key) const {
  std::lock_guard guard(lock_);
  return sessions_.contains(key);
}

void Pool::set_observe(Observe observe) {
  std::lock_guard guard(observe_lock_);
  observe_ = std::move(observe);
}

Observe Pool::observe() const {
  std::lock_guard guard(observe_lock_);
  return observe_;
}

Pool& POOL() {
  static Pool pool;
  return pool;
}

}  // namespace memory
