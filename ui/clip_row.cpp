#include "ui/clip_row.h"

#include "platform/pictures/window_picture.h"
#include "ui/window_look.h"

namespace ui {
namespace {

constexpr platform::Color FROM = detail::_rgb(64, 98, 214);
constexpr platform::Color TO = detail::_rgb(84, 120, 230);
constexpr double RADIUS = 10;

void draw_selection(const platform::View& view, platform::pictures::Canvas& canvas) {
  const auto& row = static_cast<const _ClipRow&>(view);
  if (row.selected) canvas.fill_across(row.bounds(), FROM, TO, RADIUS);
}

}  // namespace

std::shared_ptr<_ClipRow> _ClipRow::make() {
  static const bool drawn = [] {
    platform::pictures::set_view_drawing("_ClipRow", draw_selection);
    return true;
  }();
  (void)drawn;
  return std::shared_ptr<_ClipRow>(new _ClipRow);
}

}  // namespace ui
