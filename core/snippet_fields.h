#pragma once
// The placeholders of the user's snippets: {date}, {time}, {day}, {clipboard}, {cursor} and
// {field:Name}, whose values the user is asked for when the snippet is expanded.
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace core {

inline constexpr std::string_view SNIPPET_FIELDS = R"re(\{(date|time|day|clipboard|cursor|field:([^{}]+))\})re";

struct FilledSnippet {
  std::string text;
  // Code points between the {cursor} mark and the end, for putting the caret back; none when
  // the snippet has no {cursor}.
  std::optional<std::size_t> after_cursor;
  bool operator==(const FilledSnippet&) const = default;
};

// Given the names of the {field:Name} placeholders (each once, in order), their values, or
// nothing when the user cancelled.
using AskFields =
    std::function<std::optional<std::map<std::string, std::string>>(const std::vector<std::string>&)>;

// The snippet with every placeholder filled; nothing when `ask` answers nothing. Without `ask`
// no values are known and fields fill in empty.
std::optional<FilledSnippet> fill_snippet(std::string_view text, std::string_view clipboard = "",
                                          const AskFields& ask = {});

}  // namespace core
