#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace core {

// The lines of a text, split at "\n", "\r\n" or "\r"; a line break at the very end starts no
// further line.
std::vector<std::string> split_lines(std::string_view text);

}  // namespace core
