#pragma once
// The Settings tables whose rows the dialog saves: the string lists of the Exceptions page, the
// user's AI commands under the built-in ones, and the snippets (text or a picture, reordered by
// dragging). Each edits the dialog's rows in place; nothing reaches a file before Save, except
// a picture chosen for a snippet, copied at once. Main thread.
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "base/json.h"
#include "platform/kit/table_view.h"

namespace ui {

// A list of names or words (Always English, Off in Apps, Dictionary), one column `app`.
class AppList : public std::enable_shared_from_this<AppList> {
 public:
  AppList(base::Json& rows, std::shared_ptr<platform::TableView> table);
  long number_of_rows() const;
  std::string object_value(long row, const std::string& column) const;
  void set_object_value(const std::string& value, long row, const std::string& column);
  // Segment 0 appends an empty row and edits it; 1 removes every selected row.
  void addOrRemove(long segment);

  std::shared_ptr<platform::TableView> table;

 private:
  base::Json& rows_;
};

// The AI commands: the built-in ones first, read-only, then the user's {"name", "prompt",
// "key"}. Columns `name` and `prompt`.
class CommandList : public std::enable_shared_from_this<CommandList> {
 public:
  CommandList(base::Json& rows, std::shared_ptr<platform::TableView> table);
  long number_of_rows() const;
  std::string object_value(long row, const std::string& column) const;
  void set_object_value(const std::string& value, long row, const std::string& column);
  bool should_edit(long row, const std::string& column) const;
  // Segment 0 appends a blank command and edits its name; 1 removes the selected user row,
  // and beeps for a built-in one.
  void addOrRemove(long segment);
  // The user's row at a table row, none for a built-in one.
  base::Json* row(long index);

  std::shared_ptr<platform::TableView> table;

 private:
  base::Json& rows_;
};

// The pasteboard type of a snippet row dragged within its table: its row number in decimal.
inline constexpr std::string_view SNIPPET_ROW_TYPE = "com.kelbrin.snippet-row";
// What a picture snippet shows in its value cell; never stored.
inline constexpr std::string_view IMAGE_PLACEHOLDER = "\U0001F5BC Image (Choose Image\u2026 replaces it)";

// The snippets: {"name", "text"} or {"name", "image"}, optionally "trigger" and "run". Columns
// `name`, `trigger`, `run` (a check box) and `value`.
class DetailList : public std::enable_shared_from_this<DetailList> {
 public:
  DetailList(base::Json& rows, std::shared_ptr<platform::TableView> table);
  // Gives the table's source this list's drag writer, drop validation and drop.
  void attach_drags();
  long number_of_rows() const;
  std::string object_value(long row, const std::string& column) const;
  void set_object_value(const std::string& value, long row, const std::string& column);
  // Segment 0 edits the name of a blank row, the first one there or a new one; 1 removes the
  // selected row and selects the one now in its place.
  void addOrRemove(long segment);
  // The drag's writer, the drop's validation (rows of this table only, above a row, moved)
  // and the move itself.
  bool write_rows(const std::set<long>& rows, platform::pasteboard::Item& board) const;
  unsigned validate_drop(const platform::TableDrop& drop, long& row,
                         platform::DropOperation& operation) const;
  bool accept_drop(const platform::TableDrop& drop, long row, platform::DropOperation operation);
  // Choose Image…: the selected row becomes a picture, copied at once.
  void chooseImage();

  std::shared_ptr<platform::TableView> table;

 private:
  base::Json& rows_;
};

}  // namespace ui
