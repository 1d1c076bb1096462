#include "platform/kit/rtf.h"

#include <unicode/ucnv.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <mutex>

#include "base/text.h"

namespace platform::rtf {
namespace {

constexpr std::size_t RTF_BYTES_READ = 64u << 20;
constexpr int MAX_GROUPS = 512;
constexpr std::size_t MAX_WORD = 32, MAX_DIGITS = 10;
constexpr std::size_t MAX_TABLE_ENTRIES = 4096;

// The platform's names for its system fonts in RTF.
constexpr std::string_view SYSTEM_FONT = ".AppleSystemUIFont";
constexpr std::string_view SYSTEM_MONOSPACED = ".AppleSystemUIFontMonospaced";

// ---- Code pages ----

// A single-byte Windows code page as a table of its 256 characters, made once with ICU.
const std::array<char16_t, 256>& code_page(int page) {
  static std::mutex mu;
  static std::map<int, std::array<char16_t, 256>> pages;
  std::lock_guard lock(mu);
  auto found = pages.find(page);
  if (found != pages.end()) return found->second;
  std::array<char16_t, 256> table{};
  for (int b = 0; b < 256; ++b) table[b] = b < 0x80 ? char16_t(b) : char16_t(0xFFFD);
  UErrorCode status = U_ZERO_ERROR;
  std::string name = "windows-" + std::to_string(page);
  UConverter* converter = ucnv_open(name.c_str(), &status);
  if (U_SUCCESS(status) && ucnv_getMaxCharSize(converter) == 1) {
    for (int b = 0x80; b < 256; ++b) {
      char byte = char(b);
      UChar out[4];
      UErrorCode e = U_ZERO_ERROR;
      int n = ucnv_toUChars(converter, out, 4, &byte, 1, &e);
      if (U_SUCCESS(e) && n == 1) table[b] = out[0];
    }
  }
  if (converter) ucnv_close(converter);
  return pages.emplace(page, table).first->second;
}

int code_page_of_charset(int charset, int fallback) {
  switch (charset) {
    case 0: return 1252;
    case 161: return 1253;
    case 162: return 1254;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 238: return 1250;
    default: return fallback;
  }
}

bool fixed_pitch_name(const std::string& name) {
  std::string n = base::text::lower(name);
  return n == base::text::lower(SYSTEM_MONOSPACED) || n.find("mono") != std::string::npos ||
         n.find("courier") != std::string::npos || n == "menlo" || n == "monaco" ||
         n == "consolas";
}

// ---- Reading ----

enum class Destination {
  Text, Skip, FontTable, ColorTable, FieldInstruction, ListTable, LevelMarker, ListOverrides
};

struct FontEntry {
  std::string name;
  int charset = -1;
  bool fixed = false;
};

struct ListLevel {
  std::string marker;
  long start = 1;
};

struct State {
  Destination destination = Destination::Text;
  int font = -1;
  int half_points = 24;
  bool bold = false, italic = false;
  int underline = 0;
  int foreground = 0, background = 0;
  int skip_per_unicode = 1;
  std::string link;
  // Paragraph properties.
  TextAlignment alignment = TextAlignment::Natural;
  WritingDirection direction = WritingDirection::Natural;
  long left = 0, first = 0, right = 0, before = 0, after = 0;  // twips
  std::vector<TextTab> tabs;
  int list_override = 0, list_level = 0;
};

class Reader {
 public:
  explicit Reader(std::string_view in) : in_(in) {}

  AttributedString read() {
    while (pos_ < in_.size()) {
      char c = in_[pos_++];
      if (c == '{') open_group();
      else if (c == '}') close_group();
      else if (c == '\\') control();
      else if (c == '\r' || c == '\n') continue;
      else byte(static_cast<unsigned char>(c));
    }
    end_paragraph(false);
    return std::move(out_);
  }

 private:
  void open_group() {
    if (stack_.size() >= MAX_GROUPS) {
      ++overflow_;
      return;
    }
    stack_.push_back(state_);
    group_starts_ = true;
  }

