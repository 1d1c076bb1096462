#pragma once
// A day looked back on, built when asked from what Orvessa already keeps: the calendar's
// meetings, the meetings recorded, chats, commits, notes and files changed, pages visited and
// the hours in each app.
#include <string>
#include <vector>

#include "base/json.h"
#include "core/backend_types.h"
#include "core/date_phrases.h"

namespace agent {

inline constexpr std::size_t CHATS_LISTED = 20;
inline constexpr std::size_t COMMITS_LISTED = 40;
inline constexpr std::size_t CHANGES_LISTED = 30;
inline constexpr std::size_t PAGES_LISTED = 25;
inline constexpr std::size_t APPS_LISTED = 10;

// The day's log in Markdown: a heading with the weekday and date, then each part that has
// something; "Nothing kept of {weekday date}." when none has.
std::string day_log(core::Date day);

// Where a calendar meeting happens: its location and its join link, as one line.
std::string meeting_place(const base::Json& event);

namespace detail {
// The "Pages visited" items of a day's rows: each page title once, the most visited first.
std::vector<std::string> _pages_visited(const std::vector<core::MessageRow>& rows);
}  // namespace detail

}  // namespace agent
