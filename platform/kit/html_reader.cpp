#include "platform/kit/html_reader.h"

#include <gumbo.h>

#include <algorithm>
#include <cstring>

#include "base/base64.h"
#include "base/text.h"
#include "platform/kit/css.h"

namespace platform::html {
namespace {

// Clipboard data can be anything: past these the rest of the page is not read.
constexpr std::size_t PAGE_BYTES_READ = 8u << 20;
constexpr int MAX_DEPTH = 200;
// gumbo's time grows with the square of the open elements' depth: start tags nested deeper than
// this are dropped before it parses, and their content is kept.
constexpr int MARKUP_DEPTH = 400;

// What an element passes on to its content.
struct Inherited {
  Font font{12, "regular", "Times"};
  std::optional<Color> color, background;
  std::string link;
  int underline = 0;
  TextAlignment alignment = TextAlignment::Natural;
  WritingDirection direction = WritingDirection::Natural;
  double line_height = 0;
  bool pre = false;
};

// What an element keeps to itself.
struct Box {
  Edges margin, padding, border;
  std::optional<Color> background, border_color;
  double width_percent = 0;
  std::string list_style;
};

enum class Display { Inline, Block, Skip };

Display display_of(const std::string& tag) {
  static const char* blocks[] = {
      "p",     "div",   "h1",     "h2",      "h3",     "h4",    "h5",         "h6",
      "ul",    "ol",    "li",     "pre",     "blockquote", "table", "tr",   "td",
      "th",    "thead", "tbody",  "tfoot",   "hr",     "section", "article", "header",
      "footer", "nav",  "main",   "aside",   "figure", "figcaption", "dl",  "dt",
      "dd",    "address", "center", "body",  "html",   "form",  "fieldset",   "details",
      "summary", "caption"};
  static const char* skipped[] = {"head",   "script", "style",  "title", "template", "noscript",
                                  "iframe", "object", "embed",  "svg",   "math",     "select",
                                  "link",   "meta",   "button", "audio", "video",    "canvas"};
  for (const char* b : blocks)
    if (tag == b) return Display::Block;
  for (const char* s : skipped)
    if (tag == s) return Display::Skip;
  return Display::Inline;
}

bool fixed_pitch_family(const std::string& family) {
  static const char* fixed[] = {"monospace", "ui-monospace", "menlo",     "monaco",
                                "courier",   "courier new",  "sf mono",   "consolas",
                                "dejavu sans mono", "liberation mono"};
  std::string f = base::text::lower(family);
  return std::any_of(std::begin(fixed), std::end(fixed), [&](const char* m) { return f == m; });
}

void set_family(Font& font, const std::string& value) {
  std::string first = base::text::strip(base::text::split(value, ",").front());
  first = base::text::strip_chars(first, "\"'");
  std::string lower = base::text::lower(first);
  if (lower == "-apple-system" || lower == "system-ui" || lower == "blinkmacsystemfont" ||
      lower == "sans-serif") {
    font.family.clear();
    font.fixed_pitch = false;
  } else {
    font.family = lower == "monospace" || lower == "ui-monospace" ? "Courier" : first;
    font.fixed_pitch = fixed_pitch_family(lower);
  }
}

std::string weight_of(const std::string& value, const std::string& parent) {
  std::string v = base::text::lower(value);
  if (v == "bold" || v == "bolder") return "bold";
  if (v == "normal" || v == "lighter") return "regular";
  if (v.size() == 3 && std::isdigit(static_cast<unsigned char>(v[0]))) {
    int n = std::stoi(v);
    return n >= 700 ? "bold" : n >= 600 ? "semibold" : n >= 500 ? "medium" : "regular";
  }
  return parent;
}

std::optional<TextAlignment> alignment_of(const std::string& value) {
  std::string v = base::text::lower(value);
  if (v == "left") return TextAlignment::Left;
  if (v == "right") return TextAlignment::Right;
  if (v == "center") return TextAlignment::Center;
  if (v == "justify") return TextAlignment::Justified;
  if (v == "start" || v == "end") return TextAlignment::Natural;
  return std::nullopt;
}

// A border shorthand ("1px solid #3a3f60"): its width and colour.
void set_border(Box& box, const std::string& value, double em, bool top_only) {
  double width = 0;
  std::optional<Color> color;
  bool none = false;
  for (const std::string& part : base::text::split_ws(value)) {
    if (part == "0" || part == "none" || part == "hidden") none = true;
    else if (auto w = css::parse_length(part, em)) width = *w;
    else if (auto c = css::parse_color(part)) color = c;
  }
  if (none) width = 0;
  else if (width == 0) width = 1;
  if (top_only) box.border.top = width;
  else box.border = {width, width, width, width};
  if (color) box.border_color = color;
}

void apply(const css::Declarations& declarations, Inherited& in, Box& box, double parent_size) {
  for (const auto& [name, value] : declarations) {
    double em = in.font.size;
    if (name == "font-family") set_family(in.font, value);
    else if (name == "font-size") {
      if (auto size = css::parse_font_size(value, parent_size)) in.font.size = *size;
    } else if (name == "font-weight") in.font.weight = weight_of(value, in.font.weight);
    else if (name == "font-style") in.font.italic = value != "normal";
    else if (name == "color") {
      if (auto c = css::parse_color(value)) in.color = c;
    } else if (name == "background" || name == "background-color") {
      for (const std::string& part : base::text::split_ws(value))
        if (auto c = css::parse_color(part)) box.background = c;
    } else if (name == "text-decoration" || name == "text-decoration-line") {
      in.underline = value.find("underline") != std::string::npos ? 1 : 0;
    } else if (name == "text-align") {
      if (auto a = alignment_of(value)) in.alignment = *a;
    } else if (name == "direction") {
      if (value == "rtl") in.direction = WritingDirection::RightToLeft;
      else if (value == "ltr") in.direction = WritingDirection::LeftToRight;
    } else if (name == "line-height") {
      if (value.ends_with("%")) {
        if (auto l = css::parse_length(value, 1)) in.line_height = *l;
      } else if (auto l = css::parse_length(value + "em", 1)) {
        in.line_height = *l;  // a bare number is a multiple of the font's size
      } else if (auto pts = css::parse_length(value, em); pts && em > 0) {
        in.line_height = *pts / em;
      }
    } else if (name == "margin" || name == "padding") {
      if (auto sides = css::parse_box(value, em)) {
        Edges& e = name == "margin" ? box.margin : box.padding;
        e = {(*sides)[0], (*sides)[1], (*sides)[2], (*sides)[3]};
      }
    } else if (name.starts_with("margin-") || name.starts_with("padding-")) {
      Edges& e = name.starts_with("margin-") ? box.margin : box.padding;
      std::string side = name.substr(name.find('-') + 1);
      if (auto l = css::parse_length(value, em)) {
        if (side == "top") e.top = *l;
        else if (side == "bottom") e.bottom = *l;
        else if (side == "left") e.left = *l;
        else if (side == "right") e.right = *l;
      }
    } else if (name == "border" || name == "border-top") {
      set_border(box, value, em, name == "border-top");
    } else if (name == "width") {
      if (value.ends_with("%"))
        if (auto w = css::parse_length(value, 100)) box.width_percent = *w;
    } else if (name == "list-style-type" || name == "list-style") {
      box.list_style = base::text::lower(base::text::split_ws(value).front());
    }
  }
}

// The browser's own style of an element, before any style sheet.
void apply_defaults(const std::string& tag, GumboElement& element, Inherited& in, Box& box) {
  double size = in.font.size;
  auto heading = [&](double scale, double margin) {
    in.font.size = size * scale;
    in.font.weight = "bold";
    box.margin.top = box.margin.bottom = in.font.size * margin;
  };
  if (tag == "b" || tag == "strong") in.font.weight = "bold";
  else if (tag == "i" || tag == "em" || tag == "cite" || tag == "var" || tag == "dfn")
    in.font.italic = true;
  else if (tag == "u" || tag == "ins") in.underline = 1;
  else if (tag == "code" || tag == "kbd" || tag == "samp" || tag == "tt" || tag == "pre") {
    in.font.family = "Courier";
    in.font.fixed_pitch = true;
    in.font.size = size * 13 / 16;
    if (tag == "pre") {
      in.pre = true;
      box.margin.top = box.margin.bottom = in.font.size;
    }
  } else if (tag == "a") {
    GumboAttribute* href = gumbo_get_attribute(&element.attributes, "href");
    if (href && *href->value) {
      in.link = href->value;
      in.underline = 1;
      in.color = Color{0, 0, 0xEE / 255.0, 1};
    }
  } else if (tag == "h1") heading(2, 0.67);
  else if (tag == "h2") heading(1.5, 0.83);
  else if (tag == "h3") heading(1.17, 1);
  else if (tag == "h4") heading(1, 1.33);
  else if (tag == "h5") heading(0.83, 1.67);
  else if (tag == "h6") heading(0.67, 2.33);
  else if (tag == "p") box.margin.top = box.margin.bottom = size;
  else if (tag == "blockquote") {
    box.margin = {size, 40, size, 40};
  } else if (tag == "ul" || tag == "ol") {
    box.margin.top = box.margin.bottom = size;
  } else if (tag == "th") {
    in.font.weight = "bold";
    in.alignment = TextAlignment::Center;
  } else if (tag == "center") in.alignment = TextAlignment::Center;
  else if (tag == "small" || tag == "sub" || tag == "sup") in.font.size = size / 1.2;
  else if (tag == "big") in.font.size = size * 1.2;
  else if (tag == "mark") box.background = Color{1, 1, 0, 1};
  if (GumboAttribute* align = gumbo_get_attribute(&element.attributes, "align"))
    if (auto a = alignment_of(align->value)) in.alignment = *a;
  if (GumboAttribute* dir = gumbo_get_attribute(&element.attributes, "dir")) {
    std::string d = base::text::lower(dir->value);
    if (d == "rtl") in.direction = WritingDirection::RightToLeft;
    else if (d == "ltr") in.direction = WritingDirection::LeftToRight;
  }
}

std::string tag_name(const GumboNode* node) {
  const GumboElement& e = node->v.element;
  if (e.tag != GUMBO_TAG_UNKNOWN) return gumbo_normalized_tagname(e.tag);
  GumboStringPiece piece = e.original_tag;
  gumbo_tag_from_original_text(&piece);
  return base::text::lower(std::string_view(piece.data, piece.length));
}

// The pictures a page may hold without anything being fetched: those whose data is inline.
std::shared_ptr<TextAttachment> inline_picture(const char* src) {
  std::string_view s = src;
  if (!s.starts_with("data:")) return nullptr;
  auto comma = s.find(',');
  if (comma == std::string_view::npos) return nullptr;
  std::string_view header = s.substr(5, comma - 5);
  if (!header.ends_with(";base64")) return nullptr;
  auto bytes = base::unbase64(s.substr(comma + 1));
  if (!bytes) return nullptr;
  auto image = Image::from_data(*bytes);
  if (!image) return nullptr;
  auto attachment = std::make_shared<TextAttachment>();
  attachment->image = image;
  attachment->contents = std::move(*bytes);
  return attachment;
}

bool closes_itself(std::string_view tag) {
  static const char* tags[] = {"area", "base",  "br",    "col",   "embed", "hr",    "img",
                               "input", "link", "meta",  "param", "source", "track", "wbr",
                               "p",    "li",    "dt",    "dd",    "td",    "th",    "tr",
                               "thead", "tbody", "tfoot", "option", "!doctype"};
  return std::any_of(std::begin(tags), std::end(tags), [&](const char* t) { return tag == t; });
}

std::string bounded_nesting(std::string_view page) {
  std::string out;
  out.reserve(page.size());
  int depth = 0;
  std::size_t i = 0;
  while (i < page.size()) {
    std::size_t lt = page.find('<', i);
    if (lt == std::string_view::npos) {
      out.append(page.substr(i));
      break;
    }
    out.append(page.substr(i, lt - i));
    std::string_view rest = page.substr(lt);
    auto skip_to = [&](std::string_view end) {
      std::size_t e = page.find(end, lt + 1);
      std::size_t stop = e == std::string_view::npos ? page.size() : e + end.size();
      out.append(page.substr(lt, stop - lt));
      i = stop;
    };
    if (rest.starts_with("<!--")) {
      skip_to("-->");
      continue;
    }
    std::size_t gt = page.find('>', lt);
    std::size_t end = gt == std::string_view::npos ? page.size() : gt + 1;
    std::string_view tag = page.substr(lt, end - lt);
    bool closing = tag.starts_with("</");
    std::size_t name_end = tag.find_first_of(" \t\r\n/>", closing ? 2 : 1);
    std::string name = base::text::lower(
        tag.substr(closing ? 2 : 1, name_end == std::string_view::npos ? std::string_view::npos
                                                                       : name_end - (closing ? 2 : 1)));
    if (closing) {
      if (!closes_itself(name)) depth = std::max(0, depth - 1);
    } else if (!name.empty() && std::isalpha(static_cast<unsigned char>(name[0])) &&
               !closes_itself(name) && !tag.ends_with("/>")) {
      if (depth >= MARKUP_DEPTH) {
        i = end;
        continue;
      }
      ++depth;
    }
    out.append(tag);
    i = end;
    if (!closing && (name == "script" || name == "style")) {
      std::size_t stop = i;
      while ((stop = page.find("</", stop)) != std::string_view::npos &&
             base::text::lower(page.substr(stop + 2, name.size())) != name)
        stop += 2;
      if (stop == std::string_view::npos) stop = page.size();
      out.append(page.substr(i, stop - i));
      i = stop;
    }
  }
  return out;
}

class Reader {
 public:
  AttributedString read(GumboNode* root) {
    collect_style_sheets(root);
    Inherited in;
    children(root, in, 0);
    end_paragraph(true);
    apply_paragraph_styles();
    return std::move(out_);
  }

