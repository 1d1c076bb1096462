#pragma once
// The interface texts in Hebrew (`HEBREW`), by their English text exactly as the showing code
// passes it: case, punctuation, "…", key symbols and unfilled "{}" included.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ui {

// The entry of the whole English text, or none: no trimming, case folding or partial match.
std::optional<std::string_view> hebrew_text(std::string_view english);

// The text as a reader that goes by a text's own language shows it, whatever the interface
// language: the Hebrew entry when `hebrew`, else the English. A key the table lacks shows its
// English.
std::string text_in(std::string_view english, bool hebrew);

// Every entry, in the table's order (a key given twice stands where it first came, with its
// last text).
const std::vector<std::pair<std::string_view, std::string_view>>& hebrew_entries();

}  // namespace ui
