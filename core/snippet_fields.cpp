#include "core/snippet_fields.h"

#include <algorithm>

#include "base/clock.h"
#include "base/regex.h"
#include "base/text.h"
#include "core/date_phrases.h"

namespace core {

std::optional<FilledSnippet> fill_snippet(std::string_view text, std::string_view clipboard,
                                          const AskFields& ask) {
  static const base::Regex placeholder{SNIPPET_FIELDS};
  const std::vector<base::Match> found = placeholder.find_all(text);

  std::vector<std::string> names;
  for (const base::Match& m : found) {
    if (!m.matched(2)) continue;
    std::string name = base::text::strip(m.group(2));
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(std::move(name));
  }
  std::map<std::string, std::string> values;
  if (!names.empty() && ask) {
    std::optional<std::map<std::string, std::string>> given = ask(names);
    if (!given) return std::nullopt;
    values = std::move(*given);
  }

  const double now = base::clock().time();
  const Date today = local_today();
  std::string out;
  std::optional<std::size_t> cursor_at;  // bytes into out
  std::size_t done = 0;
  for (const base::Match& m : found) {
    out += text.substr(done, m.start() - done);
    done = m.end();
    const std::string kind = m.group(1);
    if (kind == "date") {
      out += format_date(today);
    } else if (kind == "time") {
      out += base::format_local(now, "%H:%M");
    } else if (kind == "day") {
      out += weekday_name(today);
    } else if (kind == "clipboard") {
      out += clipboard;
    } else if (kind == "cursor") {
      if (!cursor_at) cursor_at = out.size();  // later marks are dropped
    } else {
      auto value = values.find(base::text::strip(m.group(2)));
      if (value != values.end()) out += value->second;
    }
  }
  out += text.substr(done);

  FilledSnippet filled{std::move(out), std::nullopt};
  if (cursor_at) filled.after_cursor = base::text::length(std::string_view(filled.text).substr(*cursor_at));
  return filled;
}

}  // namespace core