 private:
  struct TableState {
    std::shared_ptr<TextTable> table;
    long row = -1, column = 0;
  };

  void collect_style_sheets(GumboNode* root) {
    std::vector<GumboNode*> stack{root};
    while (!stack.empty()) {
      GumboNode* node = stack.back();
      stack.pop_back();
      if (node->type != GUMBO_NODE_ELEMENT) continue;
      if (node->v.element.tag == GUMBO_TAG_STYLE) {
        for (unsigned i = 0; i < node->v.element.children.length; ++i) {
          auto* child = static_cast<GumboNode*>(node->v.element.children.data[i]);
          if (child->type == GUMBO_NODE_TEXT || child->type == GUMBO_NODE_WHITESPACE)
            sheet_.add(child->v.text.text);
        }
        continue;
      }
      for (unsigned i = 0; i < node->v.element.children.length; ++i)
        stack.push_back(static_cast<GumboNode*>(node->v.element.children.data[i]));
    }
  }

  void children(GumboNode* node, const Inherited& in, int depth) {
    const GumboVector& kids = node->v.element.children;
    for (unsigned i = 0; i < kids.length; ++i) visit(static_cast<GumboNode*>(kids.data[i]), in, depth);
  }

  void visit(GumboNode* node, const Inherited& in, int depth) {
    switch (node->type) {
      case GUMBO_NODE_TEXT:
      case GUMBO_NODE_CDATA:
      case GUMBO_NODE_WHITESPACE:
        text(node->v.text.text, in);
        return;
      case GUMBO_NODE_ELEMENT:
      case GUMBO_NODE_TEMPLATE:
        if (depth >= MAX_DEPTH) return flat_text(node, in);
        return element(node, in, depth + 1);
      default:
        return;
    }
  }

