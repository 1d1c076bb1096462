#include "agent/short_text.h"

#include "base/text.h"

namespace agent {

std::string cut(std::string_view s, std::size_t room) { return base::text::slice(s, 0, static_cast<long>(room)); }

std::string first_line(std::string_view s) { return std::string(s.substr(0, s.find('\n'))); }

}  // namespace agent
