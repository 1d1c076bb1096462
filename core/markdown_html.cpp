#include "core/markdown_html.h"

#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "base/html_escape.h"
#include "base/regex.h"
#include "base/text.h"
#include "core/text_lines.h"

namespace core {
namespace {

using base::Match;
using base::Regex;

std::string escape_text(std::string_view s) { return base::text::html_escape(s, false); }

std::size_t leading_blanks(std::string_view s) {
  std::size_t n = 0;
  while (n < s.size() && (s[n] == ' ' || s[n] == '\t')) ++n;
  return n;
}

bool is_fence(std::string_view line) { return base::text::lstrip(line).rfind("```", 0) == 0; }

// ---- Component tags of documentation Markdown ----

const std::map<std::string, std::string>& callouts() {
  static const std::map<std::string, std::string> labels = {
      {"tip", "💡 Tip"},         {"note", "📝 Note"},         {"warning", "⚠\xEF\xB8\x8F Warning"},
      {"info", "ℹ\xEF\xB8\x8F Info"}, {"check", "✅"}, {"danger", "⛔ Danger"}};
  return labels;
}

std::vector<std::string> _mdx(const std::vector<std::string>& lines) {
  static const Regex kOpenTag(R"re(\s*<[A-Za-z][\w.]*\b[^>]*$)re");
  static const Regex _TAG(R"re(\s*<(/?)([A-Za-z][\w.]*)\b([^>]*?)(/?)>\s*)re");
  static const Regex kTitle(R"re(\b(?:title|description)="([^"]+)")re");
  std::vector<std::string> out;
  std::vector<std::size_t> indents;  // columns of the original lines, innermost last
  bool code = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::size_t raw_indent = leading_blanks(lines[i]);
    std::size_t cut = std::min(raw_indent, indents.empty() ? 0 : indents.back());
    std::string line = lines[i].substr(cut);
    if (is_fence(line)) {
      code = !code;
      out.push_back(line);
      continue;
    }
    if (code) {
      out.push_back(line);
      continue;
    }
    // A tag left open takes the following lines up to the one with its ">"; only the added
    // text is looked at, so a tag that never closes costs one pass.
    if (kOpenTag.match(line)) {
      bool open = true;
      while (open && i + 1 < lines.size()) {
        std::string more = base::text::strip(lines[++i]);
        open = more.find('>') == std::string::npos;
        line += " " + more;
      }
    }
    auto tag = _TAG.fullmatch(line);
    if (!tag) {
      out.push_back(line);
      continue;
    }
    if (tag->group(1) == "/") {
      if (!indents.empty()) indents.pop_back();
      continue;
    }
    std::string name = base::text::lower(tag->group(2));
    std::string attrs = tag->group(3);
    auto callout = callouts().find(name);
    auto title = kTitle.search(attrs);
    if (title || callout != callouts().end()) {
      std::vector<std::string> parts;
      if (callout != callouts().end()) parts.push_back(callout->second);
      if (title) parts.push_back(title->group(1));
      out.emplace_back();
      out.push_back(std::string(leading_blanks(line), ' ') + "**" + base::text::join(parts, " · ") +
                    "**");
      out.emplace_back();
    }
    if (tag->group(4) != "/") indents.push_back(raw_indent + 2);
  }
  return out;
}

// ---- Inline marks ----

bool allowed_target(std::string_view target) {
  static const Regex kAllowed(R"re((?i:https?|mailto):|kelbrin-[a-z]+:)re");
  return kAllowed.match(target).has_value();
}

// One kind of paired inline mark: "**bold**" or "__bold__", "*italic*" or "_italic_",
// "~~struck~~".
struct MarkRule {
  std::u32string_view marks;  // the characters that may make the mark, each alone
  std::size_t width;          // how many of it make one mark
  bool word_bound;            // no word character or "*" may touch the pair from outside
};

bool touches(const std::u32string& s, std::size_t i) {
  return i < s.size() && (s[i] == U'*' || s[i] == U'_' || base::text::is_alnum(s[i]));
}

bool mark_at(const std::u32string& s, std::size_t i, char32_t c, std::size_t width) {
  if (i + width > s.size()) return false;
  for (std::size_t k = 0; k < width; ++k) {
    if (s[i + k] != c) return false;
  }
  return true;
}

// Wraps each pair of marks in the tag the way the lazy pattern `(m)(?=\S)(.+?)(?<=\S)\1` finds
// pairs: from the left, each opening mark with the nearest closing one on its line. Tried
// against the rest of the line at every opening mark, a pattern takes quadratic time on a long
// line of unclosed marks; the nearest closing mark after each position, listed once from the
// right, makes it one pass.
std::u32string pair_marks(const std::u32string& s, const MarkRule& rule, std::u32string_view tag) {
  constexpr std::size_t none = std::u32string::npos;
  const std::size_t n = s.size();
  auto opens = [&](std::size_t i, char32_t c) {
    if (!mark_at(s, i, c, rule.width) || i + rule.width >= n) return false;
    if (base::text::is_space(s[i + rule.width])) return false;
    return !rule.word_bound || i == 0 || !touches(s, i - 1);
  };
  auto closes = [&](std::size_t j, char32_t c) {
    if (j == 0 || !mark_at(s, j, c, rule.width) || base::text::is_space(s[j - 1])) return false;
    return !rule.word_bound || !touches(s, j + rule.width);
  };
  std::vector<std::vector<std::size_t>> next_close(rule.marks.size(),
                                                   std::vector<std::size_t>(n + 1, none));
  std::vector<std::size_t> next_line(n + 1, none);
  for (std::size_t p = n; p-- > 0;) {
    next_line[p] = s[p] == U'\n' ? p : next_line[p + 1];
    for (std::size_t m = 0; m < rule.marks.size(); ++m) {
      next_close[m][p] = closes(p, rule.marks[m]) ? p : next_close[m][p + 1];
    }
  }

  std::u32string out;
  out.reserve(n);
  for (std::size_t i = 0; i < n;) {
    const std::size_t m = rule.marks.find(s[i]);
    if (m != std::u32string_view::npos && opens(i, s[i]) && i + rule.width + 1 <= n) {
      const std::size_t j = next_close[m][i + rule.width + 1];
      if (j != none && j < next_line[i]) {
        out.append(U"<").append(tag).append(U">");
        out.append(s, i + rule.width, j - i - rule.width);
        out.append(U"</").append(tag).append(U">");
        i = j + rule.width;
        continue;
      }
    }
    out.push_back(s[i++]);
  }
  return out;
}

// Converts one line's inline marks. Finished HTML (code spans, and the opening tags of links
// and pictures) is set aside behind a "<"-led placeholder, so that no later rule rewrites it
// and attribute values stay exactly as escaped.
class InlineConverter {
 public:
  std::string convert(std::string_view line) {
    static const Regex kCode(R"re(`([^`]+)`)re");
    static const Regex kImage(R"re(!\[([^\]]*)\]\(([^)\s]+)\))re");
    static const Regex kLink(R"re(\[([^\]]+)\]\(([^)\s]+)\))re");
    static const Regex kBareUrl(
        R"re((?<![\w/])(https?://[^\s<]+[^\s<.,;:!?)])(?![^<]*</a>)(?![^<]*\"))re");

    std::string s;
    std::size_t pos = 0;
    for (const Match& m : kCode.find_all(line)) {
      s += escape_text(line.substr(pos, m.start() - pos));
      s += put_aside("<code>" + escape_text(m.group(1)) + "</code>", "`" + m.group(1) + "`");
      pos = m.end();
    }
    s += escape_text(line.substr(pos));

    s = kImage.sub(s, [&](const Match& m) {
      if (!allowed_target(plain(m.group(2)))) return m.group(1);
      std::string tag = "<img alt=\"" + attribute(m.group(1)) + "\" src=\"" + attribute(m.group(2)) + "\">";
      return put_aside(tag, m.group(0));
    });
    s = kLink.sub(s, [&](const Match& m) {
      if (!allowed_target(plain(m.group(2)))) return m.group(1);
      return put_aside("<a href=\"" + attribute(m.group(2)) + "\">", "") + m.group(1) + "</a>";
    });
    s = kBareUrl.sub(s, [&](const Match& m) {
      return put_aside("<a href=\"" + attribute(m.group(1)) + "\">", "") + m.group(1) + "</a>";
    });
    std::u32string marked = base::text::to_u32(base::text::valid_utf8(s));
    marked = pair_marks(marked, {U"*_", 2, false}, U"b");
    marked = pair_marks(marked, {U"*_", 1, true}, U"i");
    marked = pair_marks(marked, {U"~", 2, false}, U"s");
    return restore(base::text::from_u32(marked));
  }

 private:
  struct Aside {
    std::string html;  // what the placeholder becomes in the content
    std::string raw;   // the text it stood for, as written (for use inside an attribute)
  };

  std::string put_aside(std::string html, std::string raw) {
    aside_.push_back({std::move(html), std::move(raw)});
    return "<\x01" + std::to_string(aside_.size() - 1) + "\x01>";
  }

  static const Regex& placeholder() {
    static const Regex kPlaceholder("<\x01(\\d+)\x01>");
    return kPlaceholder;
  }

  std::string restore(std::string_view s) const {
    return placeholder().sub(s, [&](const Match& m) { return aside_[std::stoul(m.group(1))].html; });
  }

  // An attribute value from text that is already escaped for content: placeholders become
  // the text they stood for, and quotes are escaped so the value cannot end early.
  std::string attribute(std::string_view s) const {
    std::string out;
    std::size_t pos = 0;
    for (const Match& m : placeholder().find_all(s)) {
      out += base::text::replace_all(s.substr(pos, m.start() - pos), "\"", "&quot;");
      out += base::text::replace_all(escape_text(aside_[std::stoul(m.group(1))].raw), "\"", "&quot;");
      pos = m.end();
    }
    out += base::text::replace_all(s.substr(pos), "\"", "&quot;");
    return out;
  }

  // The target as the reader's browser would see it, for the scheme check.
  std::string plain(std::string_view s) const {
    return placeholder().sub(s, [&](const Match& m) { return aside_[std::stoul(m.group(1))].raw; });
  }

  std::vector<Aside> aside_;
};

std::string _inline(std::string_view line) { return InlineConverter().convert(line); }

// ---- Tables ----

std::vector<std::string> _cells(std::string_view line) {
  static const Regex kPipe(R"re((?<!\\)\|)re");
  std::string s = base::text::strip(line);
  if (!s.empty() && s[0] == '|') s.erase(0, 1);
  if (!s.empty() && s.back() == '|' && !(s.size() >= 2 && s[s.size() - 2] == '\\')) s.pop_back();
  std::vector<std::string> cells;
  std::size_t pos = 0;
  for (const Match& m : kPipe.find_all(s)) {
    cells.push_back(s.substr(pos, m.start() - pos));
    pos = m.end();
  }
  cells.push_back(s.substr(pos));
  for (auto& cell : cells) cell = base::text::replace_all(base::text::strip(cell), "\\|", "|");
  return cells;
}

std::string _table(std::string_view head, std::string_view rule, const std::vector<std::string>& rows) {
  std::vector<std::string> aligns;
  for (const auto& cell : _cells(rule)) {
    bool left = !cell.empty() && cell.front() == ':';
    bool right = !cell.empty() && cell.back() == ':';
    aligns.push_back(left && right ? "center" : right ? "right" : "left");
  }
  auto row = [&](std::string_view line, std::string_view tag) {
    std::vector<std::string> cells = _cells(line);
    std::string html = "<tr>";
    for (std::size_t i = 0; i < aligns.size(); ++i) {
      html += "<" + std::string(tag) + " align=\"" + aligns[i] + "\">";
      html += i < cells.size() ? _inline(cells[i]) : "";
      html += "</" + std::string(tag) + ">";
    }
    return html + "</tr>";
  };
  std::string html = "<table>" + row(head, "th");
  for (const auto& r : rows) html += row(r, "td");
  return html + "</table>";
}

// ---- Blocks ----

// A horizontal rule: three or more of one of "-", "*" and "_", blanks allowed between. Read by
// hand: a pattern repeating a group per mark runs out of stack on a long line of them.
bool is_rule(std::string_view line) {
  const std::u32string marks = base::text::to_u32(base::text::strip(line));
  if (marks.size() < 3 || std::u32string_view(U"-*_").find(marks[0]) == std::u32string_view::npos) {
    return false;
  }
  std::size_t count = 0;
  for (char32_t c : marks) {
    if (c == marks[0]) {
      ++count;
    } else if (!base::text::is_space(c)) {
      return false;
    }
  }
  return count >= 3;
}

// A table's rule line: cells of dashes, each with an optional colon at either end, between
// pipes. Read by hand: the pattern for it backtracks for seconds on a long line of dashes.
bool is_table_rule(std::string_view line) {
  std::string rest = base::text::strip(line);
  if (!rest.empty() && rest.front() == '|') rest.erase(0, 1);
  if (!rest.empty() && rest.back() == '|') rest.pop_back();
  std::size_t start = 0;
  for (;;) {
    std::size_t bar = rest.find('|', start);
    std::string cell = base::text::strip(std::string_view(rest).substr(start, bar - start));
    std::string_view dashes = cell;
    if (!dashes.empty() && dashes.front() == ':') dashes.remove_prefix(1);
    if (!dashes.empty() && dashes.back() == ':') dashes.remove_suffix(1);
    if (dashes.empty() || dashes.find_first_not_of('-') != std::string_view::npos) return false;
    if (bar == std::string::npos) return true;
    start = bar + 1;
  }
}

// Quotes nest by recursion; past this depth a ">" line is plain text, so that a line of
// thousands of ">" cannot exhaust the stack.
constexpr int kMaxQuoteDepth = 32;

class BlockWriter {
 public:
  explicit BlockWriter(int quote_depth) : quote_depth_(quote_depth) {}

  std::string convert(std::string_view text) {
    static const Regex kListItem(R"re((\s*)([-*+]|\d+[.)])\s+(.*))re");
    static const Regex kHeading(R"re((#{1,6})\s+(.*))re");

    std::vector<std::string> lines = _mdx(split_lines(text));
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const std::string& line = lines[i];
      std::string stripped = base::text::strip(line);

      if (!code_ && line.find('|') != std::string::npos && i + 1 < lines.size() &&
          lines[i + 1].find('-') != std::string::npos && is_table_rule(lines[i + 1])) {
        close();
        std::string head = line, rule = lines[i + 1];
        std::vector<std::string> rows;
        i += 2;
        while (i < lines.size() && lines[i].find('|') != std::string::npos &&
               !base::text::strip(lines[i]).empty()) {
          rows.push_back(lines[i++]);
        }
        --i;
        out_.push_back(_table(head, rule, rows));
        continue;
      }
      if (code_) {
        if (is_fence(line)) {
          end_code();
        } else {
          code_lines_.push_back(line.substr(std::min(leading_blanks(line), fence_indent_)));
        }
        continue;
      }
      if (is_fence(line)) {
        close();
        code_ = true;
        fence_indent_ = leading_blanks(line);
        continue;
      }
      auto item = kListItem.match(line);
      if (item && !is_rule(line)) {
        list_item(*item);
        continue;
      }
      if (stripped.empty()) {
        close();
        continue;
      }
      if (is_rule(line)) {
        close();
        out_.push_back("<hr>");
        continue;
      }
      if (auto h = kHeading.match(stripped)) {
        close();
        std::string level = std::to_string(h->group(1).size());
        std::string title = h->group(2);
        for (std::string shorter = title;; title = shorter) {
          shorter = base::text::rstrip(title);
          while (!shorter.empty() && shorter.back() == '#') shorter.pop_back();
          if (shorter == title) break;
        }
        out_.push_back("<h" + level + ">" + _inline(title) + "</h" + level + ">");
        continue;
      }
      if (stripped[0] == '>' && quote_depth_ < kMaxQuoteDepth) {
        close();
        std::vector<std::string> quoted;
        while (i < lines.size() && base::text::lstrip(lines[i]).rfind(">", 0) == 0) {
          std::string q = base::text::lstrip(lines[i]).substr(1);
          if (!q.empty() && q[0] == ' ') q.erase(0, 1);
          quoted.push_back(q);
          ++i;
        }
        --i;
        std::string inner = BlockWriter(quote_depth_ + 1).convert(base::text::join(quoted, "\n"));
        if (inner.rfind("<p>", 0) == 0 && inner.size() >= 7 &&
            inner.compare(inner.size() - 4, 4, "</p>") == 0 && inner.find("<p>", 3) == std::string::npos) {
          inner = inner.substr(3, inner.size() - 7);
        }
        out_.push_back("<blockquote>" + inner + "</blockquote>");
        continue;
      }
      close_lists(0);
      paragraph_.push_back(_inline(stripped));
    }
    if (code_) end_code();
    close();
    return base::text::join(out_, "\n");
  }

 private:
  struct List {
    std::string kind;
    std::size_t depth;
  };

  void write_paragraph() {
    if (paragraph_.empty()) return;
    out_.push_back("<p>" + base::text::join(paragraph_, "<br>") + "</p>");
    paragraph_.clear();
  }

  void close_lists(std::size_t depth) {
    while (lists_.size() > depth) {
      out_.push_back("</" + lists_.back().kind + ">");
      lists_.pop_back();
    }
  }

  void close(std::size_t depth = 0) {
    write_paragraph();
    close_lists(depth);
  }

  void end_code() {
    out_.push_back("<pre><code>" + escape_text(base::text::join(code_lines_, "\n")) + "</code></pre>");
    code_lines_.clear();
    code_ = false;
  }

  void list_item(const Match& item) {
    static const Regex kTask(R"re(\[([ xX])\]\s+(.*))re");
    write_paragraph();
    std::size_t column = 0;
    for (char32_t c : base::text::to_u32(item.group(1))) column = c == U'\t' ? (column / 4 + 1) * 4 : column + 1;
    std::size_t depth = column / 2 + 1;
    std::string marker = item.group(2);
    std::string kind = marker[0] >= '0' && marker[0] <= '9' ? "ol" : "ul";
    while (!lists_.empty() && (lists_.back().depth > depth ||
                               (lists_.back().depth == depth && lists_.back().kind != kind))) {
      close_lists(lists_.size() - 1);
    }
    if (lists_.empty() || lists_.back().depth < depth) {
      lists_.push_back({kind, depth});
      out_.push_back("<" + kind + ">");
    }
    std::string text = item.group(3);
    if (auto task = kTask.match(text)) {
      std::string box = task->group(1) == " " ? "☐" : "☑";
      out_.push_back("<li style=\"list-style-type: none\">" + box + " " + _inline(task->group(2)) + "</li>");
    } else {
      out_.push_back("<li>" + _inline(text) + "</li>");
    }
  }

  int quote_depth_;
  std::vector<std::string> out_;
  std::vector<List> lists_;
  std::vector<std::string> paragraph_;
  bool code_ = false;
  std::vector<std::string> code_lines_;
  std::size_t fence_indent_ = 0;
};

}  // namespace

std::string markdown_html(std::string_view text) {
  return BlockWriter(0).convert(base::text::valid_utf8(text));
}

bool looks_markdown(std::string_view text) {
  // The table alternative says "a line holding '|', then a rule line", written with
  // possessive runs: the plain form backtracks quadratically on a long line of pipes or
  // blanks, and this test runs on every copied text, however large.
  static const Regex kMarkdown(
      R"re(^[^\n|]*+\|[^\n]*+\n\s*+\|?\s*+:?-{3,}:?\s*+\||^#{1,6}\s+\S|\*\*\S.*?\S\*\*|__\S.*?\S__|\[[^\]]+\]\([^)\s]+\)|`[^`\n]+`|^```|^\s*([-*+]|\d+\.)\s+\S.*\n\s*([-*+]|\d+\.)\s+\S)re",
      base::re::MULTILINE);
  return kMarkdown.contains(base::text::valid_utf8(text));
}

}  // namespace core
