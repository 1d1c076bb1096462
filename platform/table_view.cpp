#include "platform/table_view.h"

#include <algorithm>

#include "platform/controls.h"
#include "platform/window.h"

namespace platform {
namespace {

constexpr double DEFAULT_ROW_HEIGHT = 17;

}  // namespace

std::shared_ptr<TableRowView> TableRowView::make() {
  return std::shared_ptr<TableRowView>(new TableRowView);
}

std::shared_ptr<TableView> TableRowView::table() const {
  return std::dynamic_pointer_cast<TableView>(superview());
}

std::shared_ptr<TableView> TableView::make(Rect frame) {
  auto t = std::shared_ptr<TableView>(new TableView);
  t->set_frame(frame);
  t->column_width = frame.width;
  return t;
}

void TableView::reload_data() {
  for (auto& row : rows_) row.view->remove_from_superview();
  rows_.clear();
  const long n = source && source->number_of_rows ? source->number_of_rows() : 0;
  double y = 0;
  for (long i = 0; i < n; ++i) {
    Row row;
    row.height = source->height_of_row ? source->height_of_row(i) : DEFAULT_ROW_HEIGHT;
    row.view = source->row_view_for_row ? source->row_view_for_row(i) : nullptr;
    if (!row.view) row.view = TableRowView::make();
    row.view->group_row = source->is_group_row && source->is_group_row(i);
    row.cell = source->view_for_row ? source->view_for_row(i) : nullptr;
    row.y = y;
    y += row.height + row_spacing;
    rows_.push_back(std::move(row));
  }
  // The table fills its clip view at least, rows from its top, as a flipped view lays them.
  double height = std::max(0.0, y - (rows_.empty() ? 0 : row_spacing));
  if (auto clip = std::dynamic_pointer_cast<ClipView>(superview()))
    height = std::max(height, clip->frame().height);
  Rect f = frame();
  set_frame({f.x, f.y, f.width, height});
  for (auto& row : rows_) {
    row.view->set_frame({0, height - row.y - row.height, frame().width, row.height});
    add_subview(row.view);
    if (row.cell) {
      const Rect c = row.cell->frame();
      row.cell->set_frame({c.x, 0, column_width > 0 ? column_width : frame().width, row.height});
      row.view->add_subview(row.cell);
    }
    row.view->update_tracking_areas();
  }
  std::erase_if(selected_, [&](long r) { return r >= n; });
  under_pointer_.reset();
  show_selection();
}

long TableView::selected_row() const { return selected_.empty() ? -1 : *selected_.begin(); }

void TableView::select_row_indexes(const std::set<long>& rows, bool extend) {
  if (!extend) selected_.clear();
  for (long r : rows)
    if (r >= 0 && r < number_of_rows()) selected_.insert(r);
  if (!allows_multiple_selection && selected_.size() > 1) selected_ = {*selected_.rbegin()};
  show_selection();
}

void TableView::deselect_all() {
  selected_.clear();
  show_selection();
}

void TableView::show_selection() {
  for (std::size_t i = 0; i < rows_.size(); ++i)
    rows_[i].view->selected = selected_.count(long(i)) > 0;
}

Rect TableView::rect_of_row(long row) const {
  if (row < 0 || row >= number_of_rows()) return {};
  return rows_[std::size_t(row)].view->frame();
}

void TableView::scroll_row_to_visible(long row) {
  auto clip = std::dynamic_pointer_cast<ClipView>(superview());
  if (!clip || row < 0 || row >= number_of_rows()) return;
  const Rect r = rect_of_row(row);
  Rect seen = clip->document_visible_rect();
  double y = seen.y;
  if (r.y < seen.y) y = r.y;
  else if (r.y + r.height > seen.y + seen.height) y = r.y + r.height - seen.height;
  if (y != seen.y) clip->scroll_to_point({seen.x, y});
}

std::shared_ptr<TableRowView> TableView::row_view_at_row(long row) const {
  if (row < 0 || row >= number_of_rows()) return nullptr;
  return rows_[std::size_t(row)].view;
}

std::shared_ptr<View> TableView::view_at_row(long row) const {
  if (row < 0 || row >= number_of_rows()) return nullptr;
  return rows_[std::size_t(row)].cell;
}

long TableView::row_at_point(Point point) const {
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    const Rect r = rows_[i].view->frame();
    if (point.y >= r.y && point.y < r.y + r.height && point.x >= 0 && point.x < frame().width)
      return long(i);
  }
  return -1;
}

bool TableView::may_select(long row) const {
  if (row < 0 || row >= number_of_rows()) return false;
  return !source || !source->should_select_row || source->should_select_row(row);
}

void TableView::sim_click_row(long row, std::uint64_t modifiers) {
  clicked_row = row;
  if (auto w = window()) w->make_first_responder(shared_from_this());
  if (may_select(row)) {
    const bool toggling = allows_multiple_selection && (modifiers & EventModifierCommand);
    if (toggling && selected_.count(row)) {
      selected_.erase(row);
      show_selection();
    } else {
      select_row_indexes({row}, toggling);
    }
  }
  if (action) action(*this);
}

void TableView::sim_double_click_row(long row) {
  sim_click_row(row);
  if (double_action) double_action(*this);
}

std::optional<Menu> TableView::sim_menu_for_row(long row) {
  if (!menu) return std::nullopt;
  clicked_row = row;
  if (menu_needs_update) menu_needs_update(*menu);
  Menu shown = *menu;
  if (shown.autoenables_items)
    for (auto& item : shown.items)
      if (!item.separator) item.enabled = !validate_menu_item || validate_menu_item(item);
  return shown;
}

bool TableView::sim_right_click_row(long row) {
  auto shown = sim_menu_for_row(row);
  if (!shown) return false;
  const Point at = convert_to_window({0, rect_of_row(row).y});
  Point on_screen = at;
  if (auto w = window()) on_screen = w->convert_point_to_screen(at);
  return pop_up_menu(*shown, 0, on_screen.x, on_screen.y);
}

void TableView::sim_move_pointer(std::optional<Point> point) {
  std::shared_ptr<TableRowView> now;
  if (point) {
    const long row = row_at_point(*point);
    if (row >= 0) {
      auto view = rows_[std::size_t(row)].view;
      const Rect f = view->frame();
      const Point inside{point->x - f.x, point->y - f.y};
      const auto& area = view->tracking_area;
      if (area && inside.x >= area->x && inside.x < area->x + area->width &&
          inside.y >= area->y && inside.y < area->y + area->height)
        now = view;
    }
  }
  auto before = under_pointer_.lock();
  if (before == now) return;
  if (before) before->mouse_exited();
  under_pointer_ = now;
  if (now) now->mouse_entered();
}

}  // namespace platform
