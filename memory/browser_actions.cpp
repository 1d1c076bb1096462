// The acting half of a browser session: checks that the page and the element are as the model
// read them, the user's question, dispatch inside the automation Chrome, and the read-back that
// decides whether a receipt says "verified".
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <set>

#include "base/base64.h"
#include "base/clock.h"
#include "base/files.h"
#include "base/temporary_folder.h"
#include "base/text.h"
#include "base/uuid.h"
#include "memory/browser_session_helpers.h"
#include "memory/browser_sessions.h"
#include "memory/file_ops.h"
#include "platform/system/temporary_directory.h"

namespace memory {

using browser_detail::allowed;
using browser_detail::ax_value;
using browser_detail::node_name;
using browser_detail::question;

namespace {

constexpr std::size_t TEXT_LIMIT = 12000;
constexpr std::size_t SCREENSHOT_LIMIT = 16 * 1024 * 1024;
constexpr double CAPTURE_LIFETIME = 120;
constexpr double READBACK_WINDOW = 1.0;
constexpr double READBACK_PAUSE = 0.05;
constexpr int DRAG_STEPS = 12;
constexpr const char PNG_SIGNATURE[] = "\x89PNG\r\n\x1a\n";

const std::set<std::string> VERIFY_FIELDS = {"text",    "title",    "value",   "checked",
                                             "enabled", "expanded", "selected"};

const char* const CONTROL_UNUSABLE = "The control could not be used. Inspect the page again.";
const char* const STALE_REFERENCE = "Unknown or stale reference. Call browserSnapshot again.";
const char* const PROTECTED = "Sign in manually with browserShow; do not send passwords through the chat.";
const char* const TOO_LONG = "Text is too long for one browser action.";
const char* const CHANGED_WHILE_ASKED = "The page changed while awaiting approval. Inspect it again.";
const char* const STALE_CAPTURE =
    "Unknown, stale or different-tab capture. Call browserScreenshot again.";

struct Key {
  const char* name;
  int code;
};
const std::array<Key, 8> KEYS = {{{"Enter", 13},
                                  {"Tab", 9},
                                  {"Escape", 27},
                                  {"Backspace", 8},
                                  {"ArrowDown", 40},
                                  {"ArrowUp", 38},
                                  {"ArrowLeft", 37},
                                  {"ArrowRight", 39}}};

// Page functions, run on one element with `this` bound to it. A throw becomes the call's
// exception, which the session reports without the page's own words.
constexpr std::string_view READBACK = R"js(function (field) {
  if (!this.isConnected) throw new Error('detached');
  if (this instanceof HTMLInputElement && this.type === 'password') throw new Error('protected');
  switch (field) {
    case 'text': return this.innerText || this.textContent || '';
    case 'title': return this.getAttribute('title') || '';
    case 'enabled': return !this.disabled && this.getAttribute('aria-disabled') !== 'true';
    case 'expanded': return this.getAttribute('aria-expanded') === 'true';
    case 'selected': return this.selected === true || this.getAttribute('aria-selected') === 'true';
    case 'checked': return this.checked === true || this.getAttribute('aria-checked') === 'true';
    default: return this.value;
  }
})js";

constexpr std::string_view CLICK = R"js(function () {
  if (!this.isConnected || this.disabled) throw new Error('unusable');
  this.click();
})js";

constexpr std::string_view FOCUS_AND_SELECT = R"js(function () {
  if (!this.isConnected || this.disabled) throw new Error('unusable');
  if (this instanceof HTMLInputElement && this.type === 'password') throw new Error('protected');
  this.focus();
  if (typeof this.select !== 'function') throw new Error('not a text field');
  this.select();
})js";

constexpr std::string_view VALUE = R"js(function () { return this.value; })js";

constexpr std::string_view CHOOSE_OPTION = R"js(function (text) {
  if (!(this instanceof HTMLSelectElement) || this.disabled) throw new Error('not a choice');
  const option = Array.from(this.options).find(o => o.label === text || o.value === text);
  if (!option) throw new Error('no such option');
  this.value = option.value;
  this.dispatchEvent(new Event('input', {bubbles: true}));
  this.dispatchEvent(new Event('change', {bubbles: true}));
})js";

