#include "ui/styled_copies.h"

#include <algorithm>
#include <vector>

#include "base/files.h"
#include "base/log.h"
#include "base/regex.h"
#include "base/text.h"
#include "core/html_markdown.h"
#include "core/markdown_html.h"
#include "platform/kit/html_reader.h"
#include "platform/kit/rtf.h"
#include "ui/clipboard_store.h"
#include "ui/markdown_text.h"

namespace ui {
namespace {

using platform::AttributedString;
using platform::NSRange;

constexpr double PASTE_SIZE = 13;  // points of the styled form pasted into other applications

bool blank_space(char16_t c) { return c == u' ' || c == u'\t'; }

// A list marker as a list line shows it standing alone: a bullet or dash, or digits and "." or ")".
bool list_marker(std::u16string_view s) {
  if (s.size() == 1 && std::u16string_view(u"•◦▪‣⁃–-").find(s[0]) != std::u16string_view::npos)
    return true;
  if (s.size() < 2 || (s.back() != u'.' && s.back() != u')')) return false;
  return std::all_of(s.begin(), s.end() - 1, [](char16_t c) { return c >= u'0' && c <= u'9'; });
}

// One pass of the clean-ups: the stretches to delete, in order and apart.
std::vector<NSRange> untidy_stretches(const std::u16string& text) {
  std::vector<NSRange> found;
  const long n = long(text.size());
  long start = 0;
  while (start <= n) {
    long end = start;
    while (end < n && text[std::size_t(end)] != u'\n') ++end;
    long first = start, last = end;
    while (first < last && blank_space(text[std::size_t(first)])) ++first;
    while (last > first && blank_space(text[std::size_t(last - 1)])) --last;
    if (first < last && list_marker(std::u16string_view(text).substr(std::size_t(first),
                                                                      std::size_t(last - first))))
      found.push_back({start, std::min(end + 1, n) - start});
    else if (last < end)
      found.push_back({last, end - last});
    start = end + 1;
  }
  // Line feeds after two in a row, and blank lines at the very start.
  long leading = 0;
  while (leading < n && text[std::size_t(leading)] == u'\n') ++leading;
  if (leading > 0) found.push_back({0, leading});
  for (long i = leading; i < n;) {
    if (text[std::size_t(i)] != u'\n') {
      ++i;
      continue;
    }
    long run = i;
    while (run < n && text[std::size_t(run)] == u'\n') ++run;
    if (run - i > 2) found.push_back({i + 2, run - i - 2});
    i = run;
  }
  std::sort(found.begin(), found.end(),
            [](const NSRange& a, const NSRange& b) { return a.location < b.location; });
  std::vector<NSRange> merged;
  for (const auto& r : found) {
    if (!merged.empty() && r.location <= merged.back().end())
      merged.back().length = std::max(merged.back().end(), r.end()) - merged.back().location;
    else
      merged.push_back(r);
  }
  return merged;
}

void tidy(AttributedString& text) {
  for (long i = text.length() - 1; i >= 0; --i)
    if (text.string16()[std::size_t(i)] == platform::AttachmentCharacter)
      text.delete_characters({i, 1});
  for (;;) {
    const std::vector<NSRange> stretches = untidy_stretches(text.string16());
    if (stretches.empty()) return;
    for (auto it = stretches.rbegin(); it != stretches.rend(); ++it) text.delete_characters(*it);
  }
}

// The font size that covers the most characters; the first met on a tie.
double body_size(const AttributedString& text) {
  std::vector<std::pair<double, long>> sizes;
  text.enumerate_runs([&](NSRange range, const platform::TextAttributes& a) {
    if (!a.font) return;
    auto it = std::find_if(sizes.begin(), sizes.end(),
                           [&](const auto& s) { return s.first == a.font->size; });
    if (it == sizes.end())
      sizes.emplace_back(a.font->size, range.length);
    else
      it->second += range.length;
  });
  if (sizes.empty()) return STYLED_BODY;
  return std::max_element(sizes.begin(), sizes.end(), [](const auto& a, const auto& b) {
           return a.second < b.second;
         })->first;
}

void restyle(AttributedString& text) {
  const double body = body_size(text);
  text.edit_attributes({0, text.length()}, [&](platform::TextAttributes& a) {
    if (a.paragraph_style && !a.paragraph_style->text_lists.empty())
      a.paragraph_style->text_lists.clear();
    a.background.reset();
    a.link.clear();
    a.underline = 0;
    platform::Font font;
    font.size = STYLED_BODY;
    if (a.font) {
      font.size = body > 0 ? std::min(STYLED_BODY * a.font->size / body, STYLED_MAX) : STYLED_BODY;
      font.weight = a.font->bold() ? "bold" : "regular";
      font.italic = a.font->italic;
    }
    a.font = font;
  });
}

std::string run_mark(const platform::TextAttributes& a) {
  if (!a.font) return "";
  if (a.font->fixed_pitch) return "`";
  if (a.font->bold() && a.font->italic) return "***";
  if (a.font->bold()) return "**";
  if (a.font->italic) return "*";
  return "";
}

std::string marked_run(const std::string& text, const platform::TextAttributes& a) {
  const std::string mark = run_mark(a);
  const std::string trimmed = base::text::strip(text);
  if ((mark.empty() && a.link.empty()) || trimmed.empty()) return text;
  const std::size_t lead = text.find(trimmed);
  const std::string before = text.substr(0, lead);
  const std::string after = text.substr(lead + trimmed.size());
  const std::string inner = a.link.empty() ? trimmed : "[" + trimmed + "](" + a.link + ")";
  return before + mark + inner + mark + after;
}

const base::Regex& drawn_list_marker() {
  static const base::Regex r(R"re(^\t+\S*[•0-9.)]\t)re");
  return r;
}
const base::Regex& drawn_bullet() {
  static const base::Regex r(R"re(^\t+[•◦▪‣·]\t?[ ]*)re");
  return r;
}
const base::Regex& drawn_number() {
  static const base::Regex r(R"re(^\t+([0-9]+)[.)]\t)re");
  return r;
}
const base::Regex& markdown_list_line() {
  static const base::Regex r(R"re(^(?:- |[0-9]+\. ))re");
  return r;
}

// A paragraph's Markdown and whether it is a list line.
std::pair<std::string, bool> paragraph_markdown(const AttributedString& text, NSRange paragraph) {
  const auto lists = text.paragraph_style_at(paragraph.location).text_lists;
  std::string line;
  text.enumerate_runs(paragraph, [&](NSRange range, const platform::TextAttributes& a) {
    line += marked_run(text.substring(range).string(), a);
  });
  const bool blank = base::text::strip(line).empty();
  if (!lists.empty() && !blank) {
    line = drawn_list_marker().sub(line, "", 1);
    const bool decimal = lists.back().marker_format.find("decimal") != std::string::npos;
    line = std::string(3 * (lists.size() - 1), ' ') + (decimal ? "1. " : "- ") + line;
  } else if (lists.empty()) {
    line = drawn_bullet().sub(line, "- ", 1);
    line = drawn_number().sub(line, "\\1. ", 1);
  }
  const bool list_line = !blank && (!lists.empty() || markdown_list_line().contains(line));
  return {line, list_line};
}

constexpr std::string_view TABLE_STYLE = R"(<table style="border-collapse:collapse;margin:4px 0 10px">)";
constexpr std::string_view TH_STYLE =
    R"(<th style="border:1px solid #d0d7de;padding:4px 10px;background:#f2f4f7" )";
constexpr std::string_view TD_STYLE = R"(<td style="border:1px solid #d0d7de;padding:4px 10px" )";
constexpr std::string_view PRE_STYLE =
    R"(<pre style="background:#f3f5f8;padding:10px;border-radius:6px">)";
constexpr std::string_view PAGE_START =
    R"(<meta charset="utf-8"><body style="font-family:-apple-system,Helvetica Neue,Arial;font-size:13px">)";

}  // namespace

std::optional<AttributedString> _styled(std::string_view data, std::string_view kind) {
  AttributedString text = kind == "NSHTML" ? platform::html::read(data) : platform::rtf::read(data);
  if (text.empty()) return std::nullopt;
  tidy(text);
  restyle(text);
  return text;
}

std::string _attributed_markdown(const AttributedString& text) {
  std::string out;
  bool first = true, after_list_line = false;
  for (const NSRange& paragraph : text.paragraphs()) {
    auto [line, list_line] = paragraph_markdown(text, paragraph);
    const bool blank = base::text::strip(line).empty();
    if (!blank && !first && !(list_line && after_list_line)) out += "\n";
    out += line;
    first = false;
    after_list_line = list_line;
  }
  // Marks of neighbouring runs that met: "**a****b**" is one bold span.
  static const base::Regex four_stars(R"re((?<!\*)\*{4}(?!\*))re");
  out = four_stars.sub(out, "");
  out = base::text::replace_all(out, "``", "");
  return base::text::strip(out);
}

std::pair<std::string, std::map<std::string, std::string>> _styled_paste(std::string_view markdown) {
  std::string body = core::markdown_html(markdown);
  body = base::text::replace_all(body, "<table>", TABLE_STYLE);
  body = base::text::replace_all(body, "<th ", TH_STYLE);
  body = base::text::replace_all(body, "<td ", TD_STYLE);
  body = base::text::replace_all(body, "<pre>", PRE_STYLE);
  std::map<std::string, std::string> forms;
  forms["public.html"] = std::string(PAGE_START) + body + "</body>";
  const AttributedString drawn = _markdown_page(markdown, PASTE_SIZE, _LIGHT);
  if (std::string rtf = platform::rtf::write(drawn); !rtf.empty()) forms["public.rtf"] = rtf;
  return {base::text::strip(drawn.string()), forms};
}

std::optional<std::string> _clip_markdown(const base::Json& entry, std::string_view) {
  auto rich = entry.find("rich");
  if (rich == entry.end() || !rich->is_object()) return std::nullopt;
  auto named = [&](const char* type) -> std::optional<std::string> {
    auto it = rich->find(type);
    if (it == rich->end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
  };
  auto html = named("public.html");
  auto rtf = named("public.rtf");
  if (!html && !rtf) return std::nullopt;
  const std::string name = html ? *html : *rtf;
  try {
    auto bytes = base::files::read(CLIPBOARD_IMAGES() / name);
    if (!bytes) throw std::runtime_error("cannot read " + name);
    if (html) return core::html_markdown(base::text::valid_utf8(*bytes));
    return _attributed_markdown(platform::rtf::read(*bytes));
  } catch (const std::exception& e) {
    base::log::line(std::string("Markdown failed: ") + e.what());
    return std::nullopt;
  }
}

}  // namespace ui
