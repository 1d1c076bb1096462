#pragma once
// Keyboard-layout correction between the US English and the standard Hebrew layouts ("en" and
// "he"): whether a text was typed on the wrong layout and what it should read, and how a
// corrected text is put back into a field by keystrokes.
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/clock.h"

namespace core {

// One layout's keys read on the other: each character to the one the same key types there.
// The keys of both layouts are ASCII or in the Hebrew block, which a flat table covers.
class KeyMap {
 public:
  explicit KeyMap(std::initializer_list<std::pair<char32_t, char32_t>> pairs);
  KeyMap(const KeyMap& inverse_of, std::initializer_list<std::pair<char32_t, char32_t>> extra);
  std::optional<char32_t> get(char32_t c) const;
  bool contains(char32_t c) const { return get(c).has_value(); }
  std::size_t size() const { return size_; }

 private:
  static constexpr char32_t HEBREW_BLOCK = 0x0590;
  static std::optional<std::size_t> slot(char32_t c);
  void set(char32_t from, char32_t to);
  std::array<char32_t, 0x80 + 0x80> to_{};  // ASCII, then U+0590..U+060F; 0 where there is no key
  std::size_t size_ = 0;
};

// The Hebrew character each US key types (35 keys).
extern const KeyMap EN_TO_HE;
// Each Hebrew-layout character to its US key, plus the apostrophe and gershayim (37).
extern const KeyMap HE_TO_EN;

inline constexpr std::string_view SPINNER = "⠋⠙⠹⠸⠼⠴⠦⠧⠇⠏";

// A corrected text with the language it is now in ("en" or "he"); nothing when no fix.
struct LayoutFix {
  std::string text;
  std::string language;
  bool operator==(const LayoutFix&) const = default;
};

enum class Verdict { corrected, fine, cannot_judge };

struct DiffSpan {
  std::size_t start;   // code points
  std::size_t length;  // of the stretch in the old text
  std::string replacement;
  bool operator==(const DiffSpan&) const = default;
};

struct RetypePlan {
  int erase;         // Backspaces before the caret
  std::string type;  // typed in their place
  bool operator==(const RetypePlan&) const = default;
};

std::optional<LayoutFix> fix_text(std::string_view text);
LayoutFix flip_text(std::string_view text);
// The corrected text with what was typed since the snapshot, read on the fix's layout; nothing
// when the field no longer starts with the snapshot.
std::optional<std::string> merge_tail(std::string_view before, std::string_view fixed,
                                      std::string_view now,
                                      const std::optional<std::string>& language);
DiffSpan diff_span(std::string_view old_text, std::string_view new_text);
RetypePlan retype_plan(std::string_view current, std::string_view wanted);
// Types the plan through the back end, over a selection of everything when it erases it all.
void replace_tail(std::string_view current, std::string_view wanted);
// The rewrite with the white space around the old text and its line endings.
std::string keep_layout(std::string_view old_text, std::string_view rewrite);
// The Hebrew a Latin word's keys type in the Hebrew layout, read in small letters.
std::string hebrew_reading(std::string_view word);

namespace detail {

std::string _translate(std::string_view text, const KeyMap& table);
std::optional<LayoutFix> _fix_text_line(std::string_view line);
std::optional<LayoutFix> _fix_layout(std::string_view line);
std::pair<std::string, Verdict> _fix_word(std::string_view token, std::vector<std::string>& languages);
std::optional<std::string> _as_url(std::string_view token);
std::string _core(std::string_view token, std::string_view language);
std::string _flip(std::string_view token, std::string_view language);
// The whole token is a web address.
bool _is_url(std::string_view token);
// The text cut at runs of white space, the runs kept as tokens of their own.
std::vector<std::string> _tokens(std::string_view text);
std::size_t _skip_breaks(std::string_view text, std::size_t offset);
// The focused field's text once it reads as expected, else the last reading.
std::optional<std::string> _settled(std::string_view expected, int tries = 12, double pause = 0.05);
// Animates the menu bar until stop is set, then gives the icon back.
void _spin(base::Event& stop);

}  // namespace detail

}  // namespace core