constexpr std::string_view SELECTED_OPTION = R"js(function () {
  const option = this.selectedOptions && this.selectedOptions[0];
  return option ? {label: option.label, value: option.value} : null;
})js";

constexpr std::string_view HOVER_POINT = R"js(function () {
  this.scrollIntoView({block: 'nearest', inline: 'nearest'});
  const box = this.getBoundingClientRect();
  if (!box.width || !box.height) throw new Error('no box');
  return {x: box.left + box.width / 2, y: box.top + box.height / 2};
})js";

constexpr std::string_view VIEWPORT = R"js(({
  width: window.innerWidth, height: window.innerHeight,
  x: window.scrollX, y: window.scrollY,
  dpr: window.devicePixelRatio,
  scale: window.visualViewport ? window.visualViewport.scale : 1
}))js";

constexpr std::string_view PASSWORD_FOCUSED = R"js((() => {
  const focused = document.activeElement;
  return focused instanceof HTMLInputElement && focused.type === 'password';
})())js";

base::Json verification(bool matched, std::string_view scope) {
  return {{"matched", matched}, {"scope", scope}};
}

bool same_value(const base::Json& value, const base::Json& equals) {
  if (equals.is_string()) return value.is_string() && value == equals;
  if (equals.is_boolean()) return value.is_boolean() && value == equals;
  return value.is_number() && !value.is_boolean() && value.get<double>() == equals.get<double>();
}

bool positive(const base::Json& record, const char* key) {
  return record.contains(key) && record[key].is_number() && record[key].get<double>() > 0;
}

std::uint32_t big_endian(std::string_view bytes, std::size_t at) {
  std::uint32_t out = 0;
  for (std::size_t i = at; i < at + 4; ++i) out = (out << 8) | static_cast<unsigned char>(bytes[i]);
  return out;
}

// The element resolved for one action, released however the action ends.
class Resolved {
 public:
  explicit Resolved(std::function<void(const std::string&)> release) : release_(std::move(release)) {}
  ~Resolved() {
    if (!id.empty()) release_(id);
  }
  Resolved(const Resolved&) = delete;
  Resolved& operator=(const Resolved&) = delete;
  std::string id;

 private:
  std::function<void(const std::string&)> release_;
};

}  // namespace

// --- Checks and read-back ---------------------------------------------------------------------

void Session::fresh(const ElementRef& item) {
  base::Json tree = tab_call("Accessibility.getPartialAXTree",
                             {{"backendNodeId", item.backend}, {"fetchRelatives", false}});
  const base::Json nodes = tree.value("nodes", base::Json::array());
  for (const auto& node : nodes) {
    if (!node.is_object() || node.value("ignored", false)) continue;
    const auto backend = node.find("backendDOMNodeId");
    if (backend == node.end() || !backend->is_number_integer() ||
        backend->get<long long>() != item.backend)
      continue;
    const base::Json role = ax_value(node, "role");
    if (role.is_string() && role.get<std::string>() == item.role && node_name(node) == item.name &&
        control_state(node) == item.state)
      return;
  }
  refs_.clear();
  throw BrowserError("The control changed since it was observed. Take a fresh browserSnapshot.");
}

std::optional<Expectation> Session::condition(const base::Json& expect) {
  if (expect.is_null()) return std::nullopt;
  base::Json given = expect;
  if (expect.is_string()) {
    const std::string text = expect.get<std::string>();
    if (base::text::strip(text).empty()) return std::nullopt;
    std::optional<base::Json> parsed = base::try_parse_json(text);
    if (!parsed) throw BrowserError("expect must be JSON with ref, field and equals.");
    given = *parsed;
  }
  const bool shaped =
      given.is_object() && given.size() == 3 && given.contains("ref") && given["ref"].is_string() &&
      given.contains("field") && given["field"].is_string() &&
      VERIFY_FIELDS.contains(given["field"].get<std::string>()) && given.contains("equals") &&
      (given["equals"].is_string() || given["equals"].is_number() || given["equals"].is_boolean());
  if (!shaped)
    throw BrowserError("expect requires a fresh ref, a supported field, and a scalar equals.");
  auto named = refs_.find(given["ref"].get<std::string>());
  if (named == refs_.end() || named->second.protected_field)
    throw BrowserError("The verification reference is stale or protected. Inspect the page again.");
  return Expectation{given["field"].get<std::string>(), given["equals"], named->second};
}

