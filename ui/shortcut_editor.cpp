#include "ui/shortcut_editor.h"

#include <algorithm>

#include "core/hotkeys.h"
#include "mac/shortcuts.h"
#include "platform/desktop/key_codes.h"
#include "platform/kit/application.h"
#include "platform/kit/controls.h"
#include "platform/kit/fonts.h"
#include "ui/interface_language.h"
#include "ui/settings_window.h"
#include "ui/table_source.h"

namespace ui {
namespace {

using platform::View;

constexpr double SHORTCUT_ROW_HEIGHT = 26;

static_assert([] {
  for (std::size_t i = 0; i < SHORTCUT_ACTIONS.size(); ++i)
    if (SHORTCUT_ACTIONS[i].setting != SHORTCUT_SETTINGS[i]) return false;
  return true;
}(), "the table's rows are the settings the Shortcuts page saves, in order");

std::string value_at(const base::Json& values, std::string_view setting) {
  if (!values.is_object()) return "";
  auto it = values.find(std::string(setting));
  return it != values.end() && it->is_string() ? it->get<std::string>() : "";
}

}  // namespace

std::vector<ShortcutRow> shortcut_rows(const base::Json& values) {
  std::vector<ShortcutRow> rows;
  for (const auto& a : SHORTCUT_ACTIONS)
    rows.push_back({std::string(a.context), std::string(a.action), std::string(a.setting),
                    value_at(values, a.setting), std::string(a.note)});
  for (const auto& h : SHORTCUT_HELP)
    rows.push_back({std::string(h.context), std::string(h.action), "", std::string(h.keys),
                    std::string(h.note)});
  return rows;
}

void fill_shortcut_popup(platform::PopUpButton& popup, const ShortcutRow& row,
                         std::function<void(platform::PopUpButton&)> target) {
  popup.remove_all_items();
  const std::string& current = row.keys;
  for (const auto& [value, label] : core::HOTKEYS) {
    if (value == "fn" && row.setting != "dictate_key" && current != "fn") continue;
    popup.add_item(tr(std::string(label)), std::string(value));
  }
  if (core::is_combo(current)) popup.add_item(tr(core::hotkey_label(current)), current);
  popup.add_separator();
  popup.add_item(tr("Record Shortcut\u2026"), std::string(RECORD_CHOICE));
  popup.select_item_at_index(popup.index_of_item_with_represented_object(current));
  popup.picked = std::move(target);
}

_ShortcutList::_ShortcutList(const base::Json& values, std::shared_ptr<platform::TableView> t,
                             std::function<void(platform::PopUpButton&)> fill_keys,
                             std::function<void()> selection_changed)
    : table(std::move(t)),
      values_(values),
      fill_keys_(std::move(fill_keys)),
      selection_changed_(std::move(selection_changed)) {}

void _ShortcutList::attach() {
  auto source = source_of(shared_from_this());
  source->height_of_row = [](long) { return SHORTCUT_ROW_HEIGHT; };
  table->source = source;
  std::weak_ptr<_ShortcutList> weak = weak_from_this();
  table->selection_did_change = [weak](platform::TableView&) {
    if (auto self = weak.lock(); self && self->selection_changed_) self->selection_changed_();
  };
  table->reload_data();
}

long _ShortcutList::number_of_rows() const {
  return long(SHORTCUT_ACTIONS.size() + SHORTCUT_HELP.size());
}

std::vector<ShortcutRow> _ShortcutList::entries() const { return shortcut_rows(values_); }

std::string _ShortcutList::object_value(long row, const std::string& column) const {
  const auto rows = entries();
  if (row < 0 || row >= long(rows.size())) return "";
  const ShortcutRow& r = rows[std::size_t(row)];
  if (column == "key") return r.setting.empty() ? tr(r.keys) : tr(core::hotkey_label(r.keys));
  return tr(column == "group" ? r.context : r.action);
}

std::shared_ptr<View> _ShortcutList::view_for_column(long row, const std::string& column) const {
  const auto rows = entries();
  const long index = table->column_with_identifier(column);
  if (row < 0 || row >= long(rows.size()) || index < 0) return nullptr;
  const ShortcutRow& r = rows[std::size_t(row)];
  const double width = table->columns[std::size_t(index)].width;
  const bool right_to_left = rtl();
  if (column == "key" && !r.setting.empty()) {
    auto holder = View::make({0, 0, width, SHORTCUT_ROW_HEIGHT});
    auto popup = platform::PopUpButton::make({0, 0, width - 4, SHORTCUT_ROW_HEIGHT});
    popup->autoresizing_mask = platform::ViewWidthSizable;
    if (right_to_left) popup->user_interface_layout_direction = platform::LayoutDirection::RightToLeft;
    popup->tag = row;
    if (fill_keys_) fill_keys_(*popup);
    holder->add_subview(popup);
    return holder;
  }
  auto label = platform::TextField::label(object_value(row, column));
  label->font = platform::Font{13};
  label->text_color = table->text_color;
  label->alignment = right_to_left ? platform::TextAlignment::Right : platform::TextAlignment::Left;
  label->set_frame({3, 4, width - 6, 20});
  label->truncates_middle = true;
  label->tool_tip = tr(r.note);
  return label;
}

// ---- The dialog's side: picking and recording.

void SettingsWindow::refresh_shortcut_editor() {
  if (!shortcut_note || !shortcut_list.table) return;
  const long row = shortcut_list.table->selected_row();
  const auto rows = shortcut_rows(shortcut_settings);
  shortcut_note->set_string_value(row >= 0 && row < long(rows.size()) ? tr(rows[std::size_t(row)].note) : "");
}

void SettingsWindow::store_shortcut(long index, const std::string& value) {
  if (index < 0 || index >= long(SHORTCUT_ACTIONS.size())) return;
  shortcut_settings[std::string(SHORTCUT_ACTIONS[std::size_t(index)].setting)] = value;
  if (shortcut_list.table) shortcut_list.table->reload_data();
}

void SettingsWindow::fill_keys(platform::PopUpButton& popup) {
  const auto rows = shortcut_rows(shortcut_settings);
  if (popup.tag < 0 || popup.tag >= long(rows.size())) return;
  std::weak_ptr<SettingsWindow> weak = weak_from_this();
  fill_shortcut_popup(popup, rows[std::size_t(popup.tag)], [weak](platform::PopUpButton& sender) {
    if (auto self = weak.lock()) self->pickKey(sender);
  });
}

void SettingsWindow::pickKey(platform::PopUpButton& sender) {
  const long picked = sender.index_of_selected_item();
  const std::string value = sender.represented_object_at(picked);
  if (value != RECORD_CHOICE) {
    store_shortcut(sender.tag, value);
    return;
  }
  stop_recording();
  sender.set_item_title(picked, tr("Press the shortcut\u2026 (esc cancels)"));
  sender.select_item_at_index(picked);
  mac::set_recording(true);
  std::weak_ptr<SettingsWindow> weak = weak_from_this();
  const long row = sender.tag;
  const long monitor = platform::application::add_local_key_monitor(
      [weak, row](const platform::AppEvent& event) -> std::optional<platform::AppEvent> {
        auto self = weak.lock();
        if (!self) return event;
        if (event.key_code == platform::KEY_ESCAPE) {
          self->stop_recording();
        } else if (auto combo = mac::combo_of(event.modifier_flags, event.key_code,
                                              event.characters_ignoring_modifiers)) {
          self->store_shortcut(row, *combo);
          self->stop_recording();
        } else {
          platform::application::beep();
        }
        return std::nullopt;  // the dialog never sees a key meant for the recording
      });
  recorder = Recorder{monitor, std::static_pointer_cast<platform::PopUpButton>(sender.shared_from_this())};
}

void SettingsWindow::stop_recording() {
  if (recorder) {
    const Recorder stopped = *recorder;
    recorder.reset();
    platform::application::remove_monitor(stopped.monitor);
    fill_keys(*stopped.popup);
  }
  mac::set_recording(false);
}

}  // namespace ui
