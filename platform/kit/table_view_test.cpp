#include "platform/kit/table_view.h"

#include <gtest/gtest.h>

#include "base/files.h"
#include "platform/desktop/finder.h"
#include "platform/kit/app_driver.h"
#include "platform/kit/controls.h"
#include "platform/kit/form_controls.h"
#include "platform/kit/pickers.h"
#include "platform/kit/window.h"
#include "platform/pictures/window_picture.h"
#include "platform/sim/sim_desktop.h"
#include "platform/system/test_sim_dir.h"
#include "testing/fixtures/time_zone.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// A row that counts the pointer's comings and goings.
class CountingRow : public TableRowView {
 public:
  static std::shared_ptr<CountingRow> make() {
    return std::shared_ptr<CountingRow>(new CountingRow);
  }
  void update_tracking_areas() override { tracking_area = bounds(); }
  void mouse_entered() override { ++entered; }
  void mouse_exited() override { ++exited; }
  int entered = 0, exited = 0;
};

struct Listing {
  std::vector<std::string> rows{"Today", "first", "second", "third"};
  std::shared_ptr<ScrollView> scroll = ScrollView::make({0, 0, 200, 300});
  std::shared_ptr<TableView> table;

  Listing() {
    table = TableView::make({0, 0, 200, 300});
    scroll->set_document_view(table);
    auto source = std::make_shared<TableSource>();
    source->number_of_rows = [this] { return long(rows.size()); };
    source->is_group_row = [](long row) { return row == 0; };
    source->should_select_row = [](long row) { return row != 0; };
    source->height_of_row = [](long row) { return row == 0 ? 30.0 : 40.0; };
    source->row_view_for_row = [](long) -> std::shared_ptr<TableRowView> {
      return CountingRow::make();
    };
    source->view_for_row = [this](long row) -> std::shared_ptr<View> {
      auto label = TextField::label(rows[std::size_t(row)]);
      label->set_frame({4, 4, 150, 20});
      return label;
    };
    table->source = source;
    table->row_spacing = 2;
    table->reload_data();
  }
  std::shared_ptr<CountingRow> row(long i) const {
    return std::static_pointer_cast<CountingRow>(table->row_view_at_row(i));
  }
};

TEST(TableStandIn, RowsStackFromTheTopWithTheirHeightsAndCells) {
  Listing l;
  EXPECT_EQ(l.table->number_of_rows(), 4);
  EXPECT_EQ(l.table->frame().height, 300);  // it fills its clip view
  EXPECT_EQ(l.table->rect_of_row(0), (Rect{0, 270, 200, 30}));
  EXPECT_EQ(l.table->rect_of_row(1), (Rect{0, 228, 200, 40}));
  EXPECT_TRUE(l.row(0)->group_row);
  EXPECT_FALSE(l.row(1)->group_row);
  EXPECT_EQ(std::static_pointer_cast<TextField>(l.table->view_at_row(2))->string_value(), "second");
  EXPECT_EQ(l.table->row_at_point({10, 250}), 1);
  EXPECT_EQ(l.table->row_at_point({10, 268.5}), -1);  // the spacing between rows
  EXPECT_FALSE(l.table->view_at_row(9));
}

TEST(TableStandIn, ClicksSelectAsTheDelegateAllowsAndRunTheActions) {
  Listing l;
  std::vector<long> clicked, doubled;
  l.table->action = [&](TableView& t) { clicked.push_back(t.clicked_row); };
  l.table->double_action = [&](TableView& t) { doubled.push_back(t.clicked_row); };
  l.table->sim_click_row(0);
  EXPECT_EQ(l.table->selected_row(), -1);  // a heading is not selected, but clicked
  l.table->sim_click_row(2);
  EXPECT_EQ(l.table->selected_row(), 2);
  EXPECT_TRUE(l.row(2)->selected);
  l.table->sim_click_row(3, EventModifierCommand);  // one choice only: it moves
  EXPECT_EQ(l.table->selected_row_indexes(), (std::set<long>{3}));
  l.table->allows_multiple_selection = true;
  l.table->sim_click_row(1, EventModifierCommand);
  EXPECT_EQ(l.table->selected_row_indexes(), (std::set<long>{1, 3}));
  l.table->sim_click_row(3, EventModifierCommand);
  EXPECT_EQ(l.table->selected_row_indexes(), (std::set<long>{1}));
  EXPECT_FALSE(l.row(3)->selected);
  l.table->sim_double_click_row(2);
  EXPECT_EQ(clicked, (std::vector<long>{0, 2, 3, 1, 3, 2}));
  EXPECT_EQ(doubled, std::vector<long>{2});
  // A reload keeps the rows still there.
  l.rows.pop_back();
  l.table->select_row_indexes({1, 3});
  l.table->reload_data();
  EXPECT_EQ(l.table->selected_row_indexes(), (std::set<long>{1}));
}

