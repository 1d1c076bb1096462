#include "mac/ax.h"

#include "base/direction_marks.h"
#include "base/text.h"

namespace mac {

namespace ax = platform::ax;

std::optional<Value> _ax(const Element& element, std::string_view attribute) {
  Value v;
  if (ax::copy_attribute_value(element, attribute, v) != ax::Success) return std::nullopt;
  return v;
}

std::optional<std::string> _ax_text(const Element& element, std::string_view attribute) {
  auto v = _ax(element, attribute);
  if (!v) return std::nullopt;
  if (const auto* s = v->get<std::string>()) return *s;
  if (const auto* u = v->get<ax::Url>()) return u->absolute;
  return std::nullopt;
}

std::string _ax_label(const Element& element, std::string_view attribute) {
  auto text = _ax_text(element, attribute);
  return text ? base::text::strip(base::text::without_marks(*text)) : std::string();
}

std::optional<std::pair<double, double>> _ax_pair(const Element& element,
                                                  std::string_view attribute, PairKind kind) {
  auto v = _ax(element, attribute);
  if (!v) return std::nullopt;
  if (kind == PairKind::point) {
    if (const auto* p = v->get<ax::Point>()) return std::pair{p->x, p->y};
  } else if (const auto* s = v->get<ax::Size>()) {
    return std::pair{s->width, s->height};
  }
  return std::nullopt;
}

std::vector<Element> _children(const Element& element) { return _elements(element, "AXChildren"); }

std::optional<Element> _parent(const Element& element) {
  auto v = _ax(element, "AXParent");
  const auto* p = v ? v->get<Element>() : nullptr;
  return p ? std::optional(*p) : std::nullopt;
}

bool _is_web_area(const Element& element) { return _ax_text(element, "AXRole") == "AXWebArea"; }

std::vector<Element> _elements(const Element& element, std::string_view attribute) {
  std::vector<Element> out;
  auto v = _ax(element, attribute);
  if (!v) return out;
  if (const auto* list = v->get<Value::Array>())
    for (const auto& item : *list)
      if (const auto* e = item.get<Element>()) out.push_back(*e);
  return out;
}

std::optional<Element> _find(const Element& root, const std::function<bool(const Element&)>& test,
                             std::size_t limit) {
  std::vector<Element> queue{root};
  for (std::size_t i = 0; i < queue.size(); ++i) {
    Element e = queue[i];  // a copy: appending below may move the list
    if (test(e)) return e;
    if (queue.size() < limit)
      for (auto& child : _children(e)) queue.push_back(std::move(child));
  }
  return std::nullopt;
}

}  // namespace mac
