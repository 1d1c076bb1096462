#include "core/text_actions.h"

#include <map>

#include "base/json.h"
#include "base/regex.h"
#include "base/text.h"

namespace core {
namespace detail {
namespace {

using base::Match;
using base::Regex;

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A query component as browsers send it: "+" is a space, %XX a byte, a malformed escape
// stays as written, and bytes that are no UTF-8 become U+FFFD.
std::string form_decode(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '+') {
      out.push_back(' ');
    } else if (s[i] == '%' && i + 2 < s.size() && hex_value(s[i + 1]) >= 0 && hex_value(s[i + 2]) >= 0) {
      out.push_back(static_cast<char>(hex_value(s[i + 1]) * 16 + hex_value(s[i + 2])));
      i += 2;
    } else {
      out.push_back(s[i]);
    }
  }
  return base::text::valid_utf8(out);
}

// Name/value pairs of a query; pairs without a value are left out and a name given twice
// keeps its last value.
std::map<std::string, std::string> query_values(std::string_view query) {
  std::map<std::string, std::string> values;
  for (const std::string& pair : base::text::split(query, "&")) {
    std::size_t eq = pair.find('=');
    if (eq == std::string::npos || eq + 1 == pair.size()) continue;
    values[form_decode(pair.substr(0, eq))] = form_decode(pair.substr(eq + 1));
  }
  return values;
}

struct SplitUrl {
  std::string host;  // lower case, without user or port
  std::string path;
  std::size_t query_start = std::string::npos;  // offset of the "?"
  std::string query;
  std::string fragment;
};

SplitUrl split_url(std::string_view url) {
  static const Regex kScheme(R"re([A-Za-z][A-Za-z0-9+.\-]*:)re");
  SplitUrl parts;
  std::size_t pos = 0;
  if (auto scheme = kScheme.match(url)) pos = scheme->end();
  if (url.substr(pos, 2) == "//") {
    std::size_t end = url.find_first_of("/?#", pos + 2);
    if (end == std::string_view::npos) end = url.size();
    std::string netloc(url.substr(pos + 2, end - pos - 2));
    std::size_t at = netloc.rfind('@');
    if (at != std::string::npos) netloc.erase(0, at + 1);
    std::size_t colon = netloc.find(':', netloc.rfind(']') == std::string::npos ? 0 : netloc.rfind(']'));
    if (colon != std::string::npos) netloc.erase(colon);
    parts.host = base::text::lower(netloc);
    pos = end;
  }
  std::size_t hash = url.find('#', pos);
  std::string_view before_fragment = url.substr(0, hash);
  if (hash != std::string_view::npos) parts.fragment = std::string(url.substr(hash + 1));
  std::size_t question = before_fragment.find('?', pos);
  parts.path = std::string(before_fragment.substr(pos, question == std::string_view::npos
                                                             ? std::string_view::npos
                                                             : question - pos));
  if (question != std::string_view::npos) {
    parts.query_start = question;
    parts.query = std::string(before_fragment.substr(question + 1));
  }
  return parts;
}

bool redirect_page(const SplitUrl& url) {
  static const Regex kGoogle(R"re((?:www\.)?google\.(?:[a-z]{2,3}|co\.[a-z]{2}|com\.[a-z]{2}))re");
  if (url.path == "/url") return kGoogle.fullmatch(url.host).has_value();
  if (url.path == "/l.php") {
    return url.host == "l.facebook.com" || url.host == "lm.facebook.com" ||
           url.host == "l.instagram.com";
  }
  return false;
}

std::string upper_letter(const Match& m, std::size_t group) { return base::text::upper(m.group(group)); }

}  // namespace

std::string _capitalize(std::string_view text) {
  static const Regex kSentenceStart(R"re((^\s*|[.!?][\"')\]]*\s+|\n\s*)([\"'(\[]*)([^\W\d_]))re");
  return kSentenceStart.sub(text, [](const Match& m) { return m.group(1) + m.group(2) + upper_letter(m, 3); });
}

