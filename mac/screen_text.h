#pragma once
// Reading what other applications show, as plain text: every window on screen (the chat's
// readScreen), the lines the front window shows for the memory (`watch_screen`), and the texts
// around the box being typed in: the front window's (`screen_chat`) and those above the field
// (`field_chat`), the conversation a reply or completion is written for.
#include <optional>
#include <string>
#include <vector>

#include "core/backend_types.h"

namespace mac {

inline constexpr int SCREEN_WINDOWS = 6;      // windows read_screen reads
inline constexpr int SCREEN_CHARS = 12000;    // characters of each
inline constexpr int WATCH_PIECE = 1000;      // characters of a memory row of watch_screen

inline constexpr const char* NOTHING_READABLE =
    "Nothing readable on screen (Orvessa may need Accessibility, in System Settings).";
inline constexpr const char* WATCHED = "screen: the front window, watched";

// Every window on screen, front to back: a "## application — title" heading, the address of
// its page, its text; or the NOTHING_READABLE text.
std::string read_screen();
// The lines the front window has shown at two calls in a row that the memory has not seen in
// that application, packed into rows; none for the memory's own viewer page.
std::vector<core::MessageRow> watch_screen();
// The last `limit` characters of the front window's static texts, one a line.
std::string screen_chat(int limit = 4000);
// The last `limit` characters of the texts above the field, one a line; nothing when there are
// none or the field is one of the program's own boxes.
std::optional<std::string> field_chat(const core::FieldRef& field, int limit = 1500);

namespace detail {
// Forgets the lines watch_screen saw last (a fresh process's state).
void reset_watch_last();
}  // namespace detail

}  // namespace mac
