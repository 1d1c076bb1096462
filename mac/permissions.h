#pragma once
// What macOS lets Orvessa use: the probes of its own permissions, and the report of every
// permission Orvessa and its helper program hold.
#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "core/backend_types.h"

namespace mac {

// ~/Library/Application Support/com.apple.TCC/TCC.db under the current home: the privacy
// database, opened only to tell whether Full Disk Access is granted.
std::filesystem::path TCC_DB();

// Accessibility: the program may watch and drive other applications.
bool is_input_control_enabled();
// Screen Recording, asking the user nothing.
bool can_see_screen();
// Full Disk Access: the privacy database opens and reads, read-only; any error counts as not
// granted, and nothing is shown to the user.
bool full_disk_access();

}  // namespace mac

namespace mac {

inline constexpr const char* HELPER_ENTRY = "The helper (vimbry)";
inline constexpr const char* NOTIFICATIONS_OFF =
    "off: System Settings → Notifications → Orvessa → Allow notifications";
inline constexpr const char* FULL_DISK_ACCESS_OFF =
    "off: System Settings → Privacy & Security → Full Disk Access";

// Seconds `permissions` waits for the notification settings and for the helper's list, and
// `enable_permission` for the helper's request.
inline constexpr double NOTE_SETTINGS_WAIT = 5;
inline constexpr double HELPER_LIST_WAIT = 30;
inline constexpr double HELPER_ASK_WAIT = 120;

// Each permission's name and its state word, read afresh: Orvessa's own and, from
// `vimbry --chat --permissions`, the helper's. Blocks up to the waits above; off the main
// thread.
core::TextMap permissions();

namespace detail {
// The waits in force; tests shorten them.
struct PermissionWaits {
  std::atomic<double> note_settings{NOTE_SETTINGS_WAIT};
  std::atomic<double> helper_list{HELPER_LIST_WAIT};
  std::atomic<double> helper_ask{HELPER_ASK_WAIT};
};
PermissionWaits& _permission_waits();

// What `vimbry` with these flags printed, when it ended well within `wait` seconds; throws
// with the failure's text otherwise.
std::string _helper_output(const std::vector<std::string>& flags, double wait);
}  // namespace detail

}  // namespace mac