std::string _title_case(std::string_view text) {
  static const Regex kWordStart(R"re((^|\s)(\w))re");
  return kWordStart.sub(base::text::lower(text), [](const Match& m) { return m.group(1) + upper_letter(m, 2); });
}

std::string _join_lines(std::string_view text) {
  static const Regex kHyphenBreak(R"re((\w)-\n(\w))re");
  static const Regex kSingleBreak(R"re([ \t]*(?<!\n)\n(?!\n)[ \t]*)re");
  std::string s = base::text::replace_all(text, "\r\n", "\n");
  s = kHyphenBreak.sub(s, "\\1\\2");
  s = kSingleBreak.sub(s, " ");
  return base::text::strip(s);
}

std::string _trim(std::string_view text) {
  static const Regex kBlanks(R"re([ \t]+)re");
  std::vector<std::string> lines = base::text::split(base::text::strip(text), "\n");
  for (auto& line : lines) line = base::text::strip(kBlanks.sub(line, " "));
  return base::text::join(lines, "\n");
}

std::string _clean_link(std::string_view url) {
  SplitUrl parts = split_url(url);
  if (redirect_page(parts)) {
    auto values = query_values(parts.query);
    for (const char* key : {"q", "url", "u"}) {
      auto it = values.find(key);
      if (it == values.end()) continue;
      if (it->second.rfind("http", 0) == 0) return _clean_link(it->second);
      break;
    }
  }
  if (parts.query.empty()) return std::string(url);
  std::string clean(url.substr(0, parts.query_start));
  if (!parts.fragment.empty()) clean += "#" + parts.fragment;
  return clean;
}

std::string _clean_links(std::string_view text) {
  static const Regex kUrl(R"re(https?://[^\s<>\"']+)re");
  return kUrl.sub(text, [](const Match& m) { return _clean_link(m.group()); });
}

std::string _format_json(std::string_view text) {
  auto value = base::try_parse_json(text);
  if (!value) {
    // Read it as a JavaScript object literal: single quotes, bare keys, trailing commas.
    static const Regex kLiteral(
        R"re("(?:\\.|[^"\\])*"|'((?:\\.|[^'\\])*)'|(?<=[{,])(\s*)([A-Za-z_$][\w$]*)(?=\s*:)|,(?=\s*[}\]]))re");
    static const Regex kBareQuote(R"re((?<!\\)")re");
    std::string repaired = kLiteral.sub(text, [](const Match& m) -> std::string {
      if (m.group()[0] == '"') return m.group();
      if (m.matched(1)) {
        std::string inner = base::text::replace_all(m.group(1), "\\'", "'");
        return "\"" + kBareQuote.sub(inner, [](const Match&) { return std::string("\\\""); }) + "\"";
      }
      if (m.matched(3)) return m.group(2) + "\"" + m.group(3) + "\"";
      return "";
    });
    value = base::try_parse_json(repaired);
    if (!value) throw std::invalid_argument("not JSON");
  }
  base::DumpOptions options;
  options.indent = 2;
  options.ensure_ascii = false;
  return base::dump(*value, options);
}

}  // namespace detail

const std::vector<TextAction> TEXT_ACTIONS = {
    {"UPPERCASE", [](std::string_view t) { return base::text::upper(t); }},
    {"lowercase", [](std::string_view t) { return base::text::lower(t); }},
    {"Capitalize", detail::_capitalize},
    {"Title Case", detail::_title_case},
    {"Remove Line Breaks", detail::_join_lines},
    {"Trim Spaces", detail::_trim},
    {"Clean Link", detail::_clean_links},
    {"Format JSON", detail::_format_json},
};

std::optional<std::string> apply_text_action(const TextAction& action, std::string_view text) {
  try {
    std::string changed = action.change(text);
    if (changed == text) return std::nullopt;
    return changed;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace core
