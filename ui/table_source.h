#pragma once
// How the Settings tables' sources meet their tables: a table source whose calls reach the
// source object while it lives, and the +/− under the table sent to its addOrRemove:.
// Main thread.
#include <functional>
#include <memory>
#include <string>

#include "platform/kit/controls.h"
#include "platform/kit/table_view.h"
#include "platform/kit/window.h"
#include "ui/settings_window.h"

namespace ui {

template <class List>
std::shared_ptr<platform::TableSource> source_of(const std::shared_ptr<List>& list) {
  auto s = std::make_shared<platform::TableSource>();
  std::weak_ptr<List> weak = list;
  s->number_of_rows = [weak] {
    auto l = weak.lock();
    return l ? l->number_of_rows() : 0L;
  };
  s->object_value = [weak](long row, const std::string& column) {
    auto l = weak.lock();
    return l ? l->object_value(row, column) : std::string();
  };
  if constexpr (requires(List& l) { l.set_object_value(std::string(), 0L, std::string()); })
    s->set_object_value = [weak](const std::string& value, long row, const std::string& column) {
      if (auto l = weak.lock()) l->set_object_value(value, row, column);
    };
  if constexpr (requires(List& l) { l.view_for_column(0L, std::string()); })
    s->view_for_column = [weak](long row, const std::string& column) -> std::shared_ptr<platform::View> {
      auto l = weak.lock();
      return l ? l->view_for_column(row, column) : nullptr;
    };
  if constexpr (requires(List& l) { l.should_edit(0L, std::string()); })
    s->should_edit = [weak](long row, const std::string& column) {
      auto l = weak.lock();
      return l && l->should_edit(row, column);
    };
  return s;
}

// The list becomes the table's source, and its +/− goes to the list's addOrRemove.
template <class List>
void attach_list(const std::shared_ptr<List>& list, SettingsTable& t) {
  t.table->source = source_of(list);
  std::weak_ptr<List> weak = list;
  t.add_or_remove = [weak](long segment) {
    if (auto l = weak.lock()) l->addOrRemove(segment);
  };
  t.table->reload_data();
}

// A button's action that runs the list's method while the list lives.
template <class List>
std::function<void(platform::Button&)> list_action(const std::shared_ptr<List>& list, void (List::*act)()) {
  std::weak_ptr<List> weak = list;
  return [weak, act](platform::Button&) {
    if (auto l = weak.lock()) (l.get()->*act)();
  };
}

// Ends the edit of a cell of the table, its text kept, before the rows move under it.
inline void end_table_editing(platform::TableView& table) {
  if (auto w = table.window()) w->make_first_responder(table.shared_from_this());
}

}  // namespace ui
