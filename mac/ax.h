#pragma once
// Small Accessibility readers every reader of other applications uses: one attribute, a point
// or size unpacked, a bounded breadth-first search, and texts with their direction marks
// taken out.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/desktop/accessibility.h"

namespace mac {


using platform::ax::Element;
using platform::ax::Value;

// One attribute; any error gives nothing.
std::optional<Value> _ax(const Element& element, std::string_view attribute);
// A text attribute (a URL as its absolute string); nothing when missing or of another kind.
std::optional<std::string> _ax_text(const Element& element, std::string_view attribute);
// A text attribute trimmed and without direction marks; "" when missing.
std::string _ax_label(const Element& element, std::string_view attribute);

enum class PairKind { point, size };
// A point or size attribute unpacked; nothing when missing or of another kind.
std::optional<std::pair<double, double>> _ax_pair(const Element& element,
                                                  std::string_view attribute, PairKind kind);

// Breadth first below root (root included): the first element the test accepts. Children are
// appended while the list holds fewer than `limit` elements.
std::optional<Element> _find(const Element& root, const std::function<bool(const Element&)>& test,
                             std::size_t limit = 3000);

// An attribute that lists elements (AXWindows, AXChildren), as elements; empty when missing.
std::vector<Element> _elements(const Element& element, std::string_view attribute);
// AXChildren as elements (empty when missing).
std::vector<Element> _children(const Element& element);
// AXParent; none at the top.
std::optional<Element> _parent(const Element& element);
// Whether the element is a browser's page (its role is AXWebArea).
bool _is_web_area(const Element& element);

// Depth first in reading order below root (root included): each element before its children,
// children in their order, at most `limit` elements visited. visit(element, state) gives
// whether to enter the element; its children start from the state it left.
template <class State, class Visit>
void _walk(const Element& root, std::size_t limit, State start, Visit visit) {
  std::vector<std::pair<Element, State>> stack{{root, std::move(start)}};
  for (std::size_t visited = 0; !stack.empty() && visited < limit; ++visited) {
    auto [element, state] = std::move(stack.back());
    stack.pop_back();
    if (!visit(element, state)) continue;
    auto children = _children(element);
    for (auto it = children.rbegin(); it != children.rend(); ++it) stack.emplace_back(*it, state);
  }
}

}  // namespace mac
