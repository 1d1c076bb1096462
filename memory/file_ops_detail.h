#pragma once
// What the sources of the reviewed file operations share and nobody else calls.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "memory/file_ops.h"

namespace memory::file_ops::detail {

inline constexpr std::string_view LINKED_PATH =
    "Symbolic-link paths are not supported by file batches.";
inline constexpr std::string_view NOT_FILE_OR_FOLDER =
    "The selected source does not exist or is not a regular file/folder.";

// The system error `err` about `p`, carrying the path as the caller's reason shows it.
[[noreturn]] void fail(int err, const fs::path& p);

// The names in an open folder, "." and ".." left out, in byte order.
std::vector<std::string> names_in(int dir, const fs::path& shown);

// Reads an open file to its end in pieces the size of `buffer`, handing each to `take`.
void read_chunks(int fd, std::vector<char>& buffer, const fs::path& shown,
                 const std::function<void(std::string_view)>& take);

// Strictly below `root`, by whole components: /home/ann-x is not inside /home/ann.
bool inside(const fs::path& p, const fs::path& root);
// Inside `root` or the same path, by whole components.
bool within(const fs::path& p, const fs::path& root);

using file_ops::same;

}  // namespace memory::file_ops::detail