  // Past the nesting bound the markup's structure is dropped and only its text kept, without
  // recursion.
  void flat_text(GumboNode* root, const Inherited& in) {
    std::vector<GumboNode*> stack{root};
    while (!stack.empty()) {
      GumboNode* node = stack.back();
      stack.pop_back();
      if (node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_WHITESPACE) {
        text(node->v.text.text, in);
      } else if (node->type == GUMBO_NODE_ELEMENT &&
                 display_of(tag_name(node)) != Display::Skip) {
        const GumboVector& kids = node->v.element.children;
        for (unsigned i = kids.length; i-- > 0;) stack.push_back(static_cast<GumboNode*>(kids.data[i]));
      }
    }
  }

  void element(GumboNode* node, const Inherited& parent, int depth) {
    std::string tag = tag_name(node);
    Display display = display_of(tag);
    if (display == Display::Skip) return;
    Inherited in = parent;
    Box box;
    apply_defaults(tag, node->v.element, in, box);
    apply(sheet_.for_element(tag), in, box, parent.font.size);
    if (GumboAttribute* style = gumbo_get_attribute(&node->v.element.attributes, "style"))
      apply(css::parse_declarations(style->value), in, box, parent.font.size);
    if (display == Display::Inline) {
      if (box.background) in.background = box.background;
      if (tag == "br") return line_break(in);
      if (tag == "img") return picture(node, in);
      return children(node, in, depth);
    }
    if (tag == "hr") return end_paragraph(true);
    if (tag == "ul" || tag == "ol") return list(node, tag, in, box, depth);
    if (tag == "li") return list_item(node, in, box, depth);
    if (tag == "table") return table(node, in, box, depth);
    if (tag == "tr") {
      if (!tables_.empty()) {
        ++tables_.back().row;
        tables_.back().column = 0;
      }
      return children(node, in, depth);
    }
    if ((tag == "td" || tag == "th") && !tables_.empty()) return cell(node, in, box, depth);
    block(node, in, box, depth);
  }

