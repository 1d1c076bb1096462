#pragma once
// AppKit's split view (NSSplitView): its subviews side by side or, not vertical, stacked from
// the top, with a divider between each two that the user drags; growing the view shares the
// change among the subviews in proportion to their sizes (in the simulated Mac by their
// autoresizing, which widens the dividers a little with them). On the main thread only.
#include <memory>

#include "platform/kit/view.h"

namespace platform {

enum class DividerStyle { Thick, Thin, PaneSplitter };

class SplitView : public View {
 public:
  static std::shared_ptr<SplitView> make(Rect frame = {});
  std::string class_name() const override { return "NSSplitView"; }

  bool vertical = true;  // false: the subviews are stacked, the dividers run across
  DividerStyle divider_style = DividerStyle::Thick;
  double divider_thickness() const;

  // adjustSubviews: the subviews fill the view, keeping their shares of it, and follow its
  // later resizing in proportion.
  void adjust_subviews();
  // setPosition:ofDividerAtIndex:: the divider's leading edge at `position` (from the top of a
  // stacked view, the left of a vertical one), kept within the two subviews it parts.
  void set_position(double position, std::size_t divider);
  // Where that divider's leading edge is now.
  double position(std::size_t divider) const;

 protected:
  SplitView() = default;
};

}  // namespace platform
