#pragma once
// The changes the clipboard window offers for a copied text. Each takes the whole text and
// returns the whole changed text; one that does not apply throws std::invalid_argument.
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace core {

struct TextAction {
  std::string label;  // interface text, translated by the window
  std::function<std::string(std::string_view)> change;
};

// In the order the window lists them: "UPPERCASE", "lowercase", "Capitalize", "Title Case",
// "Remove Line Breaks", "Trim Spaces", "Clean Link", "Format JSON".
extern const std::vector<TextAction> TEXT_ACTIONS;

// The changed text when the action applies: it neither fails nor leaves the text as it was.
std::optional<std::string> apply_text_action(const TextAction& action, std::string_view text);

namespace detail {

std::string _capitalize(std::string_view text);
std::string _title_case(std::string_view text);
std::string _join_lines(std::string_view text);
std::string _trim(std::string_view text);
std::string _clean_links(std::string_view text);
std::string _clean_link(std::string_view url);
std::string _format_json(std::string_view text);  // throws std::invalid_argument on no JSON

}  // namespace detail

}  // namespace core
