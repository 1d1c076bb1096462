#pragma once
// HTML copied with a selection (a web page, a mail in a browser, a shared document) as
// Markdown text for the clipboard history.
#include <string>
#include <string_view>

namespace core {

// Never fails: malformed markup gives the best text it can.
std::string html_markdown(std::string_view markup);

}  // namespace core
