#pragma once
// The user's own temporary folder, private to the account as the Mac's per-user folder is.
#include <filesystem>

namespace platform {

// $TMPDIR when set; else /tmp/kelbrin-<uid>, made 0700 on first use. Throws
// std::system_error when that folder exists but is not a private folder of this user.
std::filesystem::path temporary_directory();

}  // namespace platform