TEST(TableStandIn, TheContextMenuIsValidatedForTheRightClickedRow) {
  Listing l;
  Menu menu;
  menu.items = {{"Open"}, {"", true}, {"Delete"}};
  l.table->menu = menu;
  std::vector<long> asked;
  l.table->validate_menu_item = [&](const MenuItem& item) {
    asked.push_back(l.table->clicked_row);
    return item.title == "Open" || l.table->clicked_row != 0;
  };
  auto on_heading = l.table->sim_menu_for_row(0);
  ASSERT_TRUE(on_heading);
  EXPECT_TRUE(on_heading->items[0].enabled);
  EXPECT_FALSE(on_heading->items[2].enabled);
  EXPECT_TRUE(l.table->sim_menu_for_row(1)->items[2].enabled);
  EXPECT_EQ(asked, (std::vector<long>{0, 0, 1, 1}));  // separators are not asked about
}

TEST(TableStandIn, RowsHearThePointerEnterAndLeave) {
  Listing l;
  l.table->sim_move_pointer(Point{10, 250});  // row 1
  EXPECT_EQ(l.row(1)->entered, 1);
  l.table->sim_move_pointer(Point{12, 251});  // still row 1
  EXPECT_EQ(l.row(1)->entered, 1);
  l.table->sim_move_pointer(Point{10, 200});  // row 2
  EXPECT_EQ(l.row(1)->exited, 1);
  EXPECT_EQ(l.row(2)->entered, 1);
  l.table->sim_move_pointer(std::nullopt);
  EXPECT_EQ(l.row(2)->exited, 1);
}

TEST(TableStandIn, RowsAndTheirCellsAreDrawnInPictures) {
  Listing l;
  auto window = Window::make({0, 0, 200, 300}, StyleTitled);
  window->identifier = "listing";
  window->content_view()->add_subview(l.scroll);
  auto picture = pictures::draw_window(*window);
  std::vector<std::string> lines;
  for (const auto& line : picture.record.lines) lines.push_back(line.text);
  EXPECT_EQ(lines, l.rows);
}

TEST(TableStandIn, AListReloadedShorterIsShownFromItsTopAgain) {
  Listing l;
  for (int i = 0; i < 20; ++i) l.rows.push_back("row " + std::to_string(i));
  l.table->reload_data();
  l.table->scroll_row_to_visible(1);  // the top of a list taller than its clip view
  ASSERT_GT(l.scroll->content_view()->document_visible_rect().y, 0);
  l.rows = {"Today", "first", "second"};
  l.table->reload_data();
  const Rect seen = l.scroll->content_view()->document_visible_rect();
  EXPECT_EQ(seen.y, 0);
  auto window = Window::make({0, 0, 200, 300}, StyleTitled);
  window->content_view()->add_subview(l.scroll);
  std::vector<std::string> lines;
  for (const auto& line : pictures::draw_window(*window).record.lines)
    if (line.visible.height > 0) lines.push_back(line.text);
  EXPECT_EQ(lines, l.rows);
}

// A table of named columns over rows of (name, on), in a window so that cells can be edited.
struct Columns {
  std::vector<std::pair<std::string, bool>> rows{{"a", false}, {"b", true}, {"c", false}};
  std::vector<std::string> edits;
  std::shared_ptr<Window> window = Window::make({0, 0, 300, 200}, StyleTitled);
  std::shared_ptr<TableView> table = TableView::make({0, 0, 300, 200});
  std::shared_ptr<TableSource> source = std::make_shared<TableSource>();

  Columns() {
    window->content_view()->add_subview(table);
    table->columns = {{"name", 200}, {"on", 40, true, true}, {"fixed", 60, false}};
    source->number_of_rows = [this] { return long(rows.size()); };
    source->object_value = [this](long row, const std::string& column) -> std::string {
      const auto& r = rows[std::size_t(row)];
      if (column == "name") return r.first;
      if (column == "on") return r.second ? "1" : "0";
      return "fixed";
    };
    source->set_object_value = [this](const std::string& value, long row, const std::string& column) {
      edits.push_back(column + "=" + value);
      if (column == "name") rows[std::size_t(row)].first = value;
      if (column == "on") rows[std::size_t(row)].second = value == "1";
    };
    table->source = source;
    table->reload_data();
  }
  std::shared_ptr<TextField> text(long column, long row) const {
    return std::dynamic_pointer_cast<TextField>(table->view_at_column_row(column, row));
  }
};

