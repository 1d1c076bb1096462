#include "platform/kit/split_view.h"

#include <algorithm>
#include <vector>

namespace platform {
namespace {

// Points along the split: across a vertical view, down a stacked one.
double length_of(const Rect& r, bool vertical) { return vertical ? r.width : r.height; }

}  // namespace

std::shared_ptr<SplitView> SplitView::make(Rect frame) {
  auto view = std::shared_ptr<SplitView>(new SplitView);
  view->set_frame(frame);
  return view;
}

double SplitView::divider_thickness() const {
  return divider_style == DividerStyle::Thick ? 9 : divider_style == DividerStyle::Thin ? 1 : 10;
}

void SplitView::adjust_subviews() {
  const auto& views = subviews();
  if (views.empty()) return;
  const double total = length_of(bounds(), vertical);
  const double dividers = divider_thickness() * double(views.size() - 1);
  double sum = 0;
  for (const auto& v : views) sum += length_of(v->frame(), vertical);
  const double room = std::max(0.0, total - dividers);
  // Views of no size yet share the room equally.
  std::vector<double> sizes;
  for (const auto& v : views)
    sizes.push_back(sum > 0 ? length_of(v->frame(), vertical) * room / sum
                            : room / double(views.size()));
  // Stacked views run from the top, where AppKit's y is largest. Each grows with the view in
  // proportion to its size, the space before and after it growing likewise.
  const unsigned across = vertical ? ViewHeightSizable : ViewWidthSizable;
  const unsigned along_size = vertical ? ViewWidthSizable : ViewHeightSizable;
  const unsigned before = vertical ? ViewMinXMargin : ViewMaxYMargin;
  const unsigned after = vertical ? ViewMaxXMargin : ViewMinYMargin;
  double along = 0;
  for (std::size_t i = 0; i < views.size(); ++i) {
    views[i]->autoresizing_mask = across | along_size | (i > 0 ? before : 0u) |
                                  (i + 1 < views.size() ? after : 0u);
    Rect f = vertical ? Rect{along, 0, sizes[i], frame().height}
                      : Rect{0, frame().height - along - sizes[i], frame().width, sizes[i]};
    views[i]->set_frame(f);
    along += sizes[i] + divider_thickness();
  }
}

void SplitView::set_position(double position, std::size_t divider) {
  const auto& views = subviews();
  if (divider + 1 >= views.size()) return;
  double start = 0;
  for (std::size_t i = 0; i < divider; ++i)
    start += length_of(views[i]->frame(), vertical) + divider_thickness();
  const double pair = length_of(views[divider]->frame(), vertical) + divider_thickness() +
                      length_of(views[divider + 1]->frame(), vertical);
  const double first = std::clamp(position - start, 0.0, pair - divider_thickness());
  const double second = pair - divider_thickness() - first;
  auto resize = [&](const std::shared_ptr<View>& v, double size) {
    Rect f = v->frame();
    (vertical ? f.width : f.height) = size;
    v->set_frame(f);
  };
  resize(views[divider], first);
  resize(views[divider + 1], second);
  // The sizes are right; their places follow from them.
  double along = 0;
  for (const auto& v : views) {
    Rect f = v->frame();
    if (vertical) f.x = along;
    else f.y = frame().height - along - f.height;
    v->set_frame(f);
    along += length_of(f, vertical) + divider_thickness();
  }
}

double SplitView::position(std::size_t divider) const {
  double along = 0;
  const auto& views = subviews();
  for (std::size_t i = 0; i <= divider && i < views.size(); ++i)
    along += length_of(views[i]->frame(), vertical) + (i < divider ? divider_thickness() : 0);
  return along;
}

}  // namespace platform
