#pragma once
// The patterns a chat turn reads the user's message with before any model sees it: what it can
// answer by itself, and where in the user's memory it should look first. Each is
// case-insensitive, in English and Hebrew, compiled once and shared by every turn.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/regex.h"

namespace agent {

// The whole message asks only for the time or the date.
const base::Regex& CLOCK_ONLY();
// The whole message is greetings or thanks, perhaps with one word for the user at its end.
const base::Regex& SMALL_TALK();
// Searched anywhere in the message.
const base::Regex& TIME_QUESTION();
const base::Regex& CALENDAR_QUESTION();      // the next meeting or event
const base::Regex& TASKS_QUESTION();         // the user's scheduled tasks or goals
const base::Regex& TRIP_QUESTION();          // how long a way takes, traffic, directions
const base::Regex& PROMISE_QUESTION();       // what the user promised or owes
const base::Regex& THREADS_QUESTION();       // who waits for the user's answer
const base::Regex& PERSON_QUESTION();        // who someone is; the name is captured
const base::Regex& NOTIFICATION_QUESTION();  // banners, orders, deliveries, rides

// The answers that ask the user for an address, each with the label its fact is kept under: the
// user's next message is then that address.
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 4> ADDRESS_ASKED{{
    {"What's your work address?", "Work address"},
    {"מה כתובת העבודה שלך?", "Work address"},
    {"What's your home address?", "Home address"},
    {"מה כתובת הבית שלך?", "Home address"},
}};

// The person a message asks about: PERSON_QUESTION's name, trimmed of blanks, question marks
// and apostrophes; none when it asks about no one (or about "me", "it", "this"...).
std::optional<std::string> asked_person(const std::string& message);

}  // namespace agent
