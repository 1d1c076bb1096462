#pragma once
// One running copy of Orvessa: the copy that starts takes an exclusive lock on a file of its
// own and looks for other copies by the bundle identifier every copy has; while another runs,
// it asks the user whether to quit that one.
#include <filesystem>
#include <string_view>

namespace mac {

// ~/.kelbrin.lock under the current home: the running copy's process id in decimal, no line
// end, under an exclusive advisory lock the copy holds until it ends.
std::filesystem::path LOCK_PATH();
// The bundle identifier of every copy, builds from before the lock file included.
inline constexpr std::string_view BUNDLE_IDENTIFIER = "com.kelbrin";

// True: this copy goes on, holding the lock. False: another copy runs and the user chose to
// keep it, or it would not end. On the main thread, before the run loop starts.
bool single_instance();

// Forgets the lock file this process holds, releasing the lock, as a new process starts.
void reset_single_instance();

namespace detail {

// True once this process holds the lock, trying every 0.2 s for `wait` seconds. A lock file
// that cannot be opened is logged once and counts as taken: the bundle identifier decides.
bool _locked(double wait);

}  // namespace detail

}  // namespace mac
