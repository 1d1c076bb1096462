#pragma once
// UTF-8 text as the rest of the program sees it. Counts and cuts come in three units:
// code points (what the typing core calls characters), grapheme clusters (what the helper
// program calls characters) and UTF-16 units (what Accessibility, the spell checker and
// styled text count). Nothing here ever cuts inside a UTF-8 sequence.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace base::text {

// Invalid sequences become U+FFFD; valid text comes back unchanged.
std::string valid_utf8(std::string_view s);
bool is_valid_utf8(std::string_view s);

std::u32string to_u32(std::string_view s);
std::string from_u32(std::u32string_view s);
std::string from_cp(char32_t cp);

// Code points.
std::size_t length(std::string_view s);
// Slice by code point with the usual negative-index and clamping rules of s[start:end].
std::string slice(std::string_view s, long start, std::optional<long> end = std::nullopt);
// The code point at index i (negative counts from the end); U+0000 when out of range.
char32_t at(std::string_view s, long i);
std::size_t byte_offset(std::string_view s, std::size_t cp_index);  // clamps to s.size()
std::size_t cp_index(std::string_view s, std::size_t byte_offset);   // of the sequence holding it

// Grapheme clusters (ICU break iterator).
std::size_t grapheme_count(std::string_view s);
std::string grapheme_prefix(std::string_view s, std::size_t n);
// Clusters start..end-1 (end clamps; none means to the end); "" when start is past the end.
std::string grapheme_slice(std::string_view s, std::size_t start,
                           std::optional<std::size_t> end = std::nullopt);

// UTF-16 units.
std::u16string to_u16(std::string_view s);
std::string from_u16(std::u16string_view s);
std::size_t u16_length(std::string_view s);
std::size_t u16_to_cp(std::string_view s, std::size_t u16_offset);  // clamps; mid-pair rounds down
std::size_t cp_to_u16(std::string_view s, std::size_t cp_offset);   // clamps

// Unicode case mapping (ICU, root locale).
std::string lower(std::string_view s);
std::string upper(std::string_view s);
std::string casefold(std::string_view s);

// Character classes on code points, Unicode-aware, as the dynamic language's str.isspace,
// isalpha, isdigit and isalnum read them.
bool is_space(char32_t c);
bool is_alpha(char32_t c);
bool is_digit(char32_t c);  // decimal digits of any script, plus digits such as superscripts
bool is_alnum(char32_t c);  // letters and anything with a numeric value
bool is_hebrew_letter(char32_t c);  // U+05D0..U+05EA

// Whitespace-trimming and splitting with Unicode white space, as the dynamic language does.
std::string strip(std::string_view s);
// strip's cut of text already valid UTF-8, as a view into it: nothing is copied.
std::string_view stripped(std::string_view valid);
std::string lstrip(std::string_view s);
std::string rstrip(std::string_view s);
std::string strip_chars(std::string_view s, std::string_view chars);  // chars: set of code points
std::vector<std::string> split_ws(std::string_view s);                // runs of white space
std::vector<std::string> split(std::string_view s, std::string_view sep);  // sep non-empty
std::string join(const std::vector<std::string>& parts, std::string_view sep);
std::string replace_all(std::string_view s, std::string_view from, std::string_view to);

}  // namespace base::text
