#include "mac/focused_field.h"

#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

#include "base/clock.h"
#include "base/direction_marks.h"
#include "base/text.h"
#include "base/url.h"
#include "core/layout.h"
#include "mac/ax.h"
#include "mac/dispatch.h"
#include "mac/field_kinds.h"
#include "mac/first_screen.h"
#include "mac/interface.h"
#include "platform/desktop/screen.h"
#include "platform/desktop/workspace.h"

namespace mac {

namespace ax = platform::ax;
using platform::ax::Element;
using platform::ax::Value;

namespace {

// ---- Handles

std::mutex handles_mu;
std::vector<std::weak_ptr<Field>> handles;

template <class Same>
core::FieldRef intern(Same same, Field made) {
  std::lock_guard lock(handles_mu);
  std::erase_if(handles, [](const auto& w) { return w.expired(); });
  for (const auto& w : handles)
    if (auto f = w.lock(); f && same(*f)) return core::FieldRef::of(f);
  auto f = std::make_shared<Field>(std::move(made));
  handles.push_back(f);
  return core::FieldRef::of(f);
}

std::shared_ptr<Field> field_ptr(const core::FieldRef& ref) {
  return ref ? ref.as<Field>() : nullptr;
}

// ---- Units

long to_units(const std::string& text, long index) {
  return static_cast<long>(
      base::text::cp_to_u16(text, static_cast<std::size_t>(std::max(0L, index))));
}
long to_index(const std::string& text, long units) {
  return static_cast<long>(
      base::text::u16_to_cp(text, static_cast<std::size_t>(std::max(0L, units))));
}
std::string units_slice(const std::string& text, long location, long length) {
  std::u16string u = base::text::to_u16(text);
  if (location < 0 || length <= 0 || location >= static_cast<long>(u.size())) return {};
  return base::text::from_u16(u.substr(location, length));
}
// The UTF-16 range of the one character that ends at `end` (two units for a surrogate pair).
ax::Range character_before(const std::u16string& units, long end) {
  long start = end - 1;
  if (start > 0 && start < static_cast<long>(units.size()) && units[start] >= 0xDC00 &&
      units[start] <= 0xDFFF && units[start - 1] >= 0xD800 && units[start - 1] <= 0xDBFF)
    --start;
  return {start, end - start};
}
long count_line_feeds(std::string_view text) {
  return static_cast<long>(std::count(text.begin(), text.end(), '\n'));
}
bool blank(const std::optional<std::string>& text) {
  return !text || base::text::strip(*text).empty();
}
std::optional<std::string> non_blank(std::optional<std::string> text) {
  if (blank(text)) return std::nullopt;
  return text;
}

// ---- Accessibility reads

std::string role_of(const Element& e) { return _ax_text(e, "AXRole").value_or(""); }
std::string subrole_of(const Element& e) { return _ax_text(e, "AXSubrole").value_or(""); }

// The text of a field: its AXValue when that is text, the empty text for a text area or text
// field that has no value, nothing otherwise.
std::optional<std::string> text_of(const Element& e) {
  Value v;
  if (ax::copy_attribute_value(e, "AXValue", v) == ax::Success) {
    if (const auto* s = v.get<std::string>()) return *s;
    return std::nullopt;
  }
  std::string role = role_of(e);
  if (role == "AXTextArea" || role == "AXTextField") return std::string();
  return std::nullopt;
}

std::optional<ax::Range> selected_range(const Element& e) {
  auto v = _ax(e, "AXSelectedTextRange");
  if (!v) return std::nullopt;
  if (const auto* r = v->get<ax::Range>()) return *r;
  return std::nullopt;
}

std::optional<Value> parameterized(const Element& e, std::string_view name, const Value& param) {
  Value out;
  if (ax::copy_parameterized_attribute_value(e, name, param, out) != ax::Success)
    return std::nullopt;
  return out;
}

std::optional<std::string> parameterized_text(const Element& e, std::string_view name,
                                              const Value& param) {
  auto v = parameterized(e, name, param);
  if (!v) return std::nullopt;
  if (const auto* s = v->get<std::string>()) return *s;
  return std::nullopt;
}

bool settable(const Element& e, std::string_view attribute) {
  bool yes = false;
  return ax::is_attribute_settable(e, attribute, yes) == ax::Success && yes;
}

bool set_units_caret(const Element& e, long units) {
  return ax::set_attribute_value(e, "AXSelectedTextRange", ax::Range{units, 0}) == ax::Success;
}

// A text bound counts only when its height is plausible for a line of text.
std::optional<ScreenRect> counted(const std::optional<Value>& bound) {
  if (!bound) return std::nullopt;
  const auto* r = bound->get<ax::Rect>();
  if (!r || !(r->height > 0 && r->height < 80)) return std::nullopt;
  return ScreenRect{r->x + r->width, r->y, r->width, r->height};
}

bool editable_element(const Element& e) {
  return settable(e, "AXValue") && role_of(e) != "AXWebArea";
}

std::string joined_labels(const Element& e, std::initializer_list<std::string_view> names) {
  std::vector<std::string> parts;
  for (auto name : names) parts.push_back(_ax_label(e, name));
  return base::text::join(parts, " ");
}

}  // namespace

core::FieldRef field_of(const Element& element) {
  return intern([&](const Field& f) { return !f.own && f.element == element; },
                Field{element, nullptr});
}

core::FieldRef field_of(const std::shared_ptr<platform::TextView>& view) {
  return intern([&](const Field& f) { return f.own == view; }, Field{{}, view});
}

// Names are compared with the user's lists of applications, which hold no direction marks
// (WhatsApp's own name begins with one).
std::string front_app() {
  auto front = platform::workspace::frontmost_application();
  return front ? base::text::without_marks(front->localized_name) : std::string();
}

namespace detail {

std::pair<core::FieldRef, std::optional<std::string>> _own_text() {
  auto read = []() -> std::optional<std::pair<core::FieldRef, std::string>> {
    auto window = platform::application::key_window();
    if (!window) return std::nullopt;
    auto view = std::dynamic_pointer_cast<platform::TextView>(window->first_responder());
    // The row editor of the Settings dictionary list and the clipboard window's text views
    // are no fields to correct.
    if (!view || !view->is_editable() || view->delegate_identifier == "dictionary")
      return std::nullopt;
    if (interface().is_clipboard_panel(*window)) return std::nullopt;
    return std::pair{field_of(view), view->string()};
  };
  auto found = _main_sync(read);
  if (!found) return {core::FieldRef(), std::nullopt};
  return {found->first, found->second};
}

bool _generated_only(const Element& field) {
  std::vector<Element> stack{field};
  bool generated = false;
  for (int taken = 0; taken < 50 && !stack.empty(); ++taken) {
    Element e = stack.back();
    stack.pop_back();
    for (auto& child : _children(e)) {
      if (role_of(child) != "AXStaticText") {
        stack.push_back(child);
        continue;
      }
      auto value = _ax_text(child, "AXValue");
      if (!value || value->empty()) continue;
      // Chromium numbers the text it draws from a style sheet below zero.
      std::string id;
      if (auto v = _ax(child, "ChromeAXNodeId")) {
        if (const auto* s = v->get<std::string>())
          id = *s;
        else if (const auto* n = v->get<double>())
          id = std::floor(*n) == *n ? fmt::format("{}", static_cast<long long>(*n))
                                    : fmt::format("{}", *n);
      }
      if (!id.starts_with("-")) return false;
      generated = true;
    }
  }
  return generated;
}

}  // namespace detail

std::pair<core::FieldRef, std::optional<std::string>> focused_text() {
  auto front = platform::workspace::frontmost_application();
  if (!front) return {};
  // Accessibility aimed at this process would run AppKit off the main thread.
  static const pid_t own = ::getpid();
  if (front->pid == own) return detail::_own_text();
  Element app = ax::create_application(front->pid);
  if (!app) return {};
  auto focused = [&]() -> std::optional<Element> {
    auto v = _ax(app, "AXFocusedUIElement");
    if (const Element* e = v ? v->get<Element>() : nullptr; e && *e) return *e;
    return std::nullopt;
  };
  auto element = focused();
  if (!element) {
    // Chromium and Electron applications build their tree only once asked to; both stay set.
    ax::set_attribute_value(app, "AXEnhancedUserInterface", true);
    ax::set_attribute_value(app, "AXManualAccessibility", true);
    element = focused();
    if (!element) return {};
  }
  auto text = text_of(*element);
  if (text && !text->empty()) {
    if (_ax_text(*element, "AXPlaceholderValue") == *text || detail::_generated_only(*element))
      text = std::string();
  }
  return {field_of(*element), text};
}

std::string focused_label() {
  auto [ref, text] = focused_text();
  auto f = field_ptr(ref);
  if (!f || f->own) return {};
  return _ax_label(f->element, "AXDescription");
}

bool own_field(const core::FieldRef& field) {
  auto f = field_ptr(field);
  return f && f->own;
}

bool private_field(const core::FieldRef& field) {
  auto f = field_ptr(field);
  if (!f) return false;
  return f->own || subrole_of(f->element) == "AXSecureTextField";
}

std::optional<std::string> field_value(const core::FieldRef& field) {
  auto f = field_ptr(field);
  if (!f) return std::nullopt;
  if (f->own) return _main_sync([view = f->own] { return view->string(); });
  return text_of(f->element);
}

bool focused_editable(const core::FieldRef& field) {
  auto f = field_ptr(field);
  if (!f) return false;
  return f->own || editable_element(f->element);
}

bool search_field(const core::FieldRef& field) {
  auto f = field_ptr(field);
  if (!f || f->own) return false;
  const Element& e = f->element;
  return detail::_search_label(
      role_of(e), subrole_of(e),
      joined_labels(e, {"AXDescription", "AXTitle", "AXPlaceholderValue"}));
}

bool message_box(const core::FieldRef& field) {
  auto f = field_ptr(field);
  if (!f || f->own) return false;
  return detail::_message_label(base::text::strip(
      joined_labels(f->element, {"AXPlaceholderValue", "AXDescription", "AXTitle"})));
}

bool name_selection_field(const core::FieldRef& field) {
  auto f = field_ptr(field);
  if (!f || f->own || message_box(field)) return false;
  std::string app = base::text::lower(base::text::without_marks(front_app()));
  bool slack = app == "slack";
  bool calendar = app == "calendar" || app == "google calendar";
  std::vector<std::string> labels;
  Element e = f->element;
  for (int depth = 0; depth < 30 && e; ++depth) {
    if (depth <= 2)
      for (auto name : {"AXDescription", "AXTitle", "AXPlaceholderValue", "AXHelp", "AXIdentifier",
                        "AXDOMIdentifier"})
        labels.push_back(_ax_label(e, name));
    std::string role = role_of(e);
    if (role == "AXWebArea") {
      if (auto url = _ax_text(e, "AXURL"))
        if (auto parts = base::url::parse(*url)) {
          slack = slack || detail::_slack_host(parts->host);
          calendar = calendar || detail::_calendar_host(parts->host);
        }
      break;
    }
    if (role == "AXWindow" || role == "AXApplication") break;
    auto parent = _ax(e, "AXParent");
    const Element* p = parent ? parent->get<Element>() : nullptr;
    e = p ? *p : Element();
  }
  if (!slack && !calendar) return false;
  return detail::_names_labels(role_of(f->element), subrole_of(f->element), labels);
}

std::optional<long> caret(const core::FieldRef& field) {
  auto f = field_ptr(field);
  if (!f) return std::nullopt;
  if (f->own)
    return _main_sync([view = f->own] {
      auto r = view->selected_range();
      return to_index(view->string(), r.location + r.length);
    });
  auto range = selected_range(f->element);
  if (!range) return std::nullopt;
  long end = range->location + range->length;
  auto text = text_of(f->element);
  return text ? to_index(*text, end) : end;
}

bool caret_at_end(const core::FieldRef& field, const std::string& text) {
  auto f = field_ptr(field);
  if (!f) return false;
  long length = static_cast<long>(base::text::u16_length(text));
  if (f->own)
    return _main_sync([view = f->own, length] {
             auto r = view->selected_range();
             return r.location + r.length == length;
           })
        .value_or(false);
  auto range = selected_range(f->element);
  if (!range) return false;
  long end = range->location + range->length;
  if (end == length) return true;
  // Some applications count no position for a line break.
  return end == length - count_line_feeds(text) &&
         blank(parameterized_text(f->element, "AXStringForRange", ax::Range{end, 1}));
}

std::optional<std::string> field_selection(const core::FieldRef& field) {
  auto f = field_ptr(field);
  if (!f || f->own) return std::nullopt;
  auto text = _ax_text(f->element, "AXSelectedText");
  if (!text || text->empty()) return std::nullopt;
  return text;
}

namespace detail {

std::optional<std::string> _selection_by_range(const core::FieldRef& field,
                                               const std::string& text) {
  auto f = field_ptr(field);
  if (!f || f->own) return std::nullopt;
  const Element& e = f->element;
  if (auto markers = _ax(e, "AXSelectedTextMarkerRange"))
    if (auto s = non_blank(parameterized_text(e, "AXStringForTextMarkerRange", *markers))) return s;
  auto range = selected_range(e);
  if (!range || range->length == 0) return std::nullopt;
  if (auto s = non_blank(parameterized_text(e, "AXStringForRange", *range))) return s;
  auto slice = units_slice(text, range->location, range->length);
  if (slice.empty()) return std::nullopt;
  return slice;
}

}  // namespace detail

std::optional<std::string> selected_text(bool whole, bool copy) {
  auto copied = [] { return non_blank(interface().copy_selection()); };
  auto [ref, text] = focused_text();
  auto f = field_ptr(ref);
  if (!f) return copy ? copied() : std::nullopt;
  if (f->own) {
    auto picked = _main_sync([view = f->own, whole]() -> std::optional<std::string> {
      std::string all = view->string();
      auto r = view->selected_range();
      std::string slice = units_slice(all, r.location, r.length);
      if (!slice.empty()) return slice;
      return whole ? std::optional<std::string>(all) : std::nullopt;
    });
    if (!picked && whole) picked = text;
    return non_blank(picked);
  }
  const Element& e = f->element;
  bool editable = editable_element(e);
  // An editable field asks only itself; elsewhere the selection may belong to an ancestor.
  std::optional<std::string> read = _ax_text(e, "AXSelectedText");
  if (!editable && blank(read)) {
    Element at = e;
    for (int asked = 1; asked < 40 && blank(read); ++asked) {
      auto parent = _ax(at, "AXParent");
      const Element* p = parent ? parent->get<Element>() : nullptr;
      if (!p || !*p) break;
      at = *p;
      read = _ax_text(at, "AXSelectedText");
    }
  }
  std::optional<std::string> result = read;
  if (editable) {
    if (blank(result)) {
      result = detail::_selection_by_range(ref, text.value_or(""));
    } else if (copy) {
      // The copy also keeps the selection's formatting for a styled paste.
      if (auto c = copied()) result = c;
    }
    if (blank(result) && whole) result = text;
  }
  if (!editable || (blank(text) && blank(result))) {
    if (copy) {
      if (auto c = copied()) return c;
    }
    return non_blank(read);
  }
  return non_blank(result);
}

namespace detail {

void _set_caret(const core::FieldRef& field, long index) {
  auto f = field_ptr(field);
  if (!f) return;
  if (f->own) {
    _main_sync([view = f->own, index] {
      view->set_selected_range({to_units(view->string(), index), 0});
    });
    return;
  }
  auto text = text_of(f->element);
  set_units_caret(f->element, text ? to_units(*text, index) : index);
}

}  // namespace detail

void set_text(const core::FieldRef& field, const std::string& old_text,
              const std::string& new_text) {
  auto f = field_ptr(field);
  if (!f || old_text == new_text) return;
  auto span = core::diff_span(old_text, new_text);
  long start = static_cast<long>(span.start);
  long length = static_cast<long>(span.length);
  long grow = static_cast<long>(base::text::length(new_text)) -
              static_cast<long>(base::text::length(old_text));
  auto carry = [start, length, grow](long c) { return c >= start + length ? c + grow : c; };
  ax::Range stretch{to_units(old_text, start),
                    to_units(old_text, start + length) - to_units(old_text, start)};

  if (f->own) {
    // By value: a call that outlives its time-out still runs on the main thread.
    _main_sync([carry, stretch, span, new_text, view = f->own] {
      std::string now = view->string();
      auto r = view->selected_range();
      long caret_at = carry(to_index(now, r.location + r.length));
      view->set_selected_range({stretch.location, stretch.length});
      view->insert_text(span.replacement);
      view->set_selected_range({to_units(new_text, caret_at), 0});
    });
    return;
  }
  const Element& e = f->element;
  long caret_at = start + static_cast<long>(base::text::length(span.replacement));
  if (auto r = selected_range(e)) caret_at = carry(to_index(old_text, r->location + r->length));
  // Only the changed stretch is replaced: a whole new value is laid out anew, and where the
  // text's direction changes in that layout the caret lands at the wrong end.
  if (ax::set_attribute_value(e, "AXSelectedTextRange", stretch) == ax::Success &&
      ax::set_attribute_value(e, "AXSelectedText", span.replacement) == ax::Success) {
    set_units_caret(e, to_units(new_text, caret_at));
    return;
  }
  ax::set_attribute_value(e, "AXValue", new_text);
  set_units_caret(e, static_cast<long>(base::text::u16_length(new_text)));
}

namespace detail {

bool _select_all() {
  auto [ref, text] = focused_text();
  auto f = field_ptr(ref);
  if (!f) return false;
  if (f->own) return _main_sync([view = f->own] { view->select_all(); });
  const Element& e = f->element;
  // A terminal drawn in a web view takes no selection of its text.
  if (auto classes = _ax(e, "AXDOMClassList"))
    if (const auto* list = classes->get<Value::Array>())
      for (const auto& c : *list)
        if (const auto* s = c.get<std::string>(); s && *s == "xterm-helper-textarea") return false;
  long n = 0;
  if (auto count = _ax(e, "AXNumberOfCharacters"))
    if (const auto* d = count->get<double>()) n = static_cast<long>(*d);
  std::vector<long> candidates{n};
  long without_breaks = n - count_line_feeds(text.value_or(""));
  if (n > 0 && without_breaks != n) candidates.push_back(without_breaks);
  for (long candidate : candidates) {
    if (candidate == 0) continue;
    if (ax::set_attribute_value(e, "AXSelectedTextRange", ax::Range{0, candidate}) != ax::Success)
      continue;
    for (int poll = 0; poll < 20; ++poll) {
      if (poll > 0) base::clock().sleep(0.02);
      if (selected_range(e) == ax::Range{0, candidate}) return true;
    }
  }
  return false;
}

}  // namespace detail

std::optional<ScreenRect> _caret_rect(const core::FieldRef& field, bool fallback,
                                      std::optional<long> at) {
  auto f = field_ptr(field);
  if (!f) return std::nullopt;
  if (f->own) {
    return _main_sync([view = f->own, at]() -> std::optional<ScreenRect> {
      std::string all = view->string();
      std::u16string units = base::text::to_u16(all);
      long end;
      if (at) {
        end = to_units(all, *at + 1);
      } else {
        auto r = view->selected_range();
        end = r.location + r.length;
      }
      ax::Range before = end > 0 ? character_before(units, end) : ax::Range{0, 0};
      auto r = view->first_rect_for_character_range({before.location, before.length});
      if (!(r.height > 0 && r.height < 80)) return std::nullopt;
      double h = first_screen_height();
      return ScreenRect{r.x + r.width, h - r.y - r.height, r.width, r.height};
    });
  }
  const Element& e = f->element;
  if (!at) {
    if (auto markers = _ax(e, "AXSelectedTextMarkerRange")) {
      auto bound = parameterized(e, "AXBoundsForTextMarkerRange", *markers);
      const auto* r = bound ? bound->get<ax::Rect>() : nullptr;
      if (r && r->width <= 2) {
        if (auto c = counted(bound)) return c;
      } else if (r) {
        // A selection: measure a collapsed range at its end, where the caret is.
        if (auto end = parameterized(e, "AXEndTextMarkerForTextMarkerRange", *markers))
          if (auto collapsed = parameterized(e, "AXTextMarkerRangeForUnorderedTextMarkers",
                                             Value::Array{*end, *end}))
            if (auto c = counted(parameterized(e, "AXBoundsForTextMarkerRange", *collapsed)))
              return c;
      }
    }
  }
  auto text = text_of(e);
  std::u16string units = base::text::to_u16(text.value_or(""));
  std::optional<long> end;
  if (at) {
    end = text ? to_units(*text, *at + 1) : *at + 1;
  } else if (auto r = selected_range(e)) {
    end = r->location + r->length;
  }
  if (end && *end > 0) {
    ax::Range before = character_before(units, *end);
    if (auto c = counted(parameterized(e, "AXBoundsForRange", before))) return c;
    // Applications that give no bounds for the field may give them for its pieces of text.
    if (text) {
      std::vector<Element> pieces;
      std::function<void(const Element&, int)> collect = [&](const Element& parent, int depth) {
        for (auto& child : _children(parent)) {
          if (role_of(child) == "AXStaticText")
            pieces.push_back(child);
          else if (depth < 4)
            collect(child, depth + 1);
        }
      };
      collect(e, 1);
      long p = 0;
      long i = before.location;
      for (const auto& piece : pieces) {
        auto value = _ax_text(piece, "AXValue");
        if (!value || value->empty()) continue;
        std::u16string piece_units = base::text::to_u16(*value);
        auto q = units.find(piece_units, static_cast<std::size_t>(p));
        if (q == std::u16string::npos) continue;
        long qs = static_cast<long>(q);
        if (i >= qs && i < qs + static_cast<long>(piece_units.size())) {
          if (auto c = counted(
                  parameterized(piece, "AXBoundsForRange", ax::Range{i - qs, before.length})))
            return c;
          break;
        }
        p = qs + static_cast<long>(piece_units.size());
      }
    }
  }
  if (!fallback) return std::nullopt;
  auto pos = _ax_pair(e, "AXPosition", PairKind::point);
  auto size = _ax_pair(e, "AXSize", PairKind::size);
  if (!pos || !size) return std::nullopt;
  return ScreenRect{pos->first + size->first - 32, pos->second, 0, std::min(size->second, 24.0)};
}

std::optional<ScreenRect> _message_box_rect(const core::FieldRef& field) {
  auto f = field_ptr(field);
  if (!f || f->own) return std::nullopt;
  auto pos = _ax_pair(f->element, "AXPosition", PairKind::point);
  auto size = _ax_pair(f->element, "AXSize", PairKind::size);
  if (!pos || !size) return std::nullopt;
  auto [x, y] = *pos;
  auto [w, h] = *size;
  double line = std::min(h, 20.0);
  double start = interface().rtl() ? x + w - 12 : x + 12;
  return ScreenRect{start, y + (h - line) / 2, 0, line};
}
}  // namespace mac
