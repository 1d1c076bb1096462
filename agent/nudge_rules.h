#pragma once
// The rules the nudges decide by, apart from telling: which kinds there are, what a calendar
// event's location and links say (a place to go to, a meeting link), when to say it is time
// to leave, how the user travels, and which events a model found in received messages.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json.h"

namespace agent {

inline constexpr double NUDGE_EVERY = 300;   // seconds between passes of the nudge loop
inline constexpr double LEAVE_AHEAD = 600;   // a leave-by nudge comes at most this long before
inline constexpr int PROMISES_AT = 17;       // the hour from which the promises nudge may come
inline constexpr double PREP_AHEAD = 900;    // how far ahead meetings are looked at

// The online meeting services' real domains: those a join link is made of, with the service.
struct MeetingDomain {
  std::string_view domain;
  std::string_view service;
};
inline constexpr std::array<MeetingDomain, 9> JOIN_DOMAINS = {{
    {"zoom.us", "Zoom"},
    {"zoom.com", "Zoom"},
    {"meet.google.com", "Google Meet"},
    {"teams.microsoft.com", "Microsoft Teams"},
    {"teams.live.com", "Microsoft Teams"},
    {"teams.cloud.microsoft", "Microsoft Teams"},
    {"webex.com", "Webex"},
    {"whereby.com", "Whereby"},
    {"around.co", "Around"},
}};

// A mention of an online meeting service, any case.
inline constexpr std::string_view ONLINE =
    R"((?i)zoom\.us|meet\.google\.com|teams\.microsoft\.com|teams\.live\.com|around\.co|webex|whereby)";

inline constexpr std::string_view ADMIN_WORDS =
    R"((?i)\b(flight|gate|boarding|check-?in|delayed|cancell?ed|departure|package|parcel|shipped|shipment|out for delivery|delivered|courier|pick ?up|tracking|invoice|bill|payment due|overdue|renewal|renews|expires?|expiring)\b|טיסה|שער|עלייה למטוס|צ'?ק ?אין|עיכוב|משלוח|חבילה|שליח|נמסר|איסוף|מעקב|חשבונית|חשבון לתשלום|לתשלום|חידוש|יפוג|פג תוקף)";

inline constexpr std::array<std::string_view, 3> SETUP_SETTINGS = {"remember_messages", "watch_screen",
                                                                   "ai_complete"};
inline constexpr std::string_view SETUP_SAID =
    "Turn on Remember messages, Let AI watch you work and AI suggested replies, for replies in your voice, "
    "catching up on chats, where your time went and more. All kept on this Mac; each can be turned off in "
    "Settings.";

inline constexpr std::string_view DATE_HINT =
    R"((?i)\b\d{1,2}[:.]\d\d\b|\b\d{1,2}\s?(?:am|pm)\b|\b\d{1,2}[/.]\d{1,2}\b|\b(?:tomorrow|tonight|monday|tuesday|wednesday|thursday|friday|saturday|sunday|next week)\b|מחר|בשעה|ביום|שבוע הבא)";

// "transit", "walking" or "driving", from what the user told of themselves.
std::string travel_mode(const std::vector<std::string>& facts);

// Whether an event's location is a place to go to (not empty, not a link or a call).
bool _physical(std::string_view location);

// The time to leave for the event when it is time to say so (now at most LEAVE_AHEAD before
// it); none without minutes, for under 5 minutes of travel, or once the event has started.
std::optional<double> leave_by(const base::Json& event, std::optional<int> travel_minutes, double now);

// (details, join link): the location with the join link when it does not already hold it.
std::pair<std::string, std::string> meeting_details(const base::Json& event);

// The minutes a directions result gives: the first number after ": " and before " min" or
// " דקות".
std::optional<int> travel_minutes(std::string_view directions);

// A local date and time written in the format, as epoch seconds; none unless it reads whole.
std::optional<double> local_epoch(const std::string& written, const char* format);

// One event the dates prompt's answer names.
struct FoundDate {
  double start = 0;
  int minutes = 60;
  std::string title;
  std::string place;
  bool operator==(const FoundDate&) const = default;
};
// The answer's lines "YYYY-MM-DD HH:MM | minutes | title | place": local times in the future
// with a title; minutes held between 5 and 1,440, 60 when empty.
std::vector<FoundDate> dates_found(const std::string& answer, double now);

}  // namespace agent
