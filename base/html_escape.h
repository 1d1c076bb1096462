#pragma once
// Text put into an HTML page.
#include <string>
#include <string_view>

namespace base::text {

// & < > (and, with quote, " and ') as character references.
std::string html_escape(std::string_view s, bool quote = true);

}  // namespace base::text
