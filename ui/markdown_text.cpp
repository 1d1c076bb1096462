#include "ui/markdown_text.h"

#include <fmt/format.h>

#include <algorithm>

#include "base/regex.h"
#include "base/text.h"
#include "core/markdown_html.h"
#include "core/markdown_lines.h"
#include "platform/kit/css.h"
#include "platform/kit/html_reader.h"
#include "ui/interface_language.h"
#include "ui/window_look.h"

namespace ui {

using platform::AttributedString;
using platform::Color;
using platform::NSRange;
using platform::ParagraphStyle;
using platform::TextAttributes;
using platform::WritingDirection;

const MarkdownColors _DARK{"#e1e4f5", "#f5f7ff", "#8fb4ff", "#aac8ff", "#3a3f60", "#262a46",
                           "#b4b8d4", detail::_rgb(30, 33, 56), std::nullopt};
const MarkdownColors _LIGHT{"#1d1d1f", "#000000", "#0a5bd8", "#24292f", "#d0d7de", "#f2f4f7",
                            "#57606a", std::nullopt, detail::_rgb(238, 241, 245)};

namespace {

constexpr Color HEADING_TEXT = detail::_rgb(245, 247, 255);
constexpr Color BODY_TEXT = detail::_rgb(225, 228, 245);
constexpr Color CODE_TEXT = detail::_rgb(170, 200, 255);
constexpr Color HEADER_FILL = detail::_rgb(24, 28, 52);
constexpr Color HEADER_RULE = detail::_rgb(44, 48, 80);

WritingDirection direction_of(std::string_view text) {
  return detail::_is_hebrew(text) ? WritingDirection::RightToLeft : WritingDirection::LeftToRight;
}

// ---- Native drawing ----

TextAttributes run_attributes(const core::StyledRun& run, bool heading, double size) {
  TextAttributes a;
  platform::Font font;
  if (run.style == "code") {
    font.size = size - 1;
    font.fixed_pitch = true;  // the monospaced system font
  } else {
    font.size = heading ? size + 1 : size;
    font.weight = heading || run.style == "bold" ? "semibold" : "regular";
    font.italic = run.style == "italic";
  }
  a.font = font;
  a.foreground = heading ? HEADING_TEXT : run.style == "code" ? CODE_TEXT : BODY_TEXT;
  if (run.style.starts_with("link:")) a.link = run.style.substr(5);
  return a;
}

// ---- Drawing through HTML ----

// Cells between the outer bars in reverse order, so that a right-to-left page shows the first
// column at the right.
std::string reversed_table_rows(std::string_view text) {
  static const base::Regex row(R"re(^([ \t]*)\|(.*)\|([ \t]*)$)re");
  std::vector<std::string> lines = base::text::split(text, "\n");
  for (std::string& line : lines) {
    auto m = row.fullmatch(line);
    if (!m) continue;
    std::vector<std::string> cells = base::text::split(m->group(2), "|");
    std::reverse(cells.begin(), cells.end());
    line = m->group(1) + "|" + base::text::join(cells, "|") + "|" + m->group(3);
  }
  return base::text::join(lines, "\n");
}

// Each clean-up is matched from the end, so earlier places stay valid.
void clean_up(AttributedString& page) {
  const std::u16string& s = page.string16();
  for (long i = page.length() - 3; i >= 0; --i)
    if (s[i] == u'\u2022' && s[i + 1] == u'\t' && (s[i + 2] == u'\u2610' || s[i + 2] == u'\u2611'))
      page.delete_characters({i, 2});
  for (long i = page.length() - 1; i >= 0; --i) {
    // A numbered item: a line that starts with a tab, digits and a tab.
    if (s[i] != u'\t' || (i > 0 && s[i - 1] != u'\n')) continue;
    long j = i + 1;
    while (j < page.length() && s[j] >= u'0' && s[j] <= u'9') ++j;
    if (j > i + 1 && j < page.length() && s[j] == u'\t') page.replace_characters({j, 0}, u".");
  }
  long end = page.length();
  while (end > 0 && (s[end - 1] == u'\n' || s[end - 1] == u'\u2028')) --end;
  page.delete_characters({end, page.length() - end});
}

enum class Kind { Blank, Cell, Code, Heading, List, Label, Body };

struct Line {
  NSRange range;  // with its line break
  Kind kind;
};

Kind classify(const AttributedString& page, NSRange text, double size) {
  std::u16string_view chars(page.string16().data() + text.location, text.length);
  if (std::all_of(chars.begin(), chars.end(), [](char16_t c) {
        return c == u' ' || c == u'\t' || c == 0xA0 || c == 0x2028;
      }))
    return Kind::Blank;
  ParagraphStyle style = page.paragraph_style_at(text.location);
  if (std::any_of(style.text_blocks.begin(), style.text_blocks.end(),
                  [](const auto& b) { return b && b->table; }))
    return Kind::Cell;
  bool all_fixed = true, all_bold = true;
  double largest = 0;
  page.enumerate_runs(text, [&](NSRange, const TextAttributes& a) {
    platform::Font font = a.font.value_or(platform::Font{12, "regular", "Times"});
    all_fixed = all_fixed && font.fixed_pitch;
    all_bold = all_bold && font.bold();
    largest = std::max(largest, font.size);
  });
  if (all_fixed) return Kind::Code;
  if (largest > size + 0.5) return Kind::Heading;
  if (!style.text_lists.empty()) return Kind::List;
  if (all_bold) return Kind::Label;
  return Kind::Body;
}

std::vector<Line> classified_lines(const AttributedString& page, double size) {
  std::vector<Line> lines;
  for (NSRange p : page.paragraphs()) {
    NSRange text = p;
    while (text.length > 0 && (page.string16()[text.end() - 1] == u'\n' ||
                               page.string16()[text.end() - 1] == u'\r'))
      --text.length;
    lines.push_back({p, classify(page, text, size)});
  }
  // A blank line inside a code block is code; other blank lines take no part below.
  std::vector<Line> kept;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].kind != Kind::Blank) {
      kept.push_back(lines[i]);
      continue;
    }
    std::size_t next = i + 1;
    while (next < lines.size() && lines[next].kind == Kind::Blank) ++next;
    bool inside_code = !kept.empty() && kept.back().kind == Kind::Code && next < lines.size() &&
                       lines[next].kind == Kind::Code;
    if (inside_code) kept.push_back({lines[i].range, Kind::Code});
  }
  return kept;
}