  void close_group() {
    if (overflow_ > 0) {
      --overflow_;
      return;
    }
    if (stack_.empty()) return;  // a stray brace
    // The document's last paragraph may end without \par: it keeps the properties set for it.
    if (stack_.size() == 1) end_paragraph(false);
    Destination ending = state_.destination;
    if (ending == Destination::FieldInstruction && !stack_.empty() &&
        stack_.back().destination != Destination::FieldInstruction)
      field_link_ = hyperlink(instruction_);
    if (ending == Destination::FontTable && !font_name_.empty()) finish_font();
    state_ = stack_.back();
    stack_.pop_back();
    unicode_skip_ = 0;
  }

  void control() {
    if (pos_ >= in_.size()) return;
    char c = in_[pos_];
    if (!std::isalpha(static_cast<unsigned char>(c))) {
      ++pos_;
      return symbol(c);
    }
    std::string word;
    while (pos_ < in_.size() && std::isalpha(static_cast<unsigned char>(in_[pos_]))) {
      if (word.size() < MAX_WORD) word += in_[pos_];
      ++pos_;
    }
    std::optional<long> parameter;
    bool negative = pos_ < in_.size() && in_[pos_] == '-';
    if (negative) ++pos_;
    std::string digits;
    while (pos_ < in_.size() && std::isdigit(static_cast<unsigned char>(in_[pos_]))) {
      if (digits.size() < MAX_DIGITS) digits += in_[pos_];
      ++pos_;
    }
    if (!digits.empty()) {
      long v = std::min(std::stol(digits), 2147483647L);
      parameter = negative ? -v : v;
    }
    if (pos_ < in_.size() && in_[pos_] == ' ') ++pos_;
    group_starts_ = false;
    if (unicode_skip_ > 0 && state_.destination != Destination::Skip) {
      --unicode_skip_;
      return;
    }
    keyword(word, parameter);
  }

  void symbol(char c) {
    if (c == '*') {
      pending_ignorable_ = group_starts_;
      return;
    }
    group_starts_ = false;
    if (c == '\'') {
      unsigned value = 0;
      int n = 0;
      while (n < 2 && pos_ < in_.size() && std::isxdigit(static_cast<unsigned char>(in_[pos_]))) {
        char h = in_[pos_++];
        value = value * 16 + unsigned(std::isdigit(static_cast<unsigned char>(h)) ? h - '0'
                                                                                   : (h | 0x20) - 'a' + 10);
        ++n;
      }
      if (n == 2) byte(value, true);
      return;
    }
    if (c == '\n' || c == '\r') return keyword("par", std::nullopt);
    if (unicode_skip_ > 0) {
      --unicode_skip_;
      return;
    }
    switch (c) {
      case '\\': case '{': case '}': return text(char16_t(c));
      case '~': return text(0xA0);
      case '_': return text(0x2011);
      case '-': return;  // an optional hyphen shows only where a line breaks
      case '\t': return text(u'\t');
      default: return;
    }
  }

