#include "vimbry/tools/places/page_text.h"

#include <array>
#include <optional>

#include "base/regex.h"
#include "base/text.h"
#include "vimbry/tools/places/web_search.h"

namespace vimbry::places {

namespace {

// The first position at or after `from` where a closing text starts, for searches whose `from`
// only grows: once a search found nothing, or found a place past `from`, that answer stands,
// so the page is read once per closing text however many openings lack their close.
class ForwardSearch {
 public:
  explicit ForwardSearch(std::string pattern) : closing_(pattern, base::re::IGNORECASE | base::re::DOTALL) {}

  std::optional<base::Match> next(std::string_view text, std::size_t from) {
    if (!searched_ || (found_ && found_->start() < from)) {
      found_ = closing_.search(text, from);
      searched_ = true;
    }
    return found_;
  }

 private:
  base::Regex closing_;
  bool searched_ = false;
  std::optional<base::Match> found_;
};

// Whole script, style, noscript, svg and head elements and comments become one space: what
//   (?is)<(script|style|noscript|svg|head)\b.*?</\1>|<!--.*?-->
// replaces, without that pattern's rescan of the rest of the page from every opening that
// never closes.
std::string withoutHiddenParts(std::string_view html) {
  static const base::Regex opening(R"re((?i)<(?:(script)|(style)|(noscript)|(svg)|(head))\b|<!--)re");
  // In the order of the opening's groups.
  std::array<ForwardSearch, 5> closings{
      ForwardSearch(R"re(</script>)re"), ForwardSearch(R"re(</style>)re"), ForwardSearch(R"re(</noscript>)re"),
      ForwardSearch(R"re(</svg>)re"), ForwardSearch(R"re(</head>)re")};
  ForwardSearch commentEnd(R"re(-->)re");
  std::string kept;
  kept.reserve(html.size());
  std::size_t copied = 0;
  std::size_t at = 0;
  while (auto open = opening.search(html, at)) {
    ForwardSearch* closing = &commentEnd;
    for (std::size_t i = 0; i < closings.size(); ++i) {
      if (open->matched(i + 1)) closing = &closings[i];
    }
    std::optional<base::Match> close = closing->next(html, open->end());
    if (!close) {
      at = open->start() + 1;
      continue;
    }
    kept.append(html.substr(copied, open->start() - copied));
    kept += ' ';
    copied = at = close->end();
  }
  kept.append(html.substr(copied));
  return kept;
}

// Every match of a pattern that ends with ">" replaced: no match lies past the last ">", so the
// tail after it is left out of the search, and an opening there never rescans it.
std::string replacedUpToLastBracket(const base::Regex& pattern, std::string_view text, std::string_view by) {
  const std::size_t last = text.rfind('>');
  if (last == std::string_view::npos) return std::string(text);
  return pattern.sub(text.substr(0, last + 1), by) + std::string(text.substr(last + 1));
}

}  // namespace

std::string pageText(std::string_view html) {
  static const base::Regex lineEnds(R"re((?i)<(br|/p|/div|/li|/h\d|/tr)\b[^>]*>)re");
  static const base::Regex tags(R"re(<[^>]+>)re");
  static const base::Regex blanks(R"re([ \t]+)re");
  static const base::Regex lineBreaks(R"re(\s*\n\s*)re");
  std::string text = withoutHiddenParts(html);
  text = replacedUpToLastBracket(lineEnds, text, "\n");
  text = replacedUpToLastBracket(tags, text, "");
  text = entitiesDecoded(text);
  text = base::text::strip_chars(text, " \t\n\r");
  text = blanks.sub(text, " ");
  return lineBreaks.sub(text, "\n");
}

}  // namespace vimbry::places