bool Session::verify(const Expectation& expected) {
  Resolved element([this](const std::string& id) { release(id); });
  element.id = resolve(expected.element.backend);
  return same_value(page_function(element.id, READBACK, base::Json::array({expected.field})), expected.equals);
}

bool Session::verify_within(const Expectation& expected, const PageIdentity& page, double seconds) {
  const double deadline = base::clock().monotonic() + seconds;
  while (true) {
    if (identity() != page) return false;
    if (verify(expected)) return true;
    if (base::clock().monotonic() >= deadline) return false;
    base::clock().sleep(READBACK_PAUSE);
  }
}

std::string Session::resolve(long long backend) {
  base::Json resolved = tab_call("DOM.resolveNode", {{"backendNodeId", backend}});
  const base::Json object = resolved.value("object", base::Json::object());
  if (!object.contains("objectId") || !object["objectId"].is_string())
    throw BrowserError(CONTROL_UNUSABLE);
  return object["objectId"].get<std::string>();
}

void Session::release(const std::string& object) {
  try {
    tab_call("Runtime.releaseObject", {{"objectId", object}});
  } catch (const BrowserError&) {
    // A page that went away took its objects with it.
  }
}

base::Json Session::page_function(const std::string& object, std::string_view function,
                                  const base::Json& arguments) {
  base::Json values = base::Json::array();
  for (const auto& argument : arguments) values.push_back({{"value", argument}});
  base::Json called = tab_call("Runtime.callFunctionOn", {{"functionDeclaration", function},
                                                          {"objectId", object},
                                                          {"arguments", values},
                                                          {"returnByValue", true}});
  if (called.contains("exceptionDetails")) throw BrowserError(CONTROL_UNUSABLE);
  return called.value("result", base::Json::object()).value("value", base::Json());
}

base::Json Session::page_expression(std::string_view expression) {
  base::Json evaluated =
      tab_call("Runtime.evaluate", {{"expression", expression}, {"returnByValue", true}});
  if (evaluated.contains("exceptionDetails")) throw BrowserError(CONTROL_UNUSABLE);
  return evaluated.value("result", base::Json::object()).value("value", base::Json());
}

base::Json Session::viewport() {
  base::Json record = page_expression(VIEWPORT);
  if (!record.is_object() || !positive(record, "width") || !positive(record, "height"))
    throw BrowserError("The selected tab has no usable viewport.");
  return record;
}

void Session::press_key(const std::string& name, const char* unknown) {
  auto key = std::find_if(KEYS.begin(), KEYS.end(), [&](const Key& k) { return name == k.name; });
  if (key == KEYS.end()) throw BrowserError(unknown);
  base::Json down = {{"type", "keyDown"}, {"key", key->name}, {"windowsVirtualKeyCode", key->code}};
  if (name == "Enter") down["text"] = "\r";
  tab_call("Input.dispatchKeyEvent", down);
  tab_call("Input.dispatchKeyEvent",
           {{"type", "keyUp"}, {"key", key->name}, {"windowsVirtualKeyCode", key->code}});
}

void Session::mouse(const char* type, double x, double y, const char* button, int buttons) {
  base::Json event = {{"type", type}, {"x", x}, {"y", y}, {"button", button}, {"buttons", buttons}};
  if (std::string_view(type) != "mouseMoved") event["clickCount"] = 1;
  tab_call("Input.dispatchMouseEvent", event);
}

// --- browserAct -------------------------------------------------------------------------------