  void keyword(const std::string& w, std::optional<long> p) {
    bool ignorable = pending_ignorable_;
    pending_ignorable_ = false;
    long n = p.value_or(1);
    Destination& d = state_.destination;
    // Destinations.
    if (w == "fonttbl") return set_destination(Destination::FontTable);
    if (w == "colortbl") return set_destination(Destination::ColorTable);
    if (w == "listtable") return set_destination(Destination::ListTable);
    if (w == "listoverridetable") return set_destination(Destination::ListOverrides);
    if (w == "levelmarker" && d == Destination::ListTable) {
      d = Destination::LevelMarker;
      if (!levels_.empty()) levels_.back().marker.clear();
      return;
    }
    if (w == "fldinst") {
      instruction_.clear();
      return set_destination(Destination::FieldInstruction);
    }
    if (w == "fldrslt") {
      state_.link = field_link_;
      return;
    }
    if (w == "field") {
      field_link_.clear();
      return;
    }
    if (w == "listtext" || w == "pntext") return;  // the marker is part of the text
    static const char* skipped[] = {"stylesheet", "info",     "pict",      "header",  "footer",
                                    "headerl",    "headerr",  "headerf",   "footerl", "footerr",
                                    "footerf",    "object",   "themedata", "datastore",
                                    "latentstyles", "xmlnstbl", "generator", "bkmkstart",
                                    "bkmkend",    "pntxta",   "pntxtb",    "leveltext",
                                    "levelnumbers", "listname", "colorschememapping",
                                    "expandedcolortbl", "mmathPr", "rsidtbl", "filetbl",
                                    "revtbl",     "footnote", "annotation", "atnid",
                                    "shppict",    "nonshppict", "NeXTGraphic"};
    if (std::any_of(std::begin(skipped), std::end(skipped), [&](const char* s) { return w == s; }))
      return set_destination(Destination::Skip);
    if (ignorable && d != Destination::ListTable && d != Destination::ListOverrides)
      return set_destination(Destination::Skip);
    if (d == Destination::Skip) return;

    if (d == Destination::FontTable) {
      if (w == "f") {
        if (!font_name_.empty()) finish_font();
        font_index_ = int(n);
        font_entry_ = {};
      } else if (w == "fcharset") font_entry_.charset = int(n);
      else if (w == "fmodern") font_entry_.fixed = true;
      return;
    }
    if (d == Destination::ColorTable) {
      if (w == "red") color_[0] = int(std::clamp(n, 0L, 255L));
      else if (w == "green") color_[1] = int(std::clamp(n, 0L, 255L));
      else if (w == "blue") color_[2] = int(std::clamp(n, 0L, 255L));
      color_set_ = true;
      return;
    }
    if (d == Destination::ListTable || d == Destination::LevelMarker) {
      if (w == "list" && lists_.size() < MAX_TABLE_ENTRIES) {
        lists_.emplace_back();
        levels_.clear();
      } else if (w == "listlevel") {
        levels_.emplace_back();
      } else if (w == "levelstartat" && !levels_.empty()) {
        levels_.back().start = n;
      } else if (w == "listid" && !lists_.empty()) {
        lists_.back().first = n;
        lists_.back().second = levels_;
      }
      return;
    }
    if (d == Destination::ListOverrides) {
      if (w == "listoverride") overrides_.emplace_back(0, 0);
      else if (w == "listid" && !overrides_.empty()) overrides_.back().first = n;
      else if (w == "ls" && !overrides_.empty()) overrides_.back().second = n;
      return;
    }

    // Document, character and paragraph properties, and special characters.
    if (w == "ansicpg") code_page_ = int(n);
    else if (w == "deff") default_font_ = int(n);
    else if (w == "uc") state_.skip_per_unicode = int(std::clamp(n, 0L, 8L));
    else if (w == "u") {
      if (n >= -32768 && n <= 65535) text(char16_t(n < 0 ? n + 65536 : n));
      unicode_skip_ = state_.skip_per_unicode;
    } else if (w == "par") keyword_paragraph();
    else if (w == "line") text(0x2028);
    else if (w == "tab") text(u'\t');
    else if (w == "emdash") text(0x2014);
    else if (w == "endash") text(0x2013);
    else if (w == "bullet") text(0x2022);
    else if (w == "lquote") text(0x2018);
    else if (w == "rquote") text(0x2019);
    else if (w == "ldblquote") text(0x201C);
    else if (w == "rdblquote") text(0x201D);
    else if (w == "plain") {
      State reset;
      state_.font = -1;
      state_.half_points = reset.half_points;
      state_.bold = state_.italic = false;
      state_.underline = state_.foreground = state_.background = 0;
    } else if (w == "f") state_.font = int(n);
    else if (w == "fs") state_.half_points = int(std::clamp(n, 1L, 2000L));
    else if (w == "b") state_.bold = n != 0;
    else if (w == "i") state_.italic = n != 0;
    else if (w == "ul" || w == "uld" || w == "uldb" || w == "ulw" || w == "ulth")
      state_.underline = n != 0 ? 1 : 0;
    else if (w == "ulnone") state_.underline = 0;
    else if (w == "cf") state_.foreground = int(n);
    else if (w == "cb" || w == "highlight" || w == "chcbpat") state_.background = int(n);
    else if (w == "pard") {
      State reset;
      state_.alignment = reset.alignment;
      state_.direction = reset.direction;
      state_.left = state_.first = state_.right = state_.before = state_.after = 0;
      state_.tabs.clear();
      state_.list_override = state_.list_level = 0;
    } else if (w == "ql") state_.alignment = TextAlignment::Left;
    else if (w == "qr") state_.alignment = TextAlignment::Right;
    else if (w == "qc") state_.alignment = TextAlignment::Center;
    else if (w == "qj") state_.alignment = TextAlignment::Justified;
    else if (w == "qn" || w == "qnatural") state_.alignment = TextAlignment::Natural;
    else if (w == "rtlpar") state_.direction = WritingDirection::RightToLeft;
    else if (w == "ltrpar") state_.direction = WritingDirection::LeftToRight;
    else if (w == "pardirnatural") state_.direction = WritingDirection::Natural;
    else if (w == "li") state_.left = n;
    else if (w == "ri") state_.right = n;
    else if (w == "fi") state_.first = n;
    else if (w == "sb") state_.before = n;
    else if (w == "sa") state_.after = n;
    else if (w == "tx" && state_.tabs.size() < 64) state_.tabs.push_back({double(n) / 20});
    else if (w == "ls") state_.list_override = int(n);
    else if (w == "ilvl") state_.list_level = int(std::clamp(n, 0L, 8L));
  }

