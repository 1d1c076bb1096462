#pragma once
// Slips a spell checker cannot see because every word is spelled right: a word typed twice,
// "not need" for "no need", the wrong preposition before a time, and a bare verb where a past
// participle belongs. Each rule reads the text up to the caret and gives back the whole text
// with one fix, or nothing; words that are the user's own are left alone.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace core {

// A phrase found at `start` (code points) and what it should read.
struct Edit {
  std::size_t start;
  std::string phrase;
  std::vector<std::string> replacements;
  bool operator==(const Edit&) const = default;
};

std::optional<std::string> fix_repeat(std::string_view text);
std::optional<std::string> fix_no_need(std::string_view text);
// Every "not need" that fix_no_need would mend, in order, as "not need" -> "no need" in its
// case; the user's own phrase is left out.
std::vector<Edit> no_need_edits(std::string_view text);
// Every time preposition to change, in order of position. `complete`: nothing more will be
// typed after the text (a Return follows).
std::vector<Edit> preposition_edits(std::string_view text, bool complete = false);
// `context`: the whole field, when the caret is not at its end.
std::optional<std::string> fix_prepositions(std::string_view text, bool sent = false,
                                            const std::optional<std::string>& context = std::nullopt);
std::optional<std::string> fix_participle(std::string_view text,
                                          const std::optional<std::string>& context = std::nullopt);

}  // namespace core
