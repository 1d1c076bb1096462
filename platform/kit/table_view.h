#pragma once
// AppKit's tables (NSTableView, NSTableColumn, NSTableRowView): a data source and delegate
// answer the number of rows, each row's height, whether it is a group row and may be selected,
// its row view and its cells; single or multiple selection, the click and double-click actions,
// a context menu whose items a validation hook enables, and rows that follow the pointer through
// a tracking area. A table of one column takes its cell views from the delegate; a table with
// named columns shows each cell's value (or the delegate's view for it), edits a text cell in
// place until the window's first responder changes, and moves rows by dragging them within the
// table under a type the table is registered for. On the main thread only, as AppKit requires.
//
// The simulated Mac makes each row's view and cell when the table is reloaded and stacks them
// from the table's top, so pictures and the terminal screen show them as any other views. The
// pointer, clicks and right clicks are moved and pressed by tests (sim_ methods).
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/desktop/pasteboard.h"
#include "platform/kit/controls.h"
#include "platform/kit/dragging.h"
#include "platform/kit/menu.h"
#include "platform/kit/view.h"

namespace platform {

class TableView;

// NSTableRowView: the view behind one row, its cell its only subview.
class TableRowView : public View {
 public:
  static std::shared_ptr<TableRowView> make();
  std::string class_name() const override { return "NSTableRowView"; }
  bool selected = false;
  bool group_row = false;
  // The row's tracking area for the pointer entering and leaving it (the view's own
  // coordinates), none when the row follows no pointer.
  std::optional<Rect> tracking_area;
  // updateTrackingAreas: called when the row is placed or resized.
  virtual void update_tracking_areas() {}
  virtual void mouse_entered() {}
  virtual void mouse_exited() {}
  std::shared_ptr<TableView> table() const;

 protected:
  TableRowView() = default;
};

// NSTableColumn: its identifier, width, whether its text cells may be edited and how their
// text is aligned; a check-box column draws a check box without a title in each row, whose
// click sets the cell's value to "1" or "0".
struct TableColumn {
  std::string identifier;
  double width = 0;
  bool editable = true;
  bool check_box = false;
  TextAlignment alignment = TextAlignment::Natural;
};

// NSDraggingInfo as a drop on a table sees it: the table the rows were dragged from (none when
// they came from elsewhere) and what the drag wrote on its pasteboard.
struct TableDrop {
  std::shared_ptr<TableView> source;
  pasteboard::Item pasteboard;
};
// NSTableViewDropOperation: onto a row, or into the gap above it.
enum class DropOperation { On, Above };

// The data source and delegate of a table, by the calls it answers; an unset call has
// AppKit's default (no rows, not a group row, selectable, 17 points high, a plain row view,
// an empty cell, no edits, no drags).
struct TableSource {
  std::function<long()> number_of_rows;
  std::function<bool(long row)> is_group_row;
  std::function<bool(long row)> should_select_row;
  std::function<double(long row)> height_of_row;
  std::function<std::shared_ptr<TableRowView>(long row)> row_view_for_row;
  std::function<std::shared_ptr<View>(long row)> view_for_row;  // the one column's cell
  // Tables with named columns: objectValueForTableColumn:row:, setObjectValue:forTableColumn:
  // row: (the text typed into a cell, or a check box's "1" or "0"), and the delegate's
  // viewForTableColumn:row:, none for the column's own cell showing the value.
  std::function<std::string(long row, const std::string& column)> object_value;
  std::function<void(const std::string& value, long row, const std::string& column)> set_object_value;
  // tableView:shouldEditTableColumn:row:, asked of an editable column's cell; unset: yes.
  std::function<bool(long row, const std::string& column)> should_edit;
  std::function<std::shared_ptr<View>(long row, const std::string& column)> view_for_column;
  // Drags: writeRowsWithIndexes:toPasteboard: (false: no drag), validateDrop:proposedRow:
  // proposedDropOperation: (the operation allowed, DragOperationNone to refuse; it may move
  // the drop, as setDropRow:dropOperation: does) and acceptDrop:row:dropOperation:.
  std::function<bool(const std::set<long>& rows, pasteboard::Item& board)> write_rows;
  std::function<unsigned(const TableDrop& drop, long& row, DropOperation& operation)> validate_drop;
  std::function<bool(const TableDrop& drop, long row, DropOperation operation)> accept_drop;
};

class TableView : public View {
 public:
  static std::shared_ptr<TableView> make(Rect frame = {});
  std::string class_name() const override { return "NSTableView"; }

