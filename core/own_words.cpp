#include "core/own_words.h"

#include <array>

#include "base/json.h"
#include "base/text.h"
#include "core/settings.h"
#include "core/spelling.h"

namespace core {
namespace {

namespace text = base::text;

constexpr std::array<std::string_view, 5> PROGRAM_WORDS{"orvessa", "orva", "אורבה", "vimbry", "pcc"};

// Whether any word of the `name` of an entry of the settings list `key` is the word.
bool named_in(const base::Json& s, const char* key, const std::string& lowered) {
  const auto list = s.find(key);
  if (list == s.end() || !list->is_array()) return false;
  for (const base::Json& entry : *list) {
    if (!entry.is_object()) continue;
    const auto name = entry.find("name");
    if (name == entry.end() || !name->is_string()) continue;
    for (const std::string& word : text::split_ws(name->get<std::string>())) {
      if (text::lower(word) == lowered) return true;
    }
  }
  return false;
}

}  // namespace

bool own_word(std::string_view word) {
  const std::string lowered = text::lower(word);
  for (std::string_view own : PROGRAM_WORDS) {
    if (lowered == own) return true;
  }
  const auto s = settings();
  return named_in(*s, "commands", lowered) || named_in(*s, "mcp_servers", lowered);
}

bool rewrites_own_word(std::string_view before, std::string_view after) {
  for (const std::string& changed : undone(before, after).words) {
    for (const std::string& word : text::split_ws(changed)) {
      if (own_word(word)) return true;
    }
  }
  return false;
}

}  // namespace core
