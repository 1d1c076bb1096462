#pragma once
// The back end's hold on the text field that has the keyboard, in whatever application is in
// front: through Accessibility for other applications, and directly on the main thread for the
// text views of the program's own windows.
//
// Indexes exchanged with the core count code points; Accessibility and the text views count
// UTF-16 units. Every index is converted here, against the field's text, so that a character
// outside the Basic Multilingual Plane (most emoji) never shifts a change onto the wrong text.
#include <optional>
#include <string>
#include <utility>

#include "core/backend_types.h"
#include "platform/desktop/accessibility.h"
#include "platform/kit/text_view.h"

namespace mac {

// What a field handle holds: an element of another application, or an editable text view of
// one of the program's own windows, read and changed only on the main thread.
struct Field {
  platform::ax::Element element;
  std::shared_ptr<platform::TextView> own;  // set for a view of the program's own windows
};

// Handles on one element (or one view) are one object, so that the core's comparison of two
// handles holds.
core::FieldRef field_of(const platform::ax::Element& element);
core::FieldRef field_of(const std::shared_ptr<platform::TextView>& view);

// Screen rectangles, in the Accessibility convention: global points from the top-left corner
// of the first screen, y downwards. For a caret: x is the right edge of the character before
// it, y that character's top.
struct ScreenRect {
  double x = 0, y = 0, width = 0, height = 0;
  bool operator==(const ScreenRect&) const = default;
};

std::string front_app();
std::pair<core::FieldRef, std::optional<std::string>> focused_text();
std::string focused_label();
bool own_field(const core::FieldRef& field);
bool private_field(const core::FieldRef& field);
std::optional<std::string> field_value(const core::FieldRef& field);
bool focused_editable(const core::FieldRef& field);
bool search_field(const core::FieldRef& field);
bool message_box(const core::FieldRef& field);
bool name_selection_field(const core::FieldRef& field);
std::optional<long> caret(const core::FieldRef& field);
bool caret_at_end(const core::FieldRef& field, const std::string& text);
std::optional<std::string> field_selection(const core::FieldRef& field);
std::optional<std::string> selected_text(bool whole = true, bool copy = true);
void set_text(const core::FieldRef& field, const std::string& old_text,
              const std::string& new_text);

// Where the caret of the field stands on screen (before the character at `at`, else after the
// selection); none when the field cannot tell.
std::optional<ScreenRect> _caret_rect(const core::FieldRef& field, bool fallback = true,
                                      std::optional<long> at = std::nullopt);
// A caret-high mark at the start of another application's message box; none for our own fields.
std::optional<ScreenRect> _message_box_rect(const core::FieldRef& field);

namespace detail {

bool _select_all();
void _set_caret(const core::FieldRef& field, long index);
std::optional<std::string> _selection_by_range(const core::FieldRef& field,
                                               const std::string& text);
bool _generated_only(const platform::ax::Element& field);
std::pair<core::FieldRef, std::optional<std::string>> _own_text();

}  // namespace detail
}  // namespace mac
