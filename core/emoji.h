#pragma once
// The emoji and symbol list of the clipboard window's Characters tab, with a search by name.
#include <string>
#include <string_view>
#include <vector>

namespace core {

struct EmojiEntry {
  std::string character;
  std::string name;  // the Unicode name in lower case
  std::string kind;  // "emoji" or "symbol"
};

// Built on first use and kept; safe to call from any thread.
const std::vector<EmojiEntry>& emoji_list();

// The entries whose name holds every word of the query, in list order; all for an empty query.
std::vector<EmojiEntry> find_emoji(std::string_view query);

}  // namespace core
