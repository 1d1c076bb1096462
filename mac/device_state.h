#pragma once
// Readings of the device's state for the memory loop and event-triggered tasks: whether the
// user is at the Mac, the battery's charge and the files newly downloaded.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace mac {

inline constexpr double IDLE_AFTER = 120;  // seconds without a key or the mouse

// True when a key or the mouse was used in the last 120 seconds.
bool user_active();

// The battery's charge in percent, as `pmset -g batt` gives it; none on a Mac without one.
std::optional<int> battery();

// The names of the files that arrived in ~/Downloads after `since` (epoch seconds): regular,
// not hidden, not still downloading, made later than `since`. Empty when the folder cannot be
// read.
std::vector<std::string> downloaded_since(double since);

std::filesystem::path DOWNLOADS();  // ~/Downloads

}  // namespace mac
