#include "ui/settings_lists.h"

#include <algorithm>

#include "base/log.h"
#include "base/text.h"
#include "platform/kit/application.h"
#include "platform/kit/open_panel.h"
#include "ui/interface_language.h"
#include "ui/json_fields.h"
#include "ui/snippets.h"
#include "ui/table_source.h"
#include "ui/tray.h"

namespace ui {
namespace {

namespace app = platform::application;
using base::Json;

bool in_range(const Json& rows, long row) { return row >= 0 && row < long(rows.size()); }

// Edits the first column of the row, once the table shows it.
void edit_first_column(platform::TableView& table, long row) {
  table.reload_data();
  table.select_row_indexes({row});
  table.scroll_row_to_visible(row);
  table.edit_column_row(0, row);
}

}  // namespace

// ---- AppList

AppList::AppList(Json& rows, std::shared_ptr<platform::TableView> t) : table(std::move(t)), rows_(rows) {
  if (!rows_.is_array()) rows_ = Json::array();
}

long AppList::number_of_rows() const { return long(rows_.size()); }

std::string AppList::object_value(long row, const std::string&) const {
  if (!in_range(rows_, row)) return "";
  const Json& entry = rows_[std::size_t(row)];
  return entry.is_string() ? entry.get<std::string>() : "";
}

void AppList::set_object_value(const std::string& value, long row, const std::string&) {
  if (in_range(rows_, row)) rows_[std::size_t(row)] = value;
}

void AppList::addOrRemove(long segment) {
  end_table_editing(*table);
  if (segment == 0) {
    rows_.push_back("");
    edit_first_column(*table, long(rows_.size()) - 1);
    return;
  }
  const auto selected = table->selected_row_indexes();
  if (selected.empty()) return;
  for (auto it = selected.rbegin(); it != selected.rend(); ++it)
    if (in_range(rows_, *it)) rows_.erase(rows_.begin() + *it);
  table->deselect_all();
  table->reload_data();
}

// ---- CommandList

CommandList::CommandList(Json& rows, std::shared_ptr<platform::TableView> t)
    : table(std::move(t)), rows_(rows) {
  if (!rows_.is_array()) rows_ = Json::array();
}

long CommandList::number_of_rows() const { return long(BUILT_IN.size() + rows_.size()); }

Json* CommandList::row(long index) {
  const long user = index - long(BUILT_IN.size());
  return in_range(rows_, user) ? &rows_[std::size_t(user)] : nullptr;
}

std::string CommandList::object_value(long index, const std::string& column) const {
  if (index >= 0 && index < long(BUILT_IN.size())) {
    const auto& command = BUILT_IN[std::size_t(index)];
    return tr(std::string(column == "name" ? command.name : command.note));
  }
  const long user = index - long(BUILT_IN.size());
  return in_range(rows_, user) ? string_at(rows_[std::size_t(user)], column) : "";
}

void CommandList::set_object_value(const std::string& value, long index, const std::string& column) {
  if (Json* r = row(index); r && r->is_object()) (*r)[column] = value;
}

bool CommandList::should_edit(long index, const std::string&) const {
  return index >= long(BUILT_IN.size()) && index < number_of_rows();
}

void CommandList::addOrRemove(long segment) {
  end_table_editing(*table);
  if (segment == 0) {
    rows_.push_back({{"name", ""}, {"prompt", ""}, {"key", nullptr}});
    edit_first_column(*table, number_of_rows() - 1);
    return;
  }
  const long selected = table->selected_row();
  if (selected < 0) return;
  if (!row(selected)) {
    app::beep();  // the built-in commands stay
    return;
  }
  rows_.erase(rows_.begin() + (selected - long(BUILT_IN.size())));
  table->reload_data();
}

// ---- DetailList

DetailList::DetailList(Json& rows, std::shared_ptr<platform::TableView> t)
    : table(std::move(t)), rows_(rows) {
  if (!rows_.is_array()) rows_ = Json::array();
}

void DetailList::attach_drags() {
  if (!table->source) table->source = source_of(shared_from_this());
  auto& source = table->source;
  std::weak_ptr<DetailList> weak = weak_from_this();
  source->write_rows = [weak](const std::set<long>& rows, platform::pasteboard::Item& board) {
    auto self = weak.lock();
    return self && self->write_rows(rows, board);
  };
  source->validate_drop = [weak](const platform::TableDrop& drop, long& row,
                                 platform::DropOperation& operation) {
    auto self = weak.lock();
    return self ? self->validate_drop(drop, row, operation) : unsigned(platform::DragOperationNone);
  };
  source->accept_drop = [weak](const platform::TableDrop& drop, long row,
                               platform::DropOperation operation) {
    auto self = weak.lock();
    return self && self->accept_drop(drop, row, operation);
  };
}

long DetailList::number_of_rows() const { return long(rows_.size()); }

std::string DetailList::object_value(long row, const std::string& column) const {
  if (!in_range(rows_, row)) return "";
  const Json& r = rows_[std::size_t(row)];
  if (column == "run") return r.is_object() && r.value("run", Json(false)) == Json(true) ? "1" : "0";
  if (column == "value")
    return string_at(r, "image").empty() ? string_at(r, "text") : tr(std::string(IMAGE_PLACEHOLDER));
  return string_at(r, column);
}

void DetailList::set_object_value(const std::string& value, long row, const std::string& column) {
  if (!in_range(rows_, row) || !rows_[std::size_t(row)].is_object()) return;
  Json& r = rows_[std::size_t(row)];
  if (column == "run") {
    if (value == "1") r["run"] = true;
    else r.erase("run");
  } else if (column == "value") {
    if (value.starts_with("\U0001F5BC")) return;  // the placeholder, or an edit of it
    r["text"] = value;
    r.erase("image");
  } else {
    r[column] = value;
  }
}

void DetailList::addOrRemove(long segment) {
  end_table_editing(*table);
  if (segment == 0) {
    long blank = -1;
    for (std::size_t i = 0; i < rows_.size() && blank < 0; ++i) {
      const Json& r = rows_[i];
      if (base::text::strip(string_at(r, "name")).empty() && string_at(r, "text").empty() &&
          string_at(r, "image").empty())
        blank = long(i);
    }
    if (blank < 0) {
      rows_.push_back({{"name", ""}, {"text", ""}});
      blank = long(rows_.size()) - 1;
    }
    edit_first_column(*table, blank);
    return;
  }
  const long selected = table->selected_row();
  if (!in_range(rows_, selected)) return;
  rows_.erase(rows_.begin() + selected);
  table->reload_data();
  if (!rows_.empty()) table->select_row_indexes({std::min(selected, long(rows_.size()) - 1)});
}

bool DetailList::write_rows(const std::set<long>& rows, platform::pasteboard::Item& board) const {
  if (rows.empty()) return false;
  board.set_data(std::string(SNIPPET_ROW_TYPE), std::to_string(*rows.begin()));
  return true;
}

unsigned DetailList::validate_drop(const platform::TableDrop& drop, long& row,
                                   platform::DropOperation& operation) const {
  (void)row;
  if (drop.source != table) return platform::DragOperationNone;
  operation = platform::DropOperation::Above;
  return platform::DragOperationMove;
}

bool DetailList::accept_drop(const platform::TableDrop& drop, long row, platform::DropOperation) {
  const auto written = drop.pasteboard.data_for_type(std::string(SNIPPET_ROW_TYPE));
  long from = -1;
  try {
    if (written) from = std::stol(*written);
  } catch (const std::exception&) {
    return false;
  }
  if (!in_range(rows_, from)) return false;
  Json moved = std::move(rows_[std::size_t(from)]);
  rows_.erase(rows_.begin() + from);
  long to = std::clamp(from < row ? row - 1 : row, 0L, long(rows_.size()));
  rows_.insert(rows_.begin() + to, std::move(moved));
  table->reload_data();
  table->select_row_indexes({to});
  return true;
}

void DetailList::chooseImage() {
  end_table_editing(*table);
  const long selected = table->selected_row();
  if (!in_range(rows_, selected)) return;
  platform::OpenPanel panel;
  panel.allowed_content_types = {"public.image", "com.adobe.pdf"};
  const auto picked = platform::run_open_panel(panel);
  if (!picked || picked->empty()) return;
  std::string name;
  try {
    name = _add_detail_file(picked->front());
  } catch (const std::exception& e) {
    base::log::failed("Copying a snippet's picture", e);
    return;
  }
  Json& r = rows_[std::size_t(selected)];
  if (!r.is_object()) r = Json::object();
  r.erase("text");
  r["image"] = name;
  table->reload_data();
}

}  // namespace ui
