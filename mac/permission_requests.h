#pragma once
// Turning permissions on from the Settings window's Permissions page: each permission's way of
// being asked for (a prompt of macOS, of the helper program, a drag into a list or a pane of
// System Settings), the once-a-launch word that Apple Intelligence is off, and the monthly
// token cap typed in Settings.
#include <string>
#include <string_view>

namespace mac {

inline constexpr std::string_view PRIVACY_BASE =
    "x-apple.systempreferences:com.apple.preference.security?Privacy_";
inline constexpr std::string_view INTELLIGENCE_PANE =
    "x-apple.systempreferences:com.apple.Siri-Settings.extension";

// The System Settings pane of a permission; the Privacy & Security pane for a name without one.
std::string permission_pane(std::string_view name);

// Whether only a drag adds Orvessa to the permission's list; and whether it is on.
bool is_drag_list(std::string_view name);
bool drag_list_on(std::string_view name);

// Whether `vimbry` can ask macOS for the permission.
bool is_askable(std::string_view name);

// The action behind a permission's box: "switched", "asked", "opened" or "allowed". `said` is
// the state word shown for it. Blocks up to the helper's wait; never on the main thread.
std::string enable_permission(const std::string& name, const std::string& said = "");

// Any thread: tells the user once a launch that Apple Intelligence is off.
void apple_off();

// The monthly token cap typed in Settings, in millions ("2,5" or "2.5"): whole tokens, 0 for
// no cap.
long long token_cap(const std::string& said);

namespace detail {
// Forgets that the user was told Apple Intelligence is off, as a fresh launch.
void _forget_apple_off();
}  // namespace detail

}  // namespace mac