TEST(TableStandIn, NamedColumnsShowValuesAndCheckBoxesAndTheDelegatesViews) {
  Columns c;
  EXPECT_EQ(c.text(0, 1)->string_value(), "b");
  EXPECT_EQ(c.text(2, 0)->string_value(), "fixed");
  EXPECT_EQ(c.table->view_at_column_row(0, 0)->frame().x, 2);
  EXPECT_EQ(c.table->view_at_column_row(2, 0)->frame().x, 242);
  auto box = std::dynamic_pointer_cast<Button>(c.table->view_at_column_row(1, 1));
  ASSERT_TRUE(box);
  EXPECT_EQ(box->state, 1);
  box->perform_click();
  EXPECT_EQ(c.edits, std::vector<std::string>{"on=0"});
  EXPECT_FALSE(c.rows[1].second);
  EXPECT_EQ(c.table->column_with_identifier("fixed"), 2);
  c.table->user_interface_layout_direction = LayoutDirection::RightToLeft;  // columns from the right
  c.table->reload_data();
  EXPECT_EQ(c.table->view_at_column_row(0, 0)->frame().x, 102);
  EXPECT_EQ(c.table->view_at_column_row(2, 0)->frame().x, 2);
  c.source->view_for_column = [](long, const std::string& column) -> std::shared_ptr<View> {
    return column == "fixed" ? TextField::label("own") : nullptr;
  };
  c.table->reload_data();
  EXPECT_EQ(c.text(2, 0)->string_value(), "own");
  EXPECT_EQ(c.text(0, 0)->string_value(), "a");
}

TEST(TableStandIn, ACellEditedInPlaceReachesTheSourceWhenTheFirstResponderMovesOn) {
  sim::reset_desktop();
  sim::on_main([] {
    Columns c;
    c.table->edit_column_row(2, 0);  // not editable
    EXPECT_EQ(c.table->edited_row(), -1);
    c.table->edit_column_row(0, 2);
    EXPECT_EQ(c.table->edited_row(), 2);
    EXPECT_EQ(c.table->edited_column(), 0);
    EXPECT_TRUE(c.text(0, 2)->current_editor());
    c.text(0, 2)->set_string_value("typed");
    EXPECT_TRUE(c.edits.empty()) << "nothing is stored while typing";
    c.window->make_first_responder(nullptr);
    EXPECT_EQ(c.edits, std::vector<std::string>{"name=typed"});
    EXPECT_EQ(c.table->edited_row(), -1);
    EXPECT_EQ(c.text(0, 2)->string_value(), "typed") << "the table shows the stored value";
    // Editing another cell ends the first edit; a reload keeps the text typed.
    c.table->edit_column_row(0, 0);
    c.text(0, 0)->set_string_value("first");
    c.table->edit_column_row(0, 1);
    c.text(0, 1)->set_string_value("second");
    c.table->reload_data();
    EXPECT_EQ(c.rows[0].first, "first");
    EXPECT_EQ(c.rows[1].first, "second");
  });
}

TEST(TableStandIn, RowsDropOnlyWithATypeTheTableIsRegisteredFor) {
  Columns c;
  std::vector<std::string> dropped;
  c.source->write_rows = [](const std::set<long>& rows, pasteboard::Item& board) {
    board.set_data("com.example.row", std::to_string(*rows.begin()));
    return true;
  };
  c.source->validate_drop = [&](const TableDrop& drop, long& row, DropOperation& operation) {
    if (drop.source != c.table) return unsigned(DragOperationNone);
    operation = DropOperation::Above;
    return unsigned(DragOperationMove);
  };
  c.source->accept_drop = [&](const TableDrop& drop, long row, DropOperation operation) {
    dropped.push_back(*drop.pasteboard.data_for_type("com.example.row") + ">" + std::to_string(row) +
                      (operation == DropOperation::Above ? " above" : " on"));
    return true;
  };
  EXPECT_FALSE(c.table->sim_drop_rows(c.table, {0}, 2, DropOperation::On)) << "not registered";
  c.table->registered_dragged_types = {"com.example.row"};
  EXPECT_TRUE(c.table->sim_drop_rows(c.table, {0}, 2, DropOperation::On));
  EXPECT_TRUE(c.table->sim_drop_rows(c.table, {1}, 9, DropOperation::Above));
  pasteboard::Item elsewhere;
  elsewhere.set_data("com.example.row", "0");
  EXPECT_FALSE(c.table->sim_drop_rows(nullptr, {}, 1, DropOperation::Above, elsewhere));
  EXPECT_EQ(dropped, (std::vector<std::string>{"0>2 above", "1>3 above"}));
}