  void block(GumboNode* node, const Inherited& in, const Box& box, int depth) {
    end_paragraph(false);
    spacing_before_ = std::max(spacing_before_, box.margin.top);
    double indent = box.margin.left + box.padding.left;
    indent_ += indent;
    std::size_t first = paragraphs_.size();
    children(node, in, depth);
    end_paragraph(false);
    indent_ -= indent;
    if (paragraphs_.size() > first)
      paragraphs_.back().second.paragraph_spacing =
          std::max(paragraphs_.back().second.paragraph_spacing, box.margin.bottom);
  }

  void list(GumboNode* node, const std::string& tag, const Inherited& in, const Box& box,
            int depth) {
    end_paragraph(true);
    TextList list;
    if (tag == "ol") {
      list.marker_format = "{decimal}";
      if (GumboAttribute* start = gumbo_get_attribute(&node->v.element.attributes, "start"))
        list.starting_item = std::clamp(std::atol(start->value), -1000000L, 1000000L);
    } else {
      static const char* formats[] = {"{disc}", "{circle}", "{square}"};
      long bullets = std::count_if(lists_.begin(), lists_.end(),
                                   [](const TextList& l) { return !l.ordered(); });
      list.marker_format = formats[std::min(bullets, 2L)];
    }
    if (!box.list_style.empty() && box.list_style != "none")
      list.marker_format = "{" + box.list_style + "}";
    lists_.push_back(list);
    counters_.push_back(list.starting_item - 1);
    Box outer = box;
    outer.margin.left = outer.padding.left = 0;  // lists indent by their level instead
    if (lists_.size() > 1) outer.margin.top = outer.margin.bottom = 0;
    block(node, in, outer, depth);
    lists_.pop_back();
    counters_.pop_back();
  }

