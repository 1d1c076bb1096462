#include "platform/kit/styled_text.h"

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
  if (!text_.empty()) runs_.push_back({0, length(), attributes});
}

std::string AttributedString::string() const { return base::text::from_u16(text_); }

std::size_t AttributedString::run_at(long index) const {
  auto after = std::upper_bound(runs_.begin(), runs_.end(), index,
                                [](long i, const Run& r) { return i < r.start; });
  return after == runs_.begin() ? 0 : std::size_t(after - runs_.begin() - 1);
}

const TextAttributes& AttributedString::attributes_at(long index, NSRange* effective) const {
  if (runs_.empty()) {
    if (effective) *effective = {0, 0};
    return no_attributes();
  }
  const Run& run = runs_[run_at(std::clamp(index, 0L, length() - 1))];
  if (effective) *effective = {run.start, run.length};
  return run.attributes;
}

std::size_t AttributedString::split_at(long index) {
  if (index >= length()) return runs_.size();
  std::size_t i = run_at(index);
  Run& run = runs_[i];
  if (run.start == index) return i;
  Run tail{index, run.start + run.length - index, run.attributes};
  run.length = index - run.start;
  runs_.insert(runs_.begin() + long(i) + 1, std::move(tail));
  return i + 1;
}

void AttributedString::coalesce(std::size_t from, std::size_t to) {
  from = from > 0 ? from - 1 : 0;
  to = std::min(to + 1, runs_.size());
  std::size_t kept = from;
  for (std::size_t i = from; i < to; ++i) {
    if (runs_[i].length <= 0) continue;
    if (kept > from && runs_[kept - 1].attributes == runs_[i].attributes) {
      runs_[kept - 1].length += runs_[i].length;
      continue;
    }
    if (kept != i) runs_[kept] = std::move(runs_[i]);
    ++kept;
  }
  runs_.erase(runs_.begin() + long(kept), runs_.begin() + long(to));
}

void AttributedString::renumber(std::size_t from) {
  long start = from > 0 ? runs_[from - 1].start + runs_[from - 1].length : 0;
  for (std::size_t i = from; i < runs_.size(); ++i) {
    runs_[i].start = start;
    start += runs_[i].length;
  }
}

AttributedString AttributedString::substring(NSRange range) const {
  AttributedString out;
  range.location = std::clamp(range.location, 0L, length());
  range.length = std::clamp(range.length, 0L, length() - range.location);
  out.text_ = text_.substr(range.location, range.length);
  enumerate_runs(range, [&](NSRange r, const TextAttributes& a) {
    out.runs_.push_back({r.location - range.location, r.length, a});
  });
  return out;
}

void AttributedString::append(const AttributedString& other) {
  replace_characters({length(), 0}, other);
}

void AttributedString::append(std::string_view text, const TextAttributes& attributes) {
  append(std::u16string_view(base::text::to_u16(text)), attributes);
}

void AttributedString::append(std::u16string_view text, const TextAttributes& attributes) {
  if (text.empty()) return;
  if (!runs_.empty() && runs_.back().attributes == attributes)
    runs_.back().length += long(text.size());
  else
    runs_.push_back({length(), long(text.size()), attributes});
  text_ += text;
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
  renumber(first);
  coalesce(first, first + with.runs_.size());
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
  coalesce(first, last);
}

void AttributedString::enumerate_runs(
    NSRange range, const std::function<void(NSRange, const TextAttributes&)>& each) const {
  if (runs_.empty() || range.length <= 0) return;
  for (std::size_t i = run_at(std::max(0L, range.location)); i < runs_.size(); ++i) {
    const Run& run = runs_[i];
    if (run.start >= range.end()) break;
    long from = std::max(run.start, range.location), to = std::min(run.start + run.length, range.end());
    if (from < to) each({from, to - from}, run.attributes);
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