TEST(PickerStandIns, PopUpItemsCarryValuesAndSeparatorsAreNeverChosen) {
  auto p = PopUpButton::make({0, 0, 200, 26});
  p->add_item("Off", "off");
  p->add_item("Left Shift twice", "shift_l");
  p->add_separator();
  p->add_item("Record Shortcut\u2026", "record");
  EXPECT_EQ(p->number_of_items(), 4);
  EXPECT_EQ(p->index_of_item_with_represented_object("record"), 3);
  EXPECT_EQ(p->index_of_item_with_represented_object("nothing"), -1);
  EXPECT_EQ(p->item_titles()[2], "");
  long picks = 0;
  p->picked = [&](PopUpButton&) { ++picks; };
  p->sim_pick(2);
  EXPECT_EQ(p->index_of_selected_item(), 0);
  p->sim_pick(1);
  EXPECT_EQ(p->represented_object_at(p->index_of_selected_item()), "shift_l");
  p->set_item_title(1, "Press");
  EXPECT_EQ(p->title, "Press");
  EXPECT_EQ(picks, 1);
}

TEST(PickerStandIns, SegmentsChooseOneOrAny) {
  auto one = SegmentedControl::make({0, 0, 300, 28}, {"Once", "Daily", "Days"});
  int changes = 0;
  one->action = [&](SegmentedControl&) { ++changes; };
  EXPECT_EQ(one->selected_segment(), -1);
  one->sim_click_segment(1);
  one->segment_button(2)->perform_click();  // as the terminal's numbered key presses it
  EXPECT_EQ(one->selected_segment(), 2);
  EXPECT_FALSE(one->is_selected(1));
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(one->segment_button(1)->frame(), (Rect{100, 0, 100, 28}));
  one->set_enabled(false);
  one->sim_click_segment(0);
  EXPECT_EQ(one->selected_segment(), 2);

  auto any = SegmentedControl::make({0, 0, 140, 28}, {"Sun", "Mon"},
                                    SegmentedControl::Tracking::SelectAny);
  any->sim_click_segment(0);
  any->sim_click_segment(1);
  EXPECT_TRUE(any->is_selected(0) && any->is_selected(1));
  any->sim_click_segment(0);
  EXPECT_FALSE(any->is_selected(0));
  EXPECT_EQ(any->selected_segment(), 1);
}

TEST(PickerStandIns, DatePickersShowTheirLocalValueAndSwitchesFlip) {
  {
    ::testing::ScopedTimeZone utc("UTC");
    auto day = DatePicker::make({0, 0, 150, 24}, DatePicker::Elements::YearMonthDay);
    auto time = DatePicker::make({0, 0, 100, 24}, DatePicker::Elements::HourMinute);
    double picked = 0;
    time->action = [&](DatePicker& p) { picked = p.date_value(); };
    day->set_date_value(1'773'133'200);  // 2026-03-10 09:00 UTC
    time->sim_pick(1'773'133'200 + 330);
    EXPECT_EQ(day->value_label()->string_value(), "10/03/2026");
    EXPECT_EQ(time->value_label()->string_value(), "09:05");
    EXPECT_EQ(picked, 1'773'133'530);
  }

  auto toggle = Switch::make({0, 0, 40, 24});
  int flips = 0;
  toggle->changed = [&](Switch&) { ++flips; };
  EXPECT_FALSE(toggle->on());
  toggle->perform_click();
  EXPECT_TRUE(toggle->on());
  EXPECT_EQ(toggle->title, "on");
  toggle->enabled = false;
  toggle->perform_click();
  EXPECT_TRUE(toggle->on());
  EXPECT_EQ(flips, 1);
}

TEST(FinderStandIn, RevealsAreRecorded) {
  finder::sim::reset_finder();
  finder::reveal({"/tmp/a.txt"});
  finder::reveal({"/tmp/b.txt", "/tmp/c.txt"});
  EXPECT_EQ(finder::sim::revealed(),
            (std::vector<std::vector<fs::path>>{{"/tmp/a.txt"}, {"/tmp/b.txt", "/tmp/c.txt"}}));
}

}  // namespace
}  // namespace platform