  void list_item(GumboNode* node, const Inherited& in, const Box& box, int depth) {
    end_paragraph(true);
    if (lists_.empty()) return block(node, in, box, depth);
    long item = ++counters_.back();
    begin_paragraph(in);
    out_.append("\t" + lists_.back().marker(item) + "\t", attributes(in));
    marker_only_ = true;
    block(node, in, box, depth);
  }

  void table(GumboNode* node, const Inherited& in, const Box& box, int depth) {
    end_paragraph(true);
    auto t = std::make_shared<TextTable>();
    t->columns = count_columns(node);
    tables_.push_back({t});
    block(node, in, box, depth);
    tables_.pop_back();
  }

  static long count_columns(GumboNode* table) {
    long columns = 0;
    std::vector<std::pair<GumboNode*, int>> stack{{table, 0}};
    while (!stack.empty()) {
      auto [node, level] = stack.back();
      stack.pop_back();
      const GumboVector& kids = node->v.element.children;
      long cells = 0;
      for (unsigned i = 0; i < kids.length; ++i) {
        auto* kid = static_cast<GumboNode*>(kids.data[i]);
        if (kid->type != GUMBO_NODE_ELEMENT) continue;
        GumboTag t = kid->v.element.tag;
        if (t == GUMBO_TAG_TD || t == GUMBO_TAG_TH) ++cells;
        else if (level < 2 && (t == GUMBO_TAG_TR || t == GUMBO_TAG_THEAD ||
                               t == GUMBO_TAG_TBODY || t == GUMBO_TAG_TFOOT))
          stack.push_back({kid, level + 1});
      }
      columns = std::max(columns, cells);
    }
    return columns;
  }

