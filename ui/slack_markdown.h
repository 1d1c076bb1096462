#pragma once
// What Slack puts on the pasteboard beside a copy: in Chromium's web custom data
// ("org.chromium.web-custom-data": a count and pairs of UTF-16 strings, every integer 32-bit
// little-endian), an entry "slack/texty" holding a Quill delta, read here as Markdown.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json.h"

namespace ui {

// The entries (type, value) the data holds, in order. Any application writes this data:
// reading stops at the first string that does not fit, and never reads past the end.
std::vector<std::pair<std::string, std::string>> web_custom_entries(std::string_view data);

// The Markdown of a Quill delta's ops: bold "**", italic "*", strike "~~", code in backticks,
// links, numbered, bulleted and quoted lines. Nothing when it comes out empty.
std::optional<std::string> quill_markdown(const base::Json& ops);

// The Markdown of the "slack/texty" entry of such data, or nothing.
std::optional<std::string> slack_markdown(std::string_view data);
// Main thread: the Markdown of the "slack/texty" entry on the general pasteboard, or nothing.
std::optional<std::string> _slack_markdown();

}  // namespace ui
