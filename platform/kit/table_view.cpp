#include "platform/kit/table_view.h"

#include <algorithm>

#include "platform/kit/controls.h"
#include "platform/kit/window.h"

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
  // A cell still being edited keeps its text: the edit ends first, as a first responder change.
  if (edited_row_ >= 0)
    if (auto w = window()) w->make_first_responder(shared_from_this());
  edited_row_ = edited_column_ = -1;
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
    if (columns.empty()) {
      row.cell = source->view_for_row ? source->view_for_row(i) : nullptr;
    } else {
      row.cell = View::make();
      for (const auto& column : columns) row.cells.push_back(column_cell(i, column, row.height));
    }
    row.y = y;
    y += row.height + row_spacing;
    rows_.push_back(std::move(row));
  }
  // The table fills its clip view at least, rows from its top, as a flipped view lays them.
  double height = std::max(0.0, y - (rows_.empty() ? 0 : row_spacing));
  auto clip = std::dynamic_pointer_cast<ClipView>(superview());
  if (clip) height = std::max(height, clip->frame().height);
  Rect f = frame();
  set_frame({f.x, f.y, f.width, height});
  // A list reloaded shorter is shown within its new height, as the clip view constrains its
  // bounds to the document: a scroll position kept from a longer list would show nothing.
  if (clip) {
    const Rect seen = clip->document_visible_rect();
    const double highest = std::max(0.0, height - seen.height);
    if (seen.y > highest) clip->scroll_to_point({seen.x, highest});
  }
  for (auto& row : rows_) {
    row.view->set_frame({0, height - row.y - row.height, frame().width, row.height});
    add_subview(row.view);
    if (row.cell) {
      const Rect c = row.cell->frame();
      row.cell->set_frame({c.x, 0, column_width > 0 ? column_width : frame().width, row.height});
      row.view->add_subview(row.cell);
    }
    // Columns run from the right in a right-to-left table.
    const bool right_to_left = user_interface_layout_direction == LayoutDirection::RightToLeft;
    double x = right_to_left ? row.cell->frame().width : 0;
    for (std::size_t c = 0; c < row.cells.size(); ++c) {
      const double width = columns[c].width;
      if (right_to_left) x -= width;
      if (row.cells[c]) {
        const Rect f = row.cells[c]->frame();
        if (f.width == 0) row.cells[c]->set_frame({x + 2, 1, std::max(0.0, width - 4), row.height - 2});
        else row.cells[c]->set_frame({x + f.x, f.y, f.width, f.height});
        row.cell->add_subview(row.cells[c]);
      }
      if (!right_to_left) x += width;
    }
    row.view->update_tracking_areas();
  }
  std::erase_if(selected_, [&](long r) { return r >= n; });
  under_pointer_.reset();
  show_selection();
}

std::shared_ptr<View> TableView::column_cell(long row, const TableColumn& column, double height) {
  if (source->view_for_column)
    if (auto view = source->view_for_column(row, column.identifier)) {
      // The delegate's view is placed in its column as it framed it, at least the row's height.
      if (view->frame().width == 0 && view->frame().height == 0) view->set_frame({0, 0, column.width, height});
      return view;
    }
  const std::string value = source->object_value ? source->object_value(row, column.identifier) : "";
  std::weak_ptr<TableView> weak = std::static_pointer_cast<TableView>(shared_from_this());
  const std::string identifier = column.identifier;
  if (column.check_box) {
    auto box = Button::make();
    box->type = Button::Type::Switch;
    box->bordered = false;
    box->state = value == "1" ? 1 : 0;
    box->action = [weak, row, identifier](Button& b) {
      auto self = weak.lock();
      if (self && self->source && self->source->set_object_value)
        self->source->set_object_value(b.state == 1 ? "1" : "0", row, identifier);
    };
    return box;
  }
  auto cell = TextField::label(value);
  cell->alignment = column.alignment;
  cell->text_color = text_color;
  cell->truncates_tail = true;
  return cell;
}

long TableView::column_with_identifier(const std::string& identifier) const {
  for (std::size_t i = 0; i < columns.size(); ++i)
    if (columns[i].identifier == identifier) return long(i);
  return -1;
}

std::shared_ptr<View> TableView::view_at_column_row(long column, long row) const {
  if (row < 0 || row >= number_of_rows() || column < 0) return nullptr;
  const auto& cells = rows_[std::size_t(row)].cells;
  return std::size_t(column) < cells.size() ? cells[std::size_t(column)] : nullptr;
}

void TableView::edit_column_row(long column, long row) {
  auto w = window();
  if (!w || !view_at_column_row(column, row) || !columns[std::size_t(column)].editable || !source ||
      !source->set_object_value)
    return;
  if (source->should_edit && !source->should_edit(row, columns[std::size_t(column)].identifier)) return;
  w->make_first_responder(shared_from_this());  // ends an edit under way, which reloads the rows
  auto field = std::dynamic_pointer_cast<TextField>(view_at_column_row(column, row));
  if (!field) return;
  field->editable = field->selectable = true;
  field->on_end_editing = [weak = std::weak_ptr<TableView>(std::static_pointer_cast<TableView>(
                               shared_from_this())),
                           row, column](TextField& f) {
    if (auto self = weak.lock()) self->end_cell_edit(row, column, f.string_value());
  };
  edited_row_ = row;
  edited_column_ = column;
  w->make_first_responder(field);
}

void TableView::end_cell_edit(long row, long column, const std::string& text) {
  if (row != edited_row_ || column != edited_column_) return;
  edited_row_ = edited_column_ = -1;
  if (source && source->set_object_value)
    source->set_object_value(text, row, columns[std::size_t(column)].identifier);
  reload_data();
}

bool TableView::sim_drop_rows(const std::shared_ptr<TableView>& from, const std::set<long>& rows,
                              long row, DropOperation operation, pasteboard::Item board) {
  if (from) {
    board = {};
    if (!from->source || !from->source->write_rows || !from->source->write_rows(rows, board))
      return false;
  }
  const bool registered = std::any_of(board.data.begin(), board.data.end(), [&](const auto& entry) {
    return std::find(registered_dragged_types.begin(), registered_dragged_types.end(),
                     entry.first) != registered_dragged_types.end();
  });
  if (!registered || !source || !source->validate_drop || !source->accept_drop) return false;
  const TableDrop drop{from, std::move(board)};
  row = std::clamp(row, 0L, number_of_rows());
  if (source->validate_drop(drop, row, operation) == DragOperationNone) return false;
  return source->accept_drop(drop, row, operation);
}

long TableView::selected_row() const { return selected_.empty() ? -1 : *selected_.begin(); }

void TableView::select_row_indexes(const std::set<long>& rows, bool extend) {
  std::set<long> now = extend ? selected_ : std::set<long>{};
  for (long r : rows)
    if (r >= 0 && r < number_of_rows()) now.insert(r);
  if (!allows_multiple_selection && now.size() > 1) now = {*now.rbegin()};
  change_selection(std::move(now));
}

void TableView::deselect_all() { change_selection({}); }

void TableView::change_selection(std::set<long> rows) {
  const bool changed = rows != selected_;
  selected_ = std::move(rows);
  show_selection();
  if (changed && selection_did_change) selection_did_change(*this);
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
      std::set<long> now = selected_;
      now.erase(row);
      change_selection(std::move(now));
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