  void cell(GumboNode* node, const Inherited& in, const Box& box, int depth) {
    end_paragraph(true);
    TableState& state = tables_.back();
    auto block = std::make_shared<TextBlock>();
    block->table = state.table;
    block->row = std::max(0L, state.row);
    block->column = state.column++;
    block->background = box.background;
    block->padding = box.padding;
    block->border = box.border;
    block->border_color = box.border_color;
    block->width_percent = box.width_percent;
    blocks_.push_back(block);
    std::size_t first = paragraphs_.size();
    children(node, in, depth);
    if (paragraphs_.size() == first && !open_) begin_paragraph(in);  // an empty cell still shows
    end_paragraph(true);
    blocks_.pop_back();
  }

  void picture(GumboNode* node, const Inherited& in) {
    GumboAttribute* src = gumbo_get_attribute(&node->v.element.attributes, "src");
    auto attachment = src ? inline_picture(src->value) : nullptr;
    if (!attachment) return;
    flush_space(in);
    TextAttributes a = attributes(in);
    a.attachment = attachment;
    out_.append(std::u16string(1, AttachmentCharacter), a);
    has_text_ = true;
    marker_only_ = false;
  }

  TextAttributes attributes(const Inherited& in) const {
    TextAttributes a;
    a.font = in.font;
    a.foreground = in.color;
    a.background = in.background;
    a.link = in.link;
    a.underline = in.underline;
    return a;
  }

  // A paragraph's style is settled once the next one begins (a block's closing margin may still
  // change it), and is put on while its runs are still the last ones.
  void apply_paragraph_styles() {
    for (; applied_ < paragraphs_.size(); ++applied_) {
      const ParagraphStyle& style = paragraphs_[applied_].second;
      out_.edit_attributes(paragraphs_[applied_].first,
                           [&](TextAttributes& a) { a.paragraph_style = style; });
    }
  }