base::Json Session::act(const std::string& action, const std::string& ref, const std::string& text,
                        const base::Json& expect, const Confirm& confirm) {
  if (!document_ || identity() != *document_) {
    refs_.clear();
    throw BrowserError("The page changed. Call browserSnapshot and use a fresh reference.");
  }
  static const std::set<std::string> ACTIONS = {"key", "type", "click", "hover", "scroll", "select"};
  if (!ACTIONS.contains(action)) throw BrowserError("Use click, type, select, key, scroll or hover.");
  std::optional<ElementRef> element;
  if (auto named = refs_.find(ref); !ref.empty() && named != refs_.end()) element = named->second;
  const bool needs_element = action != "key" && action != "scroll";
  if (!element && (needs_element || !ref.empty())) throw BrowserError(STALE_REFERENCE);
  if (element && element->protected_field) throw BrowserError(PROTECTED);
  if (base::text::length(text) > TEXT_LIMIT) throw BrowserError(TOO_LONG);
  const std::optional<Expectation> expected = condition(expect);

  if (action == "key" || action == "click" || action == "select") {
    std::string details =
        action + ": " + (element ? element->name : text) + "\nPage: " + document_->url;
    if (action == "select") details += "\nOption: " + text;
    if (!allowed(confirm, question("Allow this browser action?", details, "Allow")))
      return receipt(receipt_status::BLOCKED, std::nullopt,
                     {{"reason", "The user did not allow the action."}});
  }
  if (identity() != *document_) {
    refs_.clear();
    throw BrowserError(CHANGED_WHILE_ASKED);
  }
  if (element) fresh(*element);
  if (expected) fresh(expected->element);

  const std::optional<DesktopState> before = desktop();
  const PageIdentity document = *document_;
  capture_.reset();
  refs_.clear();

  base::Json details = {{"action", action}};
  std::string_view status = receipt_status::PERFORMED_UNVERIFIED;
  try {
    Resolved target([this](const std::string& id) { release(id); });
    if (element) target.id = resolve(element->backend);
    if (action == "type" || action == "select") {
      bool matched = false;
      std::string_view scope;
      if (action == "type") {
        scope = "field value only";
        page_function(target.id, FOCUS_AND_SELECT);
        tab_call("Input.insertText", {{"text", text}});
        const base::Json value = page_function(target.id, VALUE);
        matched = value.is_string() && value.get<std::string>() == text;
      } else {
        scope = "selected option only";
        page_function(target.id, CHOOSE_OPTION, base::Json::array({text}));
        const base::Json chosen = page_function(target.id, SELECTED_OPTION);
        matched = chosen.is_object() && (chosen.value("label", base::Json()) == text ||
                                         chosen.value("value", base::Json()) == text);
      }
      matched = matched && identity() == document && (!expected || verify(*expected));
      details["verification_scope"] = scope;
      details["verification"] = verification(matched, scope);
      if (matched) status = receipt_status::VERIFIED;
    } else {
      if (action == "click") {
        page_function(target.id, CLICK);
      } else if (action == "hover") {
        const base::Json point = page_function(target.id, HOVER_POINT);
        if (!point.is_object() || !point.value("x", base::Json()).is_number() ||
            !point.value("y", base::Json()).is_number())
          throw BrowserError(CONTROL_UNUSABLE);
        tab_call("Input.dispatchMouseEvent", {{"type", "mouseMoved"},
                                              {"x", point["x"]},
                                              {"y", point["y"]},
                                              {"button", "none"}});
      } else if (action == "key") {
        press_key(text,
                  "Supported keys: Enter, Tab, Escape, Backspace, ArrowDown, ArrowUp, ArrowLeft, "
                  "ArrowRight");
      } else {
        if (text != "up" && text != "down") throw BrowserError("Scroll text must be up or down.");
        page_expression(text == "down" ? "window.scrollBy(0, 600)" : "window.scrollBy(0, -600)");
      }
      details["verification"] = nullptr;
      if (expected) {
        const bool matched = verify_within(*expected, document, READBACK_WINDOW);
        details["verification"] = verification(matched, "one final field, not the whole task");
        if (matched) status = receipt_status::VERIFIED;
      }
    }
  } catch (const BrowserError& failure) {
    status = receipt_status::PERFORMED_UNVERIFIED;
    details["reason"] = failure.what();
  }
  details["read_again"] = "browserSnapshot";
  return receipt(status, before, details);
}

// --- browserScreenshot ------------------------------------------------------------------------