void style_lines(AttributedString& page, double size, const MarkdownColors& colors) {
  std::vector<Line> lines = classified_lines(page, size);
  std::shared_ptr<platform::TextBlock> box;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const Line& line = lines[i];
    Kind before = i > 0 ? lines[i - 1].kind : Kind::Blank;
    Kind after = i + 1 < lines.size() ? lines[i + 1].kind : Kind::Blank;
    if (line.kind == Kind::Cell) continue;
    ParagraphStyle style = page.paragraph_style_at(line.range.location);
    if (line.kind == Kind::Code) {
      style.line_height_multiple = 1.1;
      if (!colors.box) {
        style.paragraph_spacing = after == Kind::Code ? 0 : 10;
        page.edit_attributes(line.range, [&](TextAttributes& a) {
          a.background = colors.highlight;
          a.paragraph_style = style;
        });
        continue;
      }
      if (before != Kind::Code || !box) {
        box = std::make_shared<platform::TextBlock>();
        box->background = colors.box;
        box->width_percent = 100;
        box->padding = {10, 10, 10, 10};
        box->margin = {6, 0, 6, 0};
      }
      style.text_blocks = {box};
      style.base_writing_direction = WritingDirection::LeftToRight;
      style.paragraph_spacing_before = style.paragraph_spacing = 0;
    } else {
      std::string text = page.substring(line.range).string();
      style.text_lists.clear();
      style.base_writing_direction = direction_of(text);
      style.alignment = platform::TextAlignment::Natural;
      style.line_height_multiple = line.kind == Kind::List ? 1.05 : 1.15;
      switch (line.kind) {
        case Kind::Heading: style.paragraph_spacing = 6; break;
        case Kind::Label: style.paragraph_spacing = 4; break;
        case Kind::List: style.paragraph_spacing = after == Kind::List ? 2 : 12; break;
        default: style.paragraph_spacing = 10; break;
      }
      double spacing = 0;
      if (i > 0) {
        if (line.kind == Kind::Heading) spacing = 16;
        else if (line.kind == Kind::Label) spacing = 6;
        if (before == Kind::Cell) spacing += 10;
      }
      style.paragraph_spacing_before = spacing;
    }
    page.edit_attributes(line.range, [&](TextAttributes& a) { a.paragraph_style = style; });
  }
}

std::string number(double value) { return fmt::format("{:g}", value); }

}  // namespace

