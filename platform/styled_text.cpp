#include "platform/styled_text.h"

#include <algorithm>

#include "base/text.h"

namespace platform {
namespace {

const TextAttributes& no_attributes() {
  static const TextAttributes none;
  return none;
}

bool ends_paragraph(char16_t c) { return c == u'\n' || c == u'\r' || c == 0x2029; }

std::string alphabetic(long n, char first) {
  std::string out;
  while (n > 0) {
    --n;
    out.insert(out.begin(), char(first + n % 26));
    n /= 26;
  }
  return out;
}

std::string roman(long n, bool upper) {
  static const std::pair<int, const char*> digits[] = {
      {1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"}, {50, "l"},
      {40, "xl"},  {10, "x"},   {9, "ix"},  {5, "v"},    {4, "iv"},  {1, "i"}};
  std::string out;
  for (auto& [value, text] : digits)
    while (n >= value && out.size() < 32) {
      out += text;
      n -= value;
    }
  return upper ? base::text::upper(out) : out;
}

}  // namespace

bool TextList::ordered() const {
  return marker_format != "{disc}" && marker_format != "{circle}" &&
         marker_format != "{square}" && marker_format != "{hyphen}" &&
         marker_format != "{box}" && marker_format != "{check}" && marker_format != "{diamond}";
}

std::string TextList::marker(long item) const {
  if (marker_format == "{disc}") return "\u2022";
  if (marker_format == "{circle}") return "\u25E6";
  if (marker_format == "{square}") return "\u25AA";
  if (marker_format == "{hyphen}") return "\u2043";
  if (marker_format == "{diamond}") return "\u25C6";
  if (marker_format == "{box}") return "\u2610";
  if (marker_format == "{check}") return "\u2611";
  if (marker_format == "{lower-alpha}") return alphabetic(item, 'a');
  if (marker_format == "{upper-alpha}") return alphabetic(item, 'A');
  if (marker_format == "{lower-roman}") return roman(item, false);
  if (marker_format == "{upper-roman}") return roman(item, true);
  return std::to_string(item);
}

AttributedString::AttributedString(std::string_view text, const TextAttributes& attributes)
    : AttributedString(base::text::to_u16(text), attributes) {}

AttributedString::AttributedString(std::u16string text, const TextAttributes& attributes)
    : text_(std::move(text)) {
  if (!text_.empty()) runs_.push_back({length(), attributes});
}

std::string AttributedString::string() const { return base::text::from_u16(text_); }

const TextAttributes& AttributedString::attributes_at(long index, NSRange* effective) const {
  if (runs_.empty()) {
    if (effective) *effective = {0, 0};
    return no_attributes();
  }
  index = std::clamp(index, 0L, length() - 1);
  long start = 0;
  for (const Run& run : runs_) {
    if (index < start + run.length) {
      if (effective) *effective = {start, run.length};
      return run.attributes;
    }
    start += run.length;
  }
  return runs_.back().attributes;  // unreachable: the runs cover the text
}

std::size_t AttributedString::split_at(long index) {
  long start = 0;
  for (std::size_t i = 0; i < runs_.size(); ++i) {
    if (start == index) return i;
    if (index < start + runs_[i].length) {
      Run tail{start + runs_[i].length - index, runs_[i].attributes};
      runs_[i].length = index - start;
      runs_.insert(runs_.begin() + long(i) + 1, std::move(tail));
      return i + 1;
    }
    start += runs_[i].length;
  }
  return runs_.size();
}

void AttributedString::coalesce() {
  std::vector<Run> out;
  out.reserve(runs_.size());
  for (Run& run : runs_) {
    if (run.length <= 0) continue;
    if (!out.empty() && out.back().attributes == run.attributes)
      out.back().length += run.length;
    else
      out.push_back(std::move(run));
  }
  runs_ = std::move(out);
}

AttributedString AttributedString::substring(NSRange range) const {
  AttributedString out;
  range.location = std::clamp(range.location, 0L, length());
  range.length = std::clamp(range.length, 0L, length() - range.location);
  out.text_ = text_.substr(range.location, range.length);
  enumerate_runs(range, [&](NSRange r, const TextAttributes& a) {
    out.runs_.push_back({r.length, a});
  });
  return out;
}

void AttributedString::append(const AttributedString& other) {
  text_ += other.text_;
  runs_.insert(runs_.end(), other.runs_.begin(), other.runs_.end());
  coalesce();
}

void AttributedString::append(std::string_view text, const TextAttributes& attributes) {
  append(std::u16string_view(base::text::to_u16(text)), attributes);
}

void AttributedString::append(std::u16string_view text, const TextAttributes& attributes) {
  if (text.empty()) return;
  text_ += text;
  if (!runs_.empty() && runs_.back().attributes == attributes)
    runs_.back().length += long(text.size());
  else
    runs_.push_back({long(text.size()), attributes});
}

void AttributedString::replace_characters(NSRange range, std::u16string_view with) {
  range.location = std::clamp(range.location, 0L, length());
  range.length = std::clamp(range.length, 0L, length() - range.location);
  TextAttributes attributes;
  if (range.length > 0 || range.location > 0)
    attributes = attributes_at(range.length > 0 ? range.location : range.location - 1);
  else if (!runs_.empty())
    attributes = runs_.front().attributes;
  replace_characters(range, AttributedString(std::u16string(with), attributes));
}

void AttributedString::replace_characters(NSRange range, const AttributedString& with) {
  range.location = std::clamp(range.location, 0L, length());
  range.length = std::clamp(range.length, 0L, length() - range.location);
  std::size_t first = split_at(range.location);
  std::size_t last = split_at(range.end());
  runs_.erase(runs_.begin() + long(first), runs_.begin() + long(last));
  runs_.insert(runs_.begin() + long(first), with.runs_.begin(), with.runs_.end());
  text_.replace(range.location, range.length, with.text_);
  coalesce();
}

void AttributedString::set_attributes(NSRange range, const TextAttributes& attributes) {
  edit_attributes(range, [&](TextAttributes& a) { a = attributes; });
}

void AttributedString::edit_attributes(NSRange range,
                                       const std::function<void(TextAttributes&)>& edit) {
  range.location = std::clamp(range.location, 0L, length());
  range.length = std::clamp(range.length, 0L, length() - range.location);
  if (range.length == 0) return;
  std::size_t first = split_at(range.location);
  std::size_t last = split_at(range.end());
  for (std::size_t i = first; i < last; ++i) edit(runs_[i].attributes);
  coalesce();
}

void AttributedString::enumerate_runs(
    NSRange range, const std::function<void(NSRange, const TextAttributes&)>& each) const {
  long start = 0;
  for (const Run& run : runs_) {
    long from = std::max(start, range.location), to = std::min(start + run.length, range.end());
    if (from < to) each({from, to - from}, run.attributes);
    start += run.length;
    if (start >= range.end()) break;
  }
}

std::vector<NSRange> AttributedString::paragraphs() const {
  std::vector<NSRange> out;
  long start = 0, n = length();
  for (long i = 0; i < n; ++i) {
    if (!ends_paragraph(text_[i])) continue;
    if (text_[i] == u'\r' && i + 1 < n && text_[i + 1] == u'\n') ++i;
    out.push_back({start, i + 1 - start});
    start = i + 1;
  }
  if (start < n) out.push_back({start, n - start});
  return out;
}

NSRange AttributedString::paragraph_range(NSRange range) const {
  long from = std::clamp(range.location, 0L, length());
  while (from > 0 && !ends_paragraph(text_[from - 1])) --from;
  long to = std::clamp(range.end(), from, length());
  if (range.length > 0 && to > from && ends_paragraph(text_[to - 1])) --to;
  while (to < length() && !ends_paragraph(text_[to])) ++to;
  if (to < length()) {
    if (text_[to] == u'\r' && to + 1 < length() && text_[to + 1] == u'\n') ++to;
    ++to;
  }
  return {from, to - from};
}

ParagraphStyle AttributedString::paragraph_style_at(long index) const {
  NSRange paragraph = paragraph_range({index, 0});
  const auto& style = attributes_at(paragraph.location).paragraph_style;
  return style ? *style : ParagraphStyle{};
}

}  // namespace platform
