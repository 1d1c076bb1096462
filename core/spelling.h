#pragma once
// What to fix when the user ends a word, and what to offer when no fix is clear. Every
// function reads plain text (the field's text up to the caret, the whole field, whether a
// Return follows) and answers with the whole text corrected, or nothing; none touches a field.
// The system spell checker and the on-device model are reached only through the back end's
// spelling operations, each of which may be missing.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace core {

inline constexpr int RARE_RANK = 20000;        // a real word this rare may be a slip of a common one
inline constexpr int COMMON_RANK_SLIP = 2000;  // common enough to be what a slip meant
inline constexpr int SLIP_RANK = 5000;         // the sentence check may replace a word this rare
inline constexpr int GRAMMAR_RANK = 300;       // both words this common for a grammar slip

// The conversation shown above the field, fetched only when the model is about to be asked.
using Above = std::function<std::string()>;

// A misspelled word or phrase at `start` (code points), with its fixes, likeliest first.
struct Misspelling {
  long start = 0;
  std::string word;
  std::vector<std::string> fixes;
  bool operator==(const Misspelling&) const = default;
};

// The words an unwanted fix changed, and where the first of them starts.
struct Changed {
  long start = 0;
  std::vector<std::string> words;
  bool operator==(const Changed&) const = default;
};

// `text`: the field up to the caret; `sent`: a Return follows; `context`: the whole field.
std::optional<std::string> fix_spelling(std::string_view text, bool sent = false,
                                        const std::optional<std::string>& context = std::nullopt,
                                        const Above& above = {});
std::optional<std::string> fix_sentence(std::string_view text, bool sent = false,
                                        const Above& above = {});
std::optional<std::string> fix_previous_spelling(std::string_view text,
                                                 const std::optional<std::string>& context,
                                                 const Above& above, bool sent = false);
std::optional<std::string> proper_case(std::string_view text);
std::optional<std::string> capitalize_start(std::string_view text);
std::vector<Misspelling> misspellings(std::string_view text,
                                      const std::optional<std::string>& context = std::nullopt);
// The last word and its fixes when the text ends in a misspelled word with no clear fix.
std::optional<std::pair<std::string, std::vector<std::string>>> spelling_options(
    std::string_view text, const std::optional<std::string>& context = std::nullopt);
Changed undone(std::string_view before, std::string_view after);

namespace detail {

std::optional<std::string> _fix_spelling(std::string_view text, bool sent = false,
                                         const std::optional<std::string>& context = std::nullopt,
                                         const Above& above = {});
// kind: "guesses" or "correction". Guesses come back in `guesses`, a correction in the result.
struct SpellingAnswer {
  std::vector<std::string> guesses;
  std::optional<std::string> correction;
};
SpellingAnswer _spelling_in_context(std::string_view kind, const std::string& word,
                                    const std::string& language, std::string_view text,
                                    long start, const Above& above = {}, bool ended = false);
std::vector<std::string> _confused(const std::string& word, std::string_view text, long index);
std::vector<std::string> _key_slips(const std::string& word);
bool _near(std::string_view word, std::string_view other);
bool _grammar_slip(std::string_view word, std::string_view other);
bool _tagged(std::string_view token);
bool _slip(std::string_view word);
// The key pairs side by side on the keyboard (both orders), English and Hebrew.
const std::vector<std::pair<char32_t, char32_t>>& _KEYS_BESIDE();
// "en", "he" or "" for a word in neither script.
std::string _script(std::string_view word);

}  // namespace detail
}  // namespace core
