#pragma once
// Copied styled text and Markdown, both ways: a copied RTF or HTML form made into styled text
// for the dark text window (`_styled`), styled text written as Markdown
// (`_attributed_markdown`), Markdown as the three forms other applications paste styled
// (`_styled_paste`), and a history clip's styled forms as Markdown (`_clip_markdown`). On the
// main thread: HTML is read as the system's web view reads it.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/json.h"
#include "platform/kit/styled_text.h"

namespace ui {

inline constexpr double STYLED_BODY = 18;  // points of body text in the text window
inline constexpr double STYLED_MAX = 36;   // the largest size a heading keeps there

// The data as styled text ("NSRTF" or "NSHTML") without pictures, empty list lines, trailing
// spaces, extra blank lines, lists, links, underlines and backgrounds, its sizes scaled so
// that body text is 18 points. Nothing when the data does not read.
std::optional<platform::AttributedString> _styled(std::string_view data, std::string_view kind);

// Markdown of styled text: bold, italic and code marks, links, lists (3 spaces a level) and a
// blank line between paragraphs. Headings come out as their bold or plain text.
std::string _attributed_markdown(const platform::AttributedString& text);

// The plain text and the pasteboard forms ("public.html", and "public.rtf" when it could be
// written) of Markdown, with inline styles that mail and document editors keep.
std::pair<std::string, std::map<std::string, std::string>> _styled_paste(std::string_view markdown);

// The Markdown of a history clip's styled forms (the HTML form first); nothing for a plain clip
// or a form that cannot be read, which is logged.
std::optional<std::string> _clip_markdown(const base::Json& entry, std::string_view origin);

}  // namespace ui
