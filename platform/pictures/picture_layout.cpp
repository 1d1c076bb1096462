#include "platform/pictures/picture_layout.h"

#include <algorithm>

namespace platform::pictures {
namespace {

// Lines of text set one under another may share a point or two of their leading; more than
// this is one drawn over the other.
constexpr double LEADING_SLACK = 2;

bool drawn_over(Rect a, Rect b) {
  const double across = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
  const double up = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
  return across > LEADING_SLACK && up > LEADING_SLACK;
}

bool visible_at_all(Rect r) { return r.width > LEADING_SLACK && r.height > LEADING_SLACK; }

bool encloses(const DrawingRecord& record, int outer, int inner) {
  for (int at = inner; at >= 0; at = record.views[std::size_t(at)].parent)
    if (at == outer) return true;
  return false;
}

// One view within the other, or the same one: a button and its title, a field and its box.
bool one_within_other(const DrawingRecord& record, int a, int b) {
  return encloses(record, a, b) || encloses(record, b, a);
}

std::string fault_name(const DrawnLine& line) { return "the text \"" + line.text + "\""; }

std::string fault_name(const DrawnView& view) {
  return "the " + view.class_name + (view.identifier.empty() ? "" : " \"" + view.identifier + "\"");
}

}  // namespace

std::vector<std::string> layout_faults(const DrawingRecord& record) {
  std::vector<std::string> faults;
  const auto& lines = record.lines;
  const auto& views = record.views;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const DrawnLine& line = lines[i];
    if (!visible_at_all(line.visible)) continue;
    if (line.ellipsized) faults.push_back(fault_name(line) + " is cut short to fit");
    for (std::size_t j = i + 1; j < lines.size(); ++j)
      if (visible_at_all(lines[j].visible) && !one_within_other(record, line.view, lines[j].view) &&
          drawn_over(line.visible, lines[j].visible))
        faults.push_back(fault_name(line) + " is drawn over " + fault_name(lines[j]));
    for (std::size_t v = 0; v < views.size(); ++v)
      if (views[v].control && !one_within_other(record, line.view, int(v)) &&
          drawn_over(line.visible, views[v].visible))
        faults.push_back(fault_name(line) + " is drawn over " + fault_name(views[v]));
  }
  for (std::size_t a = 0; a < views.size(); ++a)
    for (std::size_t b = a + 1; b < views.size(); ++b)
      if (views[a].control && views[b].control && !one_within_other(record, int(a), int(b)) &&
          drawn_over(views[a].visible, views[b].visible))
        faults.push_back(fault_name(views[a]) + " and " + fault_name(views[b]) + " lie over each other");
  return faults;
}

}  // namespace platform::pictures