  void set_destination(Destination d) { state_.destination = d; }

  void finish_font() {
    std::string name = base::text::strip(font_name_);
    if (name.ends_with(";")) name.pop_back();
    font_entry_.name = base::text::strip(name);
    if (fixed_pitch_name(font_entry_.name)) font_entry_.fixed = true;
    if (fonts_.size() < MAX_TABLE_ENTRIES) fonts_[font_index_] = font_entry_;
    font_name_.clear();
  }

  static std::string hyperlink(const std::string& instruction) {
    std::string s = base::text::strip(instruction);
    if (!s.starts_with("HYPERLINK")) return "";
    auto open = s.find('"');
    if (open == std::string::npos) return base::text::strip(s.substr(9));
    auto close = s.find('"', open + 1);
    return s.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
  }

  void byte(unsigned value, bool escaped = false) {
    if (unicode_skip_ > 0 && state_.destination != Destination::Skip) {
      --unicode_skip_;
      return;
    }
    group_starts_ = false;
    Destination d = state_.destination;
    if (d == Destination::Skip) return;
    if (d == Destination::ColorTable) {
      if (value == ';') {
        if (colors_.size() < MAX_TABLE_ENTRIES)
          colors_.push_back(color_set_ ? std::optional<Color>(Color{color_[0] / 255.0,
                                                                    color_[1] / 255.0,
                                                                    color_[2] / 255.0, 1})
                                       : std::nullopt);
        color_ = {0, 0, 0};
        color_set_ = false;
      }
      return;
    }
    if (d == Destination::FontTable) {
      if (value == ';') finish_font();
      else if (font_name_.size() < 256) font_name_ += char(value);
      return;
    }
    if (!escaped && value < 0x80) return text(char16_t(value));
    return text(decode(value));
  }

  char16_t decode(unsigned value) const {
    int page = code_page_;
    if (auto f = fonts_.find(state_.font); f != fonts_.end())
      page = code_page_of_charset(f->second.charset, code_page_);
    return code_page(page)[value & 0xFF];
  }

  void text(char16_t c) {
    Destination d = state_.destination;
    if (d == Destination::FieldInstruction) {
      if (instruction_.size() < 4096) instruction_ += base::text::from_u16(std::u16string(1, c));
      return;
    }
    if (d == Destination::LevelMarker) {
      if (!levels_.empty() && levels_.back().marker.size() < 64)
        levels_.back().marker += base::text::from_u16(std::u16string(1, c));
      return;
    }
    if (d != Destination::Text) return;
    if (!open_) {
      open_ = true;
      paragraph_start_ = out_.length();
    }
    out_.append(std::u16string_view(&c, 1), attributes());
  }

