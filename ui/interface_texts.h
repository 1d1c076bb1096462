#pragma once
// Interface texts that more than one place shows: a window and the Hebrew table both hold
// them, so they are written once here.
#include <string_view>

namespace ui {

// The clipboard window's Typed tab while keeping typed text is off.
inline constexpr std::string_view TYPED_OFF =
    "Typed keeps what you type into fields, so text a page or an app lost can be pasted back."
    "\n\n"
    "It is off. To turn it on: Settings \u2192 Privacy \u2192 \"Keep what you type\".";

// The snippets' help, a tool tip in Settings: the snippet tokens shown as words.
inline constexpr std::string_view SNIPPET_HELP =
    "Typed or pasted, a snippet's {date}, {time} and {day} become today's, {clipboard} what you "
    "copied last, and {cursor} is where the caret is left. Each {field:Name} is asked for first, "
    "once per name. Tab in the clipboard window shows the snippets filled in.";

}  // namespace ui
