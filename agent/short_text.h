#pragma once
// Texts cut short for a record, a title or a model's prompt.
#include <cstddef>
#include <string>
#include <string_view>

namespace agent {

// The first `room` code points of the text, all of it when shorter.
std::string cut(std::string_view s, std::size_t room);
// The text up to its first line break, all of it when it has none.
std::string first_line(std::string_view s);

}  // namespace agent