  void keyword_paragraph() {
    if (state_.destination != Destination::Text) return;
    if (!open_) {
      open_ = true;
      paragraph_start_ = out_.length();
    }
    out_.append(u"\n", attributes());
    end_paragraph(true);
  }

  void end_paragraph(bool ended) {
    if (!open_) return;
    open_ = false;
    long end = out_.length();
    if (!ended && end == paragraph_start_) return;
    ParagraphStyle style = paragraph_style();
    out_.edit_attributes({paragraph_start_, end - paragraph_start_},
                         [&](TextAttributes& a) { a.paragraph_style = style; });
  }

  TextAttributes attributes() const {
    TextAttributes a;
    Font font;
    font.size = state_.half_points / 2.0;
    font.weight = state_.bold ? "bold" : "regular";
    font.italic = state_.italic;
    int index = state_.font >= 0 ? state_.font : default_font_;
    if (auto f = fonts_.find(index); f != fonts_.end()) {
      const std::string& name = f->second.name;
      bool system = name == SYSTEM_FONT || name == SYSTEM_MONOSPACED;
      font.family = system ? "" : name;
      font.fixed_pitch = f->second.fixed;
    }
    a.font = font;
    auto color = [&](int i) -> std::optional<Color> {
      if (i <= 0 || i >= int(colors_.size())) return std::nullopt;
      return colors_[i];
    };
    a.foreground = color(state_.foreground);
    a.background = color(state_.background);
    a.underline = state_.underline;
    a.link = state_.link;
    return a;
  }

  ParagraphStyle paragraph_style() const {
    ParagraphStyle style;
    style.alignment = state_.alignment;
    style.base_writing_direction = state_.direction;
    style.head_indent = double(state_.left) / 20;
    style.first_line_head_indent = double(state_.left + state_.first) / 20;
    style.tail_indent = -double(state_.right) / 20;
    style.paragraph_spacing_before = double(state_.before) / 20;
    style.paragraph_spacing = double(state_.after) / 20;
    style.tab_stops = state_.tabs;
    if (state_.list_override > 0) {
      long id = 0;
      for (const auto& [list, ls] : overrides_)
        if (ls == state_.list_override) id = list;
      for (const auto& [list_id, levels] : lists_) {
        if (list_id != id) continue;
        for (int level = 0; level <= state_.list_level && level < int(levels.size()); ++level) {
          TextList list;
          if (!levels[level].marker.empty()) list.marker_format = levels[level].marker;
          list.starting_item = levels[level].start;
          style.text_lists.push_back(list);
        }
      }
    }
    return style;
  }

  std::string_view in_;
  std::size_t pos_ = 0;
  State state_;
  std::vector<State> stack_;
  int overflow_ = 0, unicode_skip_ = 0;
  bool group_starts_ = false, pending_ignorable_ = false;
  int code_page_ = 1252, default_font_ = 0;
  std::map<int, FontEntry> fonts_;
  int font_index_ = 0;
  FontEntry font_entry_;
  std::string font_name_;
  std::vector<std::optional<Color>> colors_;
  std::array<int, 3> color_{};
  bool color_set_ = false;
  std::string instruction_, field_link_;
  std::vector<std::pair<long, std::vector<ListLevel>>> lists_;
  std::vector<ListLevel> levels_;
  std::vector<std::pair<long, long>> overrides_;
  AttributedString out_;
  bool open_ = false;
  long paragraph_start_ = 0;
};

// ---- Writing ----

std::string twips(double points) { return std::to_string(std::lround(points * 20)); }

std::string escaped(std::u16string_view text) {
  std::string out;
  for (char16_t c : text) {
    if (c == u'\\' || c == u'{' || c == u'}') out += std::string("\\") + char(c);
    else if (c == u'\t') out += "\\tab ";
    else if (c == 0x2028) out += "\\line ";
    else if (c == 0xA0) out += "\\~";
    else if (c == AttachmentCharacter) continue;  // pictures are not written
    else if (c == u'\r' || c == u'\n' || c == 0x2029) continue;
    else if (c < 0x80 && c >= 0x20) out += char(c);
    else if (c < 0x20) continue;
    else out += "\\u" + std::to_string(c > 0x7FFF ? int(c) - 65536 : int(c)) + "?";
  }
  return out;
}

int level_format(const std::string& format) {
  if (format == "{decimal}") return 0;
  if (format == "{upper-roman}") return 1;
  if (format == "{lower-roman}") return 2;
  if (format == "{upper-alpha}") return 3;
  if (format == "{lower-alpha}") return 4;
  return 23;  // a bullet
}

class Writer {
 public:
  std::string write(const AttributedString& text) {
    std::string body;
    for (NSRange p : text.paragraphs()) body += paragraph(text, p);
    std::string out = "{\\rtf1\\ansi\\ansicpg1252\\uc1\\deff0\n{\\fonttbl";
    for (std::size_t i = 0; i < fonts_.size(); ++i)
      out += "\\f" + std::to_string(i) + (fonts_[i].second ? "\\fmodern" : "\\fnil") +
             "\\fcharset0 " + escaped(base::text::to_u16(fonts_[i].first)) + ";";
    out += "}\n{\\colortbl;";
    for (const Color& c : colors_)
      out += "\\red" + std::to_string(std::lround(c.red * 255)) + "\\green" +
             std::to_string(std::lround(c.green * 255)) + "\\blue" +
             std::to_string(std::lround(c.blue * 255)) + ";";
    out += "}\n";
    if (!lists_.empty()) out += list_tables();
    return out + body + "}";
  }