std::string _PAGE_CSS(double size, const MarkdownColors& c) {
  const std::string s = number(size);
  return fmt::format(
      "body {{ font-family: -apple-system; font-size: {s}px; color: {text}; }}\n"
      "h1, h2, h3, h4, h5, h6 {{ color: {heading}; margin: 12px 0 6px; }}\n"
      "h1 {{ font-size: {h1}px; }}\n"
      "h2 {{ font-size: {h2}px; }}\n"
      "h3, h4, h5, h6 {{ font-size: {h3}px; }}\n"
      "p, ul, ol {{ margin: 0 0 8px; }}\n"
      "a {{ color: {link}; }}\n"
      "code {{ font-family: Menlo; font-size: {code}px; color: {code_color}; }}\n"
      "table {{ border-collapse: collapse; margin: 4px 0 10px; width: 100%; }}\n"
      "th, td {{ border: 1px solid {rule}; padding: 4px 10px; }}\n"
      "th {{ background: {th}; color: {heading}; }}\n"
      "blockquote {{ margin: 0 0 8px; padding-left: 10px; color: {quote}; }}\n"
      "hr {{ border: 0; border-top: 1px solid {rule}; }}\n",
      fmt::arg("s", s), fmt::arg("text", c.text), fmt::arg("heading", c.heading),
      fmt::arg("h1", number(size + 7)), fmt::arg("h2", number(size + 4)),
      fmt::arg("h3", number(size + 1)), fmt::arg("link", c.link),
      fmt::arg("code", number(size - 2)), fmt::arg("code_color", c.code_color),
      fmt::arg("rule", c.rule), fmt::arg("th", c.th), fmt::arg("quote", c.quote));
}

bool _answer_link_taken(const std::string& link, long) {
  return base::text::lower(link).starts_with("kelbrin-");
}

AttributedString _markdown(std::string_view text, double size) {
  AttributedString out;
  bool first = true;
  for (const core::StyledLine& line : core::markdown_lines(text)) {
    std::string words;
    for (const auto& run : line.runs)
      if (run.style != "code") words += run.text;
    ParagraphStyle style;
    style.base_writing_direction = direction_of(words);
    style.paragraph_spacing = 6;
    style.paragraph_spacing_before = line.heading && !first ? 12 : 0;
    first = false;
    TextAttributes body = run_attributes({"", ""}, line.heading, size);
    if (!line.bullet.empty()) {
      // Wrapped lines line up under the text, past the bullet and its tab.
      double indent = base::text::length(line.bullet) > 1 ? 28 : 20;
      style.head_indent = indent;
      style.default_tab_interval = indent;
      body.paragraph_style = style;
      out.append(line.bullet + "\t", body);
    }
    for (const auto& run : line.runs) {
      TextAttributes a = run_attributes(run, line.heading, size);
      a.paragraph_style = style;
      out.append(run.text, a);
    }
    body.paragraph_style = style;
    out.append(std::string_view("\n"), body);
  }
  return out;
}

AttributedString _markdown_page(std::string_view text, double size, const MarkdownColors& colors) {
  std::string css = _PAGE_CSS(size, colors);
  bool hebrew = detail::_is_hebrew(text);
  std::string source(text);
  if (hebrew && colors.box) {
    source = reversed_table_rows(source);
    css += "td, th { text-align: right; }\n";
  }
  std::string page = "<meta charset=\"utf-8\"><style>" + css + "</style><body dir=\"" +
                     (hebrew ? "rtl" : "ltr") + "\">" + core::markdown_html(source) + "</body>";
  AttributedString styled = platform::html::read(page);
  clean_up(styled);
  style_lines(styled, size, colors);
  return styled;
}

std::shared_ptr<_PageText> _PageText::make() {
  auto v = std::shared_ptr<_PageText>(new _PageText);
  v->set_frame({0, 0, 400, 200});
  return v;
}

void _PageText::view_did_move_to_superview() {
  auto clip = std::dynamic_pointer_cast<platform::ClipView>(superview());
  if (!clip || clip == observed_.lock()) return;
  observed_ = clip;
  clip->posts_bounds_changed_notifications = true;
  std::weak_ptr<_PageText> self = std::static_pointer_cast<_PageText>(shared_from_this());
  clip->observe_bounds_changes(self, [self] {
    if (auto view = self.lock()) view->scrolled();
  });
}

void _PageText::scrolled() {
  auto clip = observed_.lock();
  if (!clip) return;
  platform::Rect shown = clip->document_visible_rect();
  platform::Rect own = bounds();
  double x = std::max(shown.x, own.x), y = std::max(shown.y, own.y);
  double right = std::min(shown.x + shown.width, own.x + own.width);
  double top = std::min(shown.y + shown.height, own.y + own.height);
  if (right > x && top > y) set_needs_display_in_rect({x, y, right - x, top - y});
}

void _HeaderCell::draw_with_frame(platform::Rect frame, platform::GraphicsContext& context) const {
  context.fill(frame, HEADER_FILL);
  // The header view is flipped: its bottom edge is at the frame's largest y.
  context.fill({frame.x, frame.y + frame.height - 1, frame.width, 1}, HEADER_RULE);
  context.fill({frame.x + frame.width - 1, frame.y + 5, 1, frame.height - 10}, HEADER_RULE);
  const double band = 15;
  context.draw_text(title, {frame.x, frame.y + (frame.height - band) / 2, frame.width, band},
                    font, text_color, alignment);
}

}  // namespace ui
