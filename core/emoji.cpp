#include "core/emoji.h"

#include <algorithm>
#include <utility>

#include "base/text.h"
#include "core/unicode_symbols.h"

namespace core {
namespace {

// Walked in this order, so the list opens with pictographs.
constexpr std::pair<char32_t, char32_t> _EMOJI_RANGES[] = {
    {0x1F300, 0x1FAFF}, {0x2600, 0x27BF}, {0x2190, 0x23FF}, {0x25A0, 0x25FF}, {0x2B00, 0x2BFF},
    {0x20A0, 0x20C0},   {0x2100, 0x214F}, {0x00A1, 0x00BF}, {0x00D7, 0x00D7}, {0x00F7, 0x00F7},
};

bool is_emoji(char32_t c) {
  static constexpr char32_t kDingbatEmoji[] = {0x2705, 0x2728, 0x274C, 0x2753, 0x2757,
                                               0x2764, 0x2795, 0x2796, 0x2797};
  return c >= 0x1F000 || (c >= 0x2600 && c <= 0x26FF) ||
         std::find(std::begin(kDingbatEmoji), std::end(kDingbatEmoji), c) != std::end(kDingbatEmoji);
}

std::vector<EmojiEntry> build_list() {
  std::vector<EmojiEntry> list;
  auto symbols = unicode_symbols();
  for (auto [lo, hi] : _EMOJI_RANGES) {
    auto it = std::lower_bound(symbols.begin(), symbols.end(), lo,
                               [](const UnicodeSymbol& s, char32_t c) { return s.code_point < c; });
    for (; it != symbols.end() && it->code_point <= hi; ++it) {
      list.push_back({base::text::from_cp(it->code_point), base::text::lower(it->name),
                      is_emoji(it->code_point) ? "emoji" : "symbol"});
    }
  }
  return list;
}

}  // namespace

const std::vector<EmojiEntry>& emoji_list() {
  static const std::vector<EmojiEntry> list = build_list();
  return list;
}

std::vector<EmojiEntry> find_emoji(std::string_view query) {
  std::vector<std::string> words = base::text::split_ws(base::text::lower(query));
  std::vector<EmojiEntry> found;
  for (const EmojiEntry& entry : emoji_list()) {
    if (std::all_of(words.begin(), words.end(),
                    [&](const std::string& w) { return entry.name.find(w) != std::string::npos; })) {
      found.push_back(entry);
    }
  }
  return found;
}

}  // namespace core