  std::shared_ptr<TableSource> source;
  double column_width = 0;
  // Named columns, in order from the leading edge (the right one when the table's layout
  // direction is right to left); none for a one-column table of cell views.
  std::vector<TableColumn> columns;
  // registerForDraggedTypes:: the pasteboard types a drop onto the table may carry.
  std::vector<std::string> registered_dragged_types;
  double row_spacing = 2;  // intercellSpacing's height
  bool allows_multiple_selection = false;
  bool floats_group_rows = true;
  std::optional<Color> background_color;
  // The colour of the text cells' text, as the window's appearance draws labelColor.
  Color text_color{0, 0, 0, 1};
  // The target's action on a click and on a double click.
  std::function<void(TableView&)> action, double_action;
  // tableViewSelectionDidChange: of the delegate: the selected rows changed.
  std::function<void(TableView&)> selection_did_change;
  // The context menu; `validate_menu_item` (validateMenuItem:) enables each item when it pops
  // up, with `clicked_row` set to the right-clicked row.
  std::optional<Menu> menu;
  std::function<bool(const MenuItem& item)> validate_menu_item;
  // menuNeedsUpdate: of the menu's delegate: the menu rebuilt just before it pops up, with
  // `clicked_row` set.
  std::function<void(Menu& menu)> menu_needs_update;

  // reloadData: every row asked again; the selection keeps the rows still there.
  void reload_data();
  long number_of_rows() const { return long(rows_.size()); }
  // The row clicked last (-1 for none), as the action and the menu see it.
  long clicked_row = -1;
  // The first selected row, -1 for none.
  long selected_row() const;
  const std::set<long>& selected_row_indexes() const { return selected_; }
  // selectRowIndexes:byExtendingSelection: (the delegate is not asked).
  void select_row_indexes(const std::set<long>& rows, bool extend = false);
  void deselect_all();
  void scroll_row_to_visible(long row);
  // rowViewAtRow:makeIfNecessary: and viewAtColumn:row:makeIfNecessary:, none past the end.
  std::shared_ptr<TableRowView> row_view_at_row(long row) const;
  std::shared_ptr<View> view_at_row(long row) const;
  // viewAtColumn:row:makeIfNecessary: of a table with named columns: the cell, none past the end.
  std::shared_ptr<View> view_at_column_row(long column, long row) const;
  long column_with_identifier(const std::string& identifier) const;
  // editColumn:row:withEvent:select:: the text cell becomes editable and the window's first
  // responder; its text reaches the source when the first responder changes again. Nothing
  // for a cell that may not be edited.
  void edit_column_row(long column, long row);
  // The cell being edited, -1 for none.
  long edited_row() const { return edited_row_; }
  long edited_column() const { return edited_column_; }
  // The row at a point of the table's own coordinates, -1 for none.
  long row_at_point(Point point) const;
  Rect rect_of_row(long row) const;
  bool accepts_first_responder() const override { return true; }

  // ---- The simulated Mac's side.
  // A click on the row: selection as AppKit makes it (the delegate may refuse; with ⌘ in
  // `modifiers` and multiple selection allowed, the row is added or taken out), then the action.
  void sim_click_row(long row, std::uint64_t modifiers = 0);
  void sim_double_click_row(long row);
  // The menu the right click on the row pops up, its items enabled by the validation hook.
  std::optional<Menu> sim_menu_for_row(long row);
  // A right click on the row: the menu pops up (blocking, as pop_up_menu does).
  bool sim_right_click_row(long row);
  // The pointer moved to a point of the table's coordinates (none: out of the table); rows
  // whose tracking area it leaves or enters hear of it.
  void sim_move_pointer(std::optional<Point> point);
  // The user drags the rows of `from` (none: a drag from elsewhere, carrying `board`) and drops
  // them on this table at the row, on it or above it. True when the drop was accepted.
  bool sim_drop_rows(const std::shared_ptr<TableView>& from, const std::set<long>& rows, long row,
                     DropOperation operation, pasteboard::Item board = {});

 protected:
  TableView() = default;

 private:
  struct Row {
    std::shared_ptr<TableRowView> view;
    std::shared_ptr<View> cell;
    std::vector<std::shared_ptr<View>> cells;  // one per named column
    double y = 0, height = 0;  // y from the table's top
  };
  std::shared_ptr<View> column_cell(long row, const TableColumn& column, double height);
  void end_cell_edit(long row, long column, const std::string& text);
  long edited_row_ = -1, edited_column_ = -1;
  void show_selection();
  void change_selection(std::set<long> rows);
  bool may_select(long row) const;
  std::vector<Row> rows_;
  std::set<long> selected_;
  std::weak_ptr<TableRowView> under_pointer_;
};

}  // namespace platform