base::Json Session::screenshot() {
  const PageIdentity page = identity();
  const base::Json view = viewport();
  base::Json shot = tab_call("Page.captureScreenshot", {{"format", "png"},
                                                        {"fromSurface", true},
                                                        {"captureBeyondViewport", false}});
  std::optional<std::string> png;
  const base::Json data = shot.value("data", base::Json());
  // Base64 takes four characters for three bytes: anything longer cannot fit the limit.
  if (data.is_string() && data.get_ref<const std::string&>().size() <= (SCREENSHOT_LIMIT + 2) / 3 * 4)
    png = base::unbase64_strict(data.get<std::string>());
  if (!png || png->size() > SCREENSHOT_LIMIT || png->size() < 24 ||
      png->compare(0, 8, PNG_SIGNATURE, 8) != 0)
    throw BrowserError("Chrome did not return a usable viewport PNG.");
  if (identity() != page || viewport() != view) {
    capture_.reset();
    throw BrowserError("The tab navigated or scrolled during capture. Take a fresh screenshot.");
  }
  if (!document_ || *document_ != page) {
    document_ = page;
    refs_.clear();
  }
  capture_ = Capture{base::uuid_hex(), *target_, page,
                     view,             big_endian(*png, 16), big_endian(*png, 20),
                     base::clock().monotonic()};
  base::Json record = base::Json::object();
  record["status"] = "observed";
  record["capture"] = capture_->id;
  record["tab"] = *target_;
  record["profile"] = browser_->profile().name;
  record["url"] = page.url;
  record["image_width"] = capture_->width;
  record["image_height"] = capture_->height;
  record["css_width"] = view["width"];
  record["css_height"] = view["height"];
  record["coordinates"] = "Use image pixels with browserVisual; one action consumes this capture.";
  return {{"text", base::dump(record)},
          {"png", base::Json::binary(std::vector<std::uint8_t>(png->begin(), png->end()))}};
}

// --- browserVisual ----------------------------------------------------------------------------

base::Json Session::visual(const std::string& action, const std::string& capture,
                           const base::Json& points, const std::string& text,
                           const base::Json& expect, const Confirm& confirm) {
  if (!capture_ || capture_->id != capture || !target_ || capture_->target != *target_ ||
      base::clock().monotonic() - capture_->time > CAPTURE_LIFETIME)
    throw BrowserError(STALE_CAPTURE);
  static const std::set<std::string> ACTIONS = {"key", "drag", "type", "click", "hover"};
  if (!ACTIONS.contains(action)) throw BrowserError("Visual actions: click, hover, drag, type or key.");
  base::Json pairs = points;
  if (points.is_string()) {
    std::optional<base::Json> parsed = base::try_parse_json(points.get<std::string>());
    if (!parsed) throw BrowserError("points must be image-pixel pairs, e.g. [[100,200]].");
    pairs = *parsed;
  }
  const std::size_t wanted = action == "drag" ? 2 : (action == "click" || action == "hover") ? 1 : 0;
  if (!pairs.is_array() || pairs.size() != wanted)
    throw BrowserError("This visual action has the wrong number of coordinate pairs.");
  const Capture shot = *capture_;
  std::vector<std::array<double, 2>> css;
  for (const auto& pair : pairs) {
    const bool numbers = pair.is_array() && pair.size() == 2 && pair[0].is_number() &&
                         pair[1].is_number() && std::isfinite(pair[0].get<double>()) &&
                         std::isfinite(pair[1].get<double>());
    const double x = numbers ? pair[0].get<double>() : -1;
    const double y = numbers ? pair[1].get<double>() : -1;
    if (!numbers || x < 0 || y < 0 || x >= static_cast<double>(shot.width) ||
        y >= static_cast<double>(shot.height))
      throw BrowserError("Coordinates must lie inside the captured image.");
    css.push_back({x * shot.viewport["width"].get<double>() / static_cast<double>(shot.width),
                   y * shot.viewport["height"].get<double>() / static_cast<double>(shot.height)});
  }
  if (base::text::length(text) > TEXT_LIMIT) throw BrowserError(TOO_LONG);
  const std::optional<Expectation> expected = condition(expect);

  if (action != "hover") {
    const std::string details =
        action + ": " + base::dump(pairs) + "\nPage: " + shot.identity.url + "\n" + text;
    if (!allowed(confirm, question("Allow this visual browser action?", details, "Allow")))
      return receipt(receipt_status::BLOCKED, std::nullopt,
                     {{"reason", "The user did not allow the visual action."}});
  }
  if (identity() != shot.identity || viewport() != shot.viewport) {
    capture_.reset();
    throw BrowserError("The page or viewport changed after capture. Take a fresh screenshot.");
  }
  if (expected) fresh(expected->element);
  if (action == "type" && page_expression(PASSWORD_FOCUSED) == true)
    throw BrowserError("Enter passwords manually through browserShow.");

  const std::optional<DesktopState> before = desktop();
  capture_.reset();
  refs_.clear();

  base::Json details = {{"action", action}};
  std::string_view status = receipt_status::PERFORMED_UNVERIFIED;
  bool pressed = false;
  std::array<double, 2> last{};
  auto move = [&](const char* type, const std::array<double, 2>& at, const char* button, int buttons) {
    last = at;
    mouse(type, at[0], at[1], button, buttons);
  };
  try {
    if (action == "hover" || action == "click" || action == "drag") {
      move("mouseMoved", css[0], "none", 0);
      if (action != "hover") {
        move("mousePressed", css[0], "left", 1);
        pressed = true;
        std::array<double, 2> end = css[0];
        if (action == "drag") {
          end = css[1];
          for (int k = 1; k <= DRAG_STEPS; ++k) {
            const double f = static_cast<double>(k) / DRAG_STEPS;
            move("mouseMoved",
                 {css[0][0] + (css[1][0] - css[0][0]) * f, css[0][1] + (css[1][1] - css[0][1]) * f},
                 "left", 1);
          }
        }
        move("mouseReleased", end, "left", 0);
        pressed = false;
      }
    } else if (action == "type") {
      tab_call("Input.insertText", {{"text", text}});
    } else {
      press_key(text, "Use Enter, Tab, Escape, Backspace or an Arrow key.");
    }
    details["verification"] = nullptr;
    if (expected) {
      const bool matched = identity() == shot.identity && verify(*expected);
      details["verification"] = verification(matched, "one final field, not the whole task");
      if (matched) status = receipt_status::VERIFIED;
    }
    details["read_again"] = "browserScreenshot or browserSnapshot";
  } catch (const BrowserError& failure) {
    if (pressed) {
      try {
        mouse("mouseReleased", last[0], last[1], "left", 0);
      } catch (const BrowserError&) {
        // The button is released on a best effort; the receipt already says to look again.
      }
    }
    status = receipt_status::PERFORMED_UNVERIFIED;
    details["reason"] = failure.what();
    details["read_again"] = "browserScreenshot";
  }
  return receipt(status, before, details);
}

