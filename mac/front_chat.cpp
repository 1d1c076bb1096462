#include "mac/front_chat.h"

#include <unistd.h>

#include <cmath>
#include <filesystem>

#include "base/direction_marks.h"
#include "base/text.h"
#include "base/url.h"
#include "mac/ax.h"
#include "mac/focused_field.h"

namespace mac {
namespace detail {

namespace ax = platform::ax;
namespace text = base::text;

namespace {

constexpr std::size_t WEB_AREA_WALK = 400;
constexpr std::size_t CHAT_WALK = 3000;
constexpr int PAGE_CLIMB = 80;
constexpr std::size_t WINDOW_TEXT_WALK = 8000;

}  // namespace

std::string _collapsed(std::string_view s) { return text::join(text::split_ws(s), " "); }

std::string _text(const std::optional<ax::Value>& value) {
  if (!value || value->empty()) return "";
  if (const auto* url = value->get<ax::Url>()) return url->absolute;
  std::string out;
  if (const auto* s = value->get<std::string>()) {
    out = *s;
  } else if (const auto* n = value->get<double>()) {
    out = *n == std::floor(*n) && std::abs(*n) < 1e15 ? std::to_string(static_cast<long long>(*n))
                                                      : std::to_string(*n);
  } else if (const auto* b = value->get<bool>()) {
    out = *b ? "True" : "False";
  } else {
    return "";
  }
  return text::strip(base::text::without_marks(out));
}

std::string _ax_words(const Element& element) {
  for (const char* attribute : {"AXValue", "AXDescription", "AXTitle"}) {
    auto v = _ax(element, attribute);
    const auto* s = v ? v->get<std::string>() : nullptr;
    if (!s || text::strip(*s).empty()) continue;
    return _collapsed(base::text::without_marks(*s));
  }
  return "";
}

std::string _role(const Element& element) { return _ax_text(element, "AXRole").value_or(""); }
std::string _subrole(const Element& element) {
  return _ax_text(element, "AXSubrole").value_or("");
}

std::optional<std::string> _box_text(const Element& element, const std::string& role) {
  if (role != "AXTextArea" && role != "AXTextField") return std::nullopt;
  if (_subrole(element) == "AXSecureTextField") return std::nullopt;
  auto v = _ax(element, "AXValue");
  const auto* s = v ? v->get<std::string>() : nullptr;
  if (!s || text::strip(*s).empty()) return std::nullopt;
  return text::strip(*s);
}

std::optional<Element> _web_area(const Element& window) {
  return _find(window, _is_web_area, WEB_AREA_WALK);
}

std::string _window_text(const Element& window) {
  std::vector<std::string> lines;
  _walk(window, WINDOW_TEXT_WALK, 0, [&](const Element& e, int&) {
    const std::string role = _role(e);
    if (role == "AXStaticText") {
      if (auto words = _ax_words(e); !words.empty()) lines.push_back(std::move(words));
    } else if (auto box = _box_text(e, role)) {
      lines.push_back(std::move(*box));
    }
    return true;
  });
  return text::join(lines, "\n");
}

std::vector<std::string> _screen_texts(const Element& root, std::size_t limit) {
  std::vector<std::string> texts;
  _walk(root, limit, 0, [&](const Element& e, int&) {
    if (_role(e) == "AXStaticText")
      if (auto words = _ax_words(e); !words.empty()) texts.push_back(std::move(words));
    return true;
  });
  return texts;
}

FrontChat _front_chat() {
  FrontChat out;
  auto app = platform::workspace::frontmost_application();
  if (!app || app->pid == ::getpid()) return out;
  out.app = app;
  out.name = base::text::without_marks(app->localized_name);
  const Element element = ax::create_application(app->pid);
  const auto& chats = _CHATS();
  auto reader = chats.find(out.name);
  // An Electron or web-view chat builds its element tree only when asked to.
  if (reader != chats.end()) ax::set_attribute_value(element, "AXManualAccessibility", true);
  auto window = _ax(element, "AXFocusedWindow");
  if (const auto* w = window ? window->get<Element>() : nullptr) {
    out.window = *w;
    if (reader != chats.end()) out.chat = _find(*w, reader->second.is_list, CHAT_WALK);
  }
  return out;
}

base::Json _context(const platform::RunningApplication& app, const std::string& name,
                    const std::optional<Element>& window, const std::optional<Element>& chat,
                    const std::optional<Element>& field) {
  std::optional<Element> page;
  if (field) {
    std::optional<Element> e = *field;
    for (int step = 0; e && step <= PAGE_CLIMB; ++step) {
      if (_is_web_area(*e)) {
        page = e;
        break;
      }
      e = _parent(*e);
    }
  } else if (window) {
    page = _web_area(*window);
  }

  base::Json context = base::Json::object();
  auto put = [&](const char* key, const std::string& value) {
    if (!value.empty()) context[key] = value;
  };
  put("app", name);
  put("bundle", app.bundle_identifier);
  if (window) {
    put("window", _text(_ax(*window, "AXTitle")));
    std::string file = _text(_ax(*window, "AXDocument"));
    if (file.starts_with("file://")) file = file.substr(7);
    put("file", base::url::percent_decoded(file));
  }
  if (chat) {
    auto reader = _CHATS().find(name);
    if (reader != _CHATS().end()) put("chat", reader->second.name(*chat));
  }
  if (page) {
    put("url", _text(_ax(*page, "AXURL")));
    put("page", _text(_ax(*page, "AXTitle")));
  }
  if (field) {
    for (const char* attribute : {"AXPlaceholderValue", "AXDescription", "AXTitle", "AXHelp"}) {
      std::string label = _text(_ax(*field, attribute));
      if (!label.empty()) {
        put("field", label);
        break;
      }
    }
    put("field_role", _text(_ax(*field, "AXRole")));
  }
  return context;
}

std::string _channel(const base::Json& context) {
  auto get = [&](const char* key) {
    auto it = context.find(key);
    return it != context.end() && it->is_string() ? it->get<std::string>() : std::string();
  };
  for (const char* key : {"chat", "page"})
    if (auto v = get(key); !v.empty()) return v;
  if (auto file = get("file"); !file.empty())
    return std::filesystem::path(file).filename().string();
  return get("window");
}

}  // namespace detail

core::MessageContext message_context(const core::FieldRef& field) {
  using namespace detail;
  FrontChat front = _front_chat();
  if (!front.app) return {};
  std::optional<Element> element;
  if (auto f = field ? field.as<Field>() : nullptr; f && !f->own && f->element)
    element = f->element;
  base::Json context = _context(*front.app, front.name, front.window, front.chat, element);
  return {front.name, _channel(context), context};
}

}  // namespace mac