 private:
  int font_index(const Font& font) {
    std::string name = font.family.empty()
                           ? std::string(font.fixed_pitch ? SYSTEM_MONOSPACED : SYSTEM_FONT)
                           : font.family;
    std::pair<std::string, bool> key{name, font.fixed_pitch};
    auto at = std::find(fonts_.begin(), fonts_.end(), key);
    if (at != fonts_.end()) return int(at - fonts_.begin());
    fonts_.push_back(key);
    return int(fonts_.size() - 1);
  }

  int color_index(const std::optional<Color>& color) {
    if (!color) return 0;
    auto at = std::find(colors_.begin(), colors_.end(), *color);
    if (at != colors_.end()) return int(at - colors_.begin()) + 1;
    colors_.push_back(*color);
    return int(colors_.size());
  }

  int list_index(const std::vector<TextList>& lists) {
    auto at = std::find(lists_.begin(), lists_.end(), lists);
    if (at != lists_.end()) return int(at - lists_.begin()) + 1;
    lists_.push_back(lists);
    return int(lists_.size());
  }

  std::string list_tables() const {
    std::string table = "{\\*\\listtable";
    std::string overrides = "{\\*\\listoverridetable";
    for (std::size_t i = 0; i < lists_.size(); ++i) {
      std::string id = std::to_string(i + 1);
      table += "{\\list\\listtemplateid" + id + "\\listhybrid";
      for (std::size_t level = 0; level < lists_[i].size(); ++level) {
        const TextList& list = lists_[i][level];
        int format = level_format(list.marker_format);
        std::string text = format == 23 ? "{\\leveltext\\'01" + escaped(base::text::to_u16(list.marker(1))) + ";}{\\levelnumbers;}"
                                        : "{\\leveltext\\'02\\'0" + std::to_string(level) + ".;}{\\levelnumbers\\'01;}";
        table += "{\\listlevel\\levelnfc" + std::to_string(format) + "\\levelnfcn" +
                 std::to_string(format) + "\\leveljc0\\leveljcn0\\levelfollow0\\levelstartat" +
                 std::to_string(list.starting_item) + "\\levelspace360\\levelindent0{\\*\\levelmarker " +
                 escaped(base::text::to_u16(list.marker_format)) + "}" + text + "\\fi-360\\li" +
                 std::to_string(720 * (level + 1)) + "\\lin" + std::to_string(720 * (level + 1)) +
                 " }";
      }
      table += "{\\listname ;}\\listid" + id + "}";
      overrides += "{\\listoverride\\listid" + id + "\\listoverridecount0\\ls" + id + "}";
    }
    return table + "}\n" + overrides + "}\n";
  }

