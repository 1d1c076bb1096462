#pragma once
// Renames that never replace a file. A name that is taken is left alone and the next free
// one is used, so nothing the user or the program kept is ever overwritten.
#include <filesystem>
#include <functional>

namespace base::files {

// Renames only when nothing is at `to` (an atomic check): false when the name is taken.
// Throws std::system_error for any other failure (EXDEV across volumes among them).
bool rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to);
// Renames `from` to the first of name(1), name(2), ... that is free when the rename happens,
// and returns it. Throws std::system_error when the rename fails for another reason.
std::filesystem::path rename_to_free_name(
    const std::filesystem::path& from, const std::function<std::filesystem::path(int)>& name);

// A state file that could not be understood is kept, never overwritten: these move it (or put
// a copy of it) beside itself as "<name>.bad", "<name>.bad-2", ... and return where it went.
std::filesystem::path set_aside(const std::filesystem::path& p);
std::filesystem::path copy_aside(const std::filesystem::path& p);  // moves p when it cannot be read

}  // namespace base::files
