#pragma once
// Styled text (NSAttributedString and the text storage behind a text view): a string indexed in
// UTF-16 units, as the platform indexes it, with runs of character attributes (font, colours,
// underline, link, attachment, attributes of the program's own by name) and the paragraph style
// of each paragraph (alignment, direction, indents, tab stops, spacing, line height, the lists
// and text blocks it belongs to). Edits keep the attributes around them.
//
// No Debian library models this, so the simulated Mac holds it itself.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kit/controls.h"
#include "platform/kit/image.h"
#include "platform/kit/view.h"

namespace platform {

struct NSRange {
  long location = 0, length = 0;
  long end() const { return location + length; }
  bool operator==(const NSRange&) const = default;
};

// NSTextTab: a tab stop at a distance from the paragraph's leading edge, in points.
struct TextTab {
  double location = 0;
  TextAlignment alignment = TextAlignment::Left;
  bool operator==(const TextTab&) const = default;
};

// NSTextList: a list a paragraph belongs to, with the format of its markers ("{disc}",
// "{circle}", "{square}", "{decimal}", "{lower-alpha}"...).
struct TextList {
  std::string marker_format = "{disc}";
  long starting_item = 1;
  bool ordered() const;
  // The marker of the item at that number, as the text shows it ("•", "3").
  std::string marker(long item) const;
  bool operator==(const TextList&) const = default;
};

// Edges of a box in points.
struct Edges {
  double top = 0, right = 0, bottom = 0, left = 0;
  bool operator==(const Edges&) const = default;
};

// NSTextTable: the table its cells' blocks belong to.
struct TextTable {
  long columns = 0;
  bool collapses_borders = false;
};

// NSTextBlock and NSTextTableBlock: a box drawn around consecutive paragraphs (a table cell
// when it has a table). Paragraphs share a block by holding the same object.
struct TextBlock {
  std::shared_ptr<TextTable> table;  // none for a plain text block
  long row = 0, column = 0;
  std::optional<Color> background;
  double width_percent = 0;  // 0: as wide as its content
  Edges padding, margin, border;
  std::optional<Color> border_color;
};

// NSParagraphStyle. Spacing and indents in points; a line height multiple of 0 is the font's.
struct ParagraphStyle {
  TextAlignment alignment = TextAlignment::Natural;
  WritingDirection base_writing_direction = WritingDirection::Natural;
  double first_line_head_indent = 0, head_indent = 0, tail_indent = 0;
  std::vector<TextTab> tab_stops;
  double default_tab_interval = 0;
  double paragraph_spacing_before = 0, paragraph_spacing = 0;  // before and after
  double line_spacing = 0;  // added below each line of the paragraph
  double line_height_multiple = 0;
  bool truncates_tail = false;  // lineBreakMode NSLineBreakByTruncatingTail: one line, cut with "…"
  std::vector<TextList> text_lists;                   // outermost first
  std::vector<std::shared_ptr<TextBlock>> text_blocks;  // outermost first
  bool operator==(const ParagraphStyle&) const = default;
};

// NSTextAttachment: a picture in the text, standing on one U+FFFC character.
struct TextAttachment {
  std::shared_ptr<Image> image;
  std::string file_name;
  std::string contents;  // the file's bytes, when it came from data
};

inline constexpr char16_t AttachmentCharacter = 0xFFFC;

// The attributes of one character. Unset optional attributes are the text system's defaults.
struct TextAttributes {
  std::optional<Font> font;
  std::optional<Color> foreground, background;
  int underline = 0;  // NSUnderlineStyle: 0 none, 1 single
  std::string link;
  std::shared_ptr<TextAttachment> attachment;
  std::optional<ParagraphStyle> paragraph_style;
  std::map<std::string, std::string> custom;  // the program's own attributes by name
  bool operator==(const TextAttributes&) const = default;
};

class AttributedString {
 public:
  AttributedString() = default;
  explicit AttributedString(std::string_view text, const TextAttributes& attributes = {});
  AttributedString(std::u16string text, const TextAttributes& attributes);

  const std::u16string& string16() const { return text_; }
  std::string string() const;  // the plain text, UTF-8
  long length() const { return static_cast<long>(text_.size()); }
  bool empty() const { return text_.empty(); }

  // The attributes at a character (the last character's past the end), and the whole run of
  // equal attributes around it when asked.
  const TextAttributes& attributes_at(long index, NSRange* effective = nullptr) const;
  AttributedString substring(NSRange range) const;

  void append(const AttributedString& other);
  void append(std::string_view text, const TextAttributes& attributes);
  void append(std::u16string_view text, const TextAttributes& attributes);
  // replaceCharactersInRange:withString:: the new text takes the attributes of the first
  // character replaced, or of the character before when nothing is replaced.
  void replace_characters(NSRange range, std::u16string_view with);
  void replace_characters(NSRange range, const AttributedString& with);
  void delete_characters(NSRange range) { replace_characters(range, std::u16string_view{}); }
  void insert(long index, const AttributedString& with) { replace_characters({index, 0}, with); }

  void set_attributes(NSRange range, const TextAttributes& attributes);
  // addAttribute: and its kin: each run in the range changed in place.
  void edit_attributes(NSRange range, const std::function<void(TextAttributes&)>& edit);

  // Runs of equal attributes within the range, in order.
  void enumerate_runs(NSRange range,
                      const std::function<void(NSRange, const TextAttributes&)>& each) const;
  void enumerate_runs(const std::function<void(NSRange, const TextAttributes&)>& each) const {
    enumerate_runs({0, length()}, each);
  }
  // The paragraphs, each with its terminator ("\n", "\r\n", U+2029) when it has one.
  std::vector<NSRange> paragraphs() const;
  NSRange paragraph_range(NSRange range) const;
  // The paragraph style a paragraph shows: that of its first character.
  ParagraphStyle paragraph_style_at(long index) const;

  bool operator==(const AttributedString&) const = default;

 private:
  struct Run {
    long start, length;
    TextAttributes attributes;
    bool operator==(const Run&) const = default;
  };
  // The run that holds a character (found by halving: answers are redrawn whole often).
  std::size_t run_at(long index) const;
  // Splits the runs so that one begins at `index`; the position of that run.
  std::size_t split_at(long index);
  // Joins equal neighbours among the runs from..to, and drops empty ones; starts are kept.
  void coalesce(std::size_t from, std::size_t to);
  void renumber(std::size_t from);
  std::u16string text_;
  std::vector<Run> runs_;
};

}  // namespace platform
