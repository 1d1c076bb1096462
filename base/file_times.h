#pragma once
// When a file changed and when it was made, in epoch seconds.
#include <filesystem>
#include <optional>

namespace base::files {

// When a file's content last changed; nullopt when it cannot be looked at.
std::optional<double> modified_time(const std::filesystem::path& p);
// When a file was made: its birth time where the file system keeps one, else the last change
// of its inode; nullopt when it cannot be looked at.
std::optional<double> creation_time(const std::filesystem::path& p);

}  // namespace base::files
