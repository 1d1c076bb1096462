#pragma once
// The link that joins an event's video meeting, found in its location, its web address or its
// notes.
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace vimbry::calendar {

// The meeting services' domains; an address on one of them, or on a subdomain of one, is a
// join link.
inline constexpr std::array<std::string_view, 9> meetingDomains{
    "zoom.us",             "zoomgov.com",     // Zoom
    "meet.google.com",                        // Google Meet
    "teams.microsoft.com", "teams.live.com",  // Microsoft Teams, with its newer domain below
    "teams.cloud.microsoft",
    "webex.com",                              // Webex
    "whereby.com",                            // Whereby
    "around.co",                              // Around
};

// The first meeting address in the location, then the URL, then the notes (each "" when the
// event has none), written as in the text with "https://" put in front of a bare one; else the
// event's own web address when it is an http or https URL; else nothing.
std::optional<std::string> meetingJoinURL(std::string_view location, std::string_view url, std::string_view notes);

}  // namespace vimbry::calendar