  std::string paragraph(const AttributedString& text, NSRange range) {
    ParagraphStyle style = text.paragraph_style_at(range.location);
    std::string out = "\\pard";
    for (const TextTab& tab : style.tab_stops) out += "\\tx" + twips(tab.location);
    out += "\\li" + twips(style.head_indent) + "\\fi" +
           twips(style.first_line_head_indent - style.head_indent);
    if (style.tail_indent < 0) out += "\\ri" + twips(-style.tail_indent);
    if (style.paragraph_spacing_before > 0) out += "\\sb" + twips(style.paragraph_spacing_before);
    if (style.paragraph_spacing > 0) out += "\\sa" + twips(style.paragraph_spacing);
    switch (style.alignment) {
      case TextAlignment::Left: out += "\\ql"; break;
      case TextAlignment::Right: out += "\\qr"; break;
      case TextAlignment::Center: out += "\\qc"; break;
      case TextAlignment::Justified: out += "\\qj"; break;
      case TextAlignment::Natural: break;
    }
    if (style.base_writing_direction == WritingDirection::RightToLeft) out += "\\rtlpar";
    else if (style.base_writing_direction == WritingDirection::LeftToRight) out += "\\ltrpar";
    else out += "\\pardirnatural";
    long marker_end = range.location;
    if (!style.text_lists.empty()) {
      out += "\\ls" + std::to_string(list_index(style.text_lists)) + "\\ilvl" +
             std::to_string(style.text_lists.size() - 1);
      // The marker ("\t•\t") is the platform's list text.
      const std::u16string& s = text.string16();
      long second_tab = range.location < text.length() && s[range.location] == u'\t'
                            ? long(s.find(u'\t', range.location + 1))
                            : -1;
      if (second_tab > 0 && second_tab < range.end()) marker_end = second_tab + 1;
    }
    out += "\n";
    bool ends = range.length > 0 && (text.string16()[range.end() - 1] == u'\n' ||
                                     text.string16()[range.end() - 1] == 0x2029);
    std::string last_format;
    if (marker_end > range.location) {
      out += format_of(text.attributes_at(range.location), last_format) + "{\\listtext" +
             escaped(std::u16string_view(text.string16()).substr(range.location, marker_end - range.location)) + "}";
    }
    text.enumerate_runs({marker_end, range.end() - marker_end}, [&](NSRange run, const TextAttributes& a) {
      std::u16string_view chars = std::u16string_view(text.string16()).substr(run.location, run.length);
      std::string format = format_of(a, last_format);
      if (a.link.empty()) {
        out += format + escaped(chars);
        return;
      }
      std::string url = base::text::replace_all(a.link, "\"", "%22");
      out += "{\\field{\\*\\fldinst{HYPERLINK \"" + escaped(base::text::to_u16(url)) +
             "\"}}{\\fldrslt " + format + escaped(chars) + "}}";
      last_format.clear();  // the field's group ends its formatting
    });
    if (ends) out += "\\par\n";
    return out;
  }

  // The character formatting of a run, when it differs from what is in force.
  std::string format_of(const TextAttributes& a, std::string& in_force) {
    Font font = a.font.value_or(Font{12, "regular", "Helvetica"});
    std::string f = "\\f" + std::to_string(font_index(font)) + "\\fs" +
                    std::to_string(std::lround(font.size * 2)) + (font.bold() ? "\\b" : "\\b0") +
                    (font.italic ? "\\i" : "\\i0") + (a.underline ? "\\ul" : "\\ulnone") + "\\cf" +
                    std::to_string(color_index(a.foreground)) + "\\cb" +
                    std::to_string(color_index(a.background)) + " ";
    if (f == in_force) return "";
    in_force = f;
    return f;
  }

  std::vector<std::pair<std::string, bool>> fonts_;
  std::vector<Color> colors_;
  std::vector<std::vector<TextList>> lists_;
};

}  // namespace

AttributedString read(std::string_view bytes) {
  return Reader(bytes.substr(0, std::min(bytes.size(), RTF_BYTES_READ))).read();
}

std::string write(const AttributedString& text) { return Writer().write(text); }

}  // namespace platform::rtf
