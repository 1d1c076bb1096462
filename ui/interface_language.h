#pragma once
// The interface language: English texts shown as the user's chosen language has them, which
// way the interface runs, and which script a text is mostly in.
#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ui {

// The interface languages, code to the language's name in its own script, in the order the
// Settings window lists them.
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 2> LANGUAGES{{
    {"en", "English"},
    {"he", "\u05E2\u05D1\u05E8\u05D9\u05EA"},  // עברית
}};

// The Hebrew text of an English interface text (placeholders unfilled) when the settings'
// interface language is Hebrew and the table has one; otherwise the text unchanged. Any
// thread; the language is read at every call.
std::string tr(const std::string& text);

// While one lives, every text that tr was asked for in the Hebrew interface and that the
// Hebrew table lacks is kept, in order: a window's Hebrew test finds a text left in English
// with it. Any thread.
class TrMisses {
 public:
  TrMisses();
  ~TrMisses();
  TrMisses(const TrMisses&) = delete;
  TrMisses& operator=(const TrMisses&) = delete;
  std::vector<std::string> texts() const;
};

// The interface runs right to left: the settings' language is Hebrew. Any thread.
bool rtl();

namespace detail {
// More characters of the Hebrew block (U+0590 to U+05FF) than Latin letters A to Z; a tie and
// an empty text are not.
bool _is_hebrew(std::string_view text);
}  // namespace detail

}  // namespace ui