  void begin_paragraph(const Inherited& in) {
    if (open_) return;
    apply_paragraph_styles();
    open_ = true;
    has_text_ = pending_space_ = marker_only_ = false;
    paragraph_start_ = out_.length();
    paragraph_attributes_ = attributes(in);
    ParagraphStyle& style = style_;
    style = {};
    style.alignment = in.alignment;
    style.base_writing_direction = in.direction;
    style.line_height_multiple = in.line_height;
    style.paragraph_spacing_before = spacing_before_;
    spacing_before_ = 0;
    style.text_lists = lists_;
    style.text_blocks = blocks_;
    double indent = indent_ + 36.0 * double(lists_.size());
    style.head_indent = indent;
    style.first_line_head_indent = lists_.empty() ? indent : indent - 36;
    if (!lists_.empty()) {
      style.tab_stops = {{indent - 25, TextAlignment::Natural}, {indent, TextAlignment::Left}};
      if (lists_.back().ordered()) style.tab_stops.front().alignment = TextAlignment::Right;
    }
  }

  // force: also a paragraph that holds only a list item's marker, which its first block joins.
  void end_paragraph(bool force) {
    if (!open_ || (marker_only_ && !force)) return;
    out_.append(u"\n", paragraph_attributes_);
    paragraphs_.push_back({{paragraph_start_, out_.length() - paragraph_start_}, style_});
    open_ = has_text_ = pending_space_ = marker_only_ = false;
  }

  void flush_space(const Inherited& in) {
    begin_paragraph(in);
    if (pending_space_ && has_text_) out_.append(u" ", attributes(in));
    pending_space_ = false;
  }

  void line_break(const Inherited& in) {
    begin_paragraph(in);
    out_.append(u"\u2028", attributes(in));
    has_text_ = false;  // white space after a break is not shown
    pending_space_ = marker_only_ = false;
  }

  void text(std::string_view raw, const Inherited& in) {
    std::string clean = base::text::valid_utf8(raw);
    if (in.pre) return preformatted(clean, in);
    std::string word;
    auto flush_word = [&] {
      if (word.empty()) return;
      flush_space(in);
      out_.append(word, attributes(in));
      has_text_ = true;
      marker_only_ = false;
      word.clear();
    };
    for (char c : clean) {
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
        flush_word();
        if (open_) pending_space_ = true;
      } else {
        word += c;
      }
    }
    flush_word();
  }

  void preformatted(const std::string& text, const Inherited& in) {
    std::vector<std::string> lines = base::text::split(text, "\n");
    for (std::size_t i = 0; i < lines.size(); ++i) {
      std::string line = base::text::replace_all(lines[i], "\r", "");
      bool last = i + 1 == lines.size();
      if (last && line.empty()) break;
      begin_paragraph(in);
      if (!line.empty()) {
        out_.append(line, attributes(in));
        has_text_ = true;
        marker_only_ = false;
      }
      if (!last) end_paragraph(true);
    }
  }

  AttributedString out_;
  css::StyleSheet sheet_;
  std::vector<TextList> lists_;
  std::vector<long> counters_;
  std::vector<std::shared_ptr<TextBlock>> blocks_;
  std::vector<TableState> tables_;
  double indent_ = 0, spacing_before_ = 0;
  bool open_ = false, has_text_ = false, pending_space_ = false, marker_only_ = false;
  long paragraph_start_ = 0;
  TextAttributes paragraph_attributes_;
  ParagraphStyle style_;
  std::vector<std::pair<NSRange, ParagraphStyle>> paragraphs_;
  std::size_t applied_ = 0;
};

}  // namespace

AttributedString read(std::string_view bytes) {
  std::string page = bounded_nesting(bytes.substr(0, std::min(bytes.size(), PAGE_BYTES_READ)));
  GumboOutput* output = gumbo_parse_with_options(&kGumboDefaultOptions, page.data(), page.size());
  AttributedString text = Reader().read(output->root);
  gumbo_destroy_output(&kGumboDefaultOptions, output);
  return text;
}

}  // namespace platform::html
