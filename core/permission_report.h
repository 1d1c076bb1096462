#pragma once
// The permissions the program holds: a cached check for background work and the lines of the
// Settings window's Permissions tab.
#include <array>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace core {

struct PermissionUse {
  std::string_view permission;
  std::string_view use;
};

inline constexpr std::array<PermissionUse, 15> PERMISSION_USES{{
    {"Screen Recording", "Select Text from Screen, the chat seeing your screen"},
    {"Calendar", "the calendar in the chat, meeting nudges"},
    {"Reminders", "reminders in the chat"},
    {"Contacts", "people to message or call"},
    {"Microphone", "dictation and meetings"},
    {"Speech Recognition", "dictation and meetings"},
    {"Location", "weather and directions from here, Wi-Fi's name"},
    {"Photos", "your photos and screenshots in the chat"},
    {"Notes", "your notes in the chat"},
    {"Mail", "your mail in the chat, bills and parcels nudges"},
    {"Browser history", "Chrome, Arc, Brave and Edge pages, bookmarks, downloads"},
    {"Full Disk Access", "all your texts, calls and Safari's history"},
    {"Apple Intelligence", "Apple's on-device model"},
    {"Start at Login", "scheduled tasks on time"},
    {"Notifications", "nudges, reminders and tasks' answers"},
}};

inline constexpr std::string_view SOME_TOOLS = "some tools";
inline constexpr std::array<std::string_view, 1> REQUIRED{"Accessibility"};
inline constexpr double GRANTED_FOR = 600;  // seconds the cached states are trusted

inline constexpr std::string_view PERMISSIONS_HINT =
    "Click a box to turn it on, or to turn it off in System Settings: macOS lets no app turn one "
    "off itself. Accessibility is the one Orvessa needs; the rest are optional, each asked the "
    "first time a feature needs it.";

// Whether the permission is "allowed", from states read at most every GRANTED_FOR seconds, so
// background work never makes macOS ask for one not yet given.
bool granted(std::string_view name);
// Makes the next granted() read the states afresh (the Settings window does after a change).
void forget_granted();

// One Markdown line per permission, sorted by name without regard to case, then the hint.
std::vector<std::string> permission_lines();

// Percent-encoding of a permission link's parts: all but ASCII letters and digits, "_", ".",
// "-", "~" and "/".
std::string permission_quote(std::string_view text);

}  // namespace core