// --- browserExportPDF -------------------------------------------------------------------------

base::Json Session::export_pdf(const std::string& destination, const Confirm& confirm) {
  const PageIdentity page = identity();
  const fs::path target = file_ops::available(file_ops::path(destination));
  if (base::text::lower(target.extension().string()) != ".pdf" ||
      !fs::is_directory(target.parent_path()))
    throw BrowserError("Choose a .pdf path in an existing folder.");
  if (!allowed(confirm, question("Export this browser page as PDF?",
                                 page.url + "\n\u2192 " + target.string(), "Export PDF")))
    return receipt(receipt_status::BLOCKED, std::nullopt,
                   {{"reason", "The user did not allow exporting the PDF."}});
  if (identity() != page) throw BrowserError(CHANGED_WHILE_ASKED);

  const std::optional<DesktopState> before = desktop();
  base::Json printed =
      tab_call("Page.printToPDF", {{"printBackground", true}, {"preferCSSPageSize", true}});
  const base::Json data = printed.value("data", base::Json());
  std::optional<std::string> pdf;
  if (data.is_string()) pdf = base::unbase64_strict(data.get<std::string>());
  if (!pdf || !pdf->starts_with("%PDF-")) throw BrowserError("Chrome did not return a PDF.");

  file_ops::Fingerprint fingerprint;
  {
    base::files::TemporaryFolder staging(platform::temporary_directory(), "orvessa-pdf-");
    const fs::path written = staging.path() / "page.pdf";
    base::files::write_atomic(written, *pdf, 0600);
    fingerprint = file_ops::copy_verified(written, target);
  }
  const bool matched = identity() == page;
  base::Json details = {{"action", "export_pdf"},
                        {"path", target.string()},
                        {"fingerprint", fingerprint},
                        {"verification",
                         verification(matched, "PDF file saved and read back for the selected page")}};
  return receipt(matched ? receipt_status::VERIFIED : receipt_status::PERFORMED_UNVERIFIED, before,
                 details);
}

}  // namespace memory
