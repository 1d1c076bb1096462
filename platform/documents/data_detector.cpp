#include "platform/documents/data_detector.h"

#include <phonenumbers/phonenumbermatch.h>
#include <phonenumbers/phonenumbermatcher.h>
#include <phonenumbers/phonenumberutil.h>

#include <algorithm>

#include "base/clock.h"
#include "base/regex.h"
#include "base/text.h"
#include "platform/stores/calendar.h"
#include "platform/system/sim_dir.h"

namespace platform {
namespace {

using base::Regex;

constexpr const char* DEFAULT_REGION = "IL";
constexpr int PHONE_TRIES = 50;  // candidate numbers libphonenumber looks at in one text

// The sim's dialling region: locale.json's "region", else Israel.
std::string region() {
  const base::Json settings = read_sim_object(sim_dir() / "locale.json");
  const auto found = settings.find("region");
  if (found != settings.end() && found->is_string() && found->get<std::string>().size() == 2)
    return base::text::upper(found->get<std::string>());
  return DEFAULT_REGION;
}

TextCheckingResult result(CheckingType type, NSRange range) {
  TextCheckingResult r;
  r.type = type;
  r.range = range;
  return r;
}

NSRange range_of(const std::string& text, std::size_t start, std::size_t end) {
  const long from = long(base::text::u16_length(std::string_view(text).substr(0, start)));
  return {from, long(base::text::u16_length(std::string_view(text).substr(start, end - start)))};
}

void add_phones(const std::string& text, std::vector<TextCheckingResult>& found) {
  using namespace i18n::phonenumbers;
  PhoneNumberMatcher matcher(*PhoneNumberUtil::GetInstance(), text, region(),
                             PhoneNumberMatcher::VALID, PHONE_TRIES);
  while (matcher.HasNext()) {
    PhoneNumberMatch match;
    if (!matcher.Next(&match)) break;
    const std::size_t start = std::size_t(match.start());
    auto phone = result(CheckingType::phone_number, range_of(text, start, start + match.raw_string().size()));
    phone.phone_number = match.raw_string();
    found.push_back(phone);
  }
}

void add_links(const std::string& text, std::vector<TextCheckingResult>& found) {
  static const Regex web(R"((?<![\w@.])(?:https?://|www\.)[^\s<>"]+)", base::re::IGNORECASE);
  static const Regex mail(
      R"((?<![\w.%+-])[A-Za-z0-9._%+-]+@[A-Za-z0-9-]+(?:\.[A-Za-z0-9-]+)*\.[A-Za-z]{2,}(?![\w-]))");
  for (const auto& m : web.find_all(text)) {
    std::string raw = m.group();
    // Closing punctuation belongs to the sentence around the link.
    while (!raw.empty() && std::string_view(".,;:!?)'").find(raw.back()) != std::string_view::npos)
      raw.pop_back();
    const bool bare = base::text::lower(raw).starts_with("www.");
    if (!bare && raw.find("://") + 3 >= raw.size()) continue;
    auto link = result(CheckingType::link, range_of(text, m.start(), m.start() + raw.size()));
    link.url = bare ? "http://" + raw : raw;
    found.push_back(link);
  }
  for (const auto& m : mail.find_all(text)) {
    auto link = result(CheckingType::link, range_of(text, m.start(), m.end()));
    link.url = "mailto:" + m.group();
    found.push_back(link);
  }
}

void add_addresses(const std::string& text, std::vector<TextCheckingResult>& found) {
  // No IGNORECASE: capitals tell street and city names from other words.
  static const Regex address(R"((?x)
    (?<![\w])(?:
      # 221B Baker Street, London
      \d{1,5}(?:/\d{1,4})?[A-Za-z]?\s+(?:[A-Z][\w'.-]*\s+){1,4}
      (?:Street|St|Avenue|Ave|Road|Rd|Boulevard|Blvd|Lane|Ln|Drive|Dr|Way|Court|Ct|Place|Pl
         |Square|Sq|Terrace|Parkway|Highway|Hwy)\.?
      (?:,\s*[A-Z][\w'-]*(?:\s+[A-Z][\w'-]*){0,2}(?:,?\s+[A-Z]{2})?(?:\s+\d{5}(?:-\d{4})?)?)?
    | # Dizengoff 50, Tel Aviv
      (?:[A-Z][\w'-]*\s+){1,3}\d{1,5}(?:/\d{1,4})?[A-Za-z]?,\s*[A-Z][\w'-]*(?:\s+[A-Z][\w'-]*){0,2}
    | # רחוב הרצל 12, תל אביב
      (?:רחוב|רח'|רח׳|שדרות|שד'|שד׳|דרך|סמטת|כיכר)\s+(?:[\x{05D0}-\x{05EA}"'׳״-]+\s+){1,3}
      \d{1,4}(?:/\d{1,4})?[\x{05D0}-\x{05EA}]?(?:\s*,\s*[\x{05D0}-\x{05EA}"'׳״-]+(?:\s+[\x{05D0}-\x{05EA}"'׳״-]+){0,2})?
    | # הרצל 12, תל אביב
      (?:[\x{05D0}-\x{05EA}"'׳״-]+\s+){1,3}\d{1,4}(?:/\d{1,4})?[\x{05D0}-\x{05EA}]?\s*,\s*
      [\x{05D0}-\x{05EA}"'׳״-]+(?:\s+[\x{05D0}-\x{05EA}"'׳״-]+){0,2}
    )(?![\w]))");
  for (const auto& m : address.find_all(text))
    found.push_back(result(CheckingType::address, range_of(text, m.start(), m.end())));
}

constexpr const char* EN_MONTHS[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                     "jul", "aug", "sep", "oct", "nov", "dec"};
constexpr const char* HE_MONTHS[] = {"ינואר", "פברואר", "מרץ",     "אפריל",   "מאי",    "יוני",
                                     "יולי",  "אוגוסט", "ספטמבר", "אוקטובר", "נובמבר", "דצמבר"};

int month_number(const std::string& name) {
  const std::string lower = base::text::lower(name);
  for (int i = 0; i < 12; ++i)
    if (lower.starts_with(EN_MONTHS[i]) || lower == HE_MONTHS[i]) return i + 1;
  return 0;
}

int number(const base::Match& m, std::string_view group, int otherwise = 0) {
  return m.matched(group) ? std::stoi(m.group(group)) : otherwise;
}

// The time a match's groups say (hour, minute), when it holds one.
std::optional<std::pair<int, int>> time_of(const base::Match& m, std::string_view prefix) {
  const std::string p(prefix);
  if (!m.matched(p + "h")) return std::nullopt;
  int hour = number(m, p + "h");
  const int minute = number(m, p + "m");
  std::string half = m.matched(p + "a") ? m.group(p + "a") : m.group(p + "b");
  half = base::text::lower(half);
  if (!half.empty()) {
    if (hour < 1 || hour > 12) return std::nullopt;
    if (half[0] == 'p' && hour != 12) hour += 12;
    if (half[0] == 'a' && hour == 12) hour = 0;
  }
  return std::pair{hour, minute};
}

void add_dates(const std::string& text, std::vector<TextCheckingResult>& found) {
  static const std::string en_month =
      "(?:january|february|march|april|may|june|july|august|september|october|november|"
      "december|jan|feb|mar|apr|jun|jul|aug|sept|sep|oct|nov|dec)";
  static const std::string he_month =
      "(?:ינואר|פברואר|מרץ|אפריל|מאי|יוני|יולי|אוגוסט|ספטמבר|אוקטובר|נובמבר|דצמבר)";
  // Digits are ASCII: the pattern's \d would also take other scripts' digits, which the
  // numbers below cannot read.
  auto time = [](const std::string& p) {
    return "(?<" + p + "h>[0-9]{1,2})(?::(?<" + p + "m>[0-9]{2})\\s*(?<" + p +
           "a>[ap]\\.?m\\.?)?|\\s*(?<" + p + "b>[ap]\\.?m\\.?))";
  };
  static const Regex dates(
      "(?<![\\w/.:-])(?:(?:"
      "(?<iy>[0-9]{4})-(?<im>[0-9]{1,2})-(?<id>[0-9]{1,2})"
      "|(?<nd>[0-9]{1,2})/(?<nm>[0-9]{1,2})(?:/(?<ny>[0-9]{4}|[0-9]{2}))?"
      "|(?<pd>[0-9]{1,2})\\.(?<pm>[0-9]{1,2})\\.(?<py>[0-9]{4}|[0-9]{2})"
      "|(?<dd>[0-9]{1,2})(?:st|nd|rd|th)?\\s+(?:of\\s+)?(?<dm>" + en_month + ")\\.?(?:,?\\s+(?<dy>[0-9]{4}))?"
      "|(?<mm>" + en_month + ")\\.?\\s+(?<md>[0-9]{1,2})(?:st|nd|rd|th)?(?:,?\\s+(?<my>[0-9]{4}))?"
      "|(?<hd>[0-9]{1,2})\\s+[בל]?(?<hm>" + he_month + ")(?:\\s+(?<hy>[0-9]{4}))?"
      "|(?<rel>today|tomorrow|היום|מחר)"
      ")(?:\\s*,?\\s*(?:at\\s+|בשעה\\s+|ב-?)?" + time("t") + ")?"
      "|(?:at\\s+|בשעה\\s+)?" + time("s") +
      ")(?![\\w/])",
      base::re::IGNORECASE);
  const Calendar calendar = Calendar::current();
  const double now = base::clock().time();
  const DateComponents today = calendar.components(now);
  for (const auto& m : dates.find_all(text)) {
    int year = today.year, month = today.month, day = today.day;
    auto full_year = [&](std::string_view group) {
      if (!m.matched(group)) return today.year;
      const int y = number(m, group);
      return y < 100 ? 2000 + y : y;
    };
    std::optional<std::pair<int, int>> clock = time_of(m, "t");
    if (m.matched("iy")) {
      year = number(m, "iy"), month = number(m, "im"), day = number(m, "id");
    } else if (m.matched("nd")) {
      day = number(m, "nd"), month = number(m, "nm"), year = full_year("ny");
      if (region() == "US") std::swap(day, month);
    } else if (m.matched("pd")) {
      day = number(m, "pd"), month = number(m, "pm"), year = full_year("py");
    } else if (m.matched("dd")) {
      day = number(m, "dd"), month = month_number(m.group("dm")), year = full_year("dy");
    } else if (m.matched("mm")) {
      day = number(m, "md"), month = month_number(m.group("mm")), year = full_year("my");
    } else if (m.matched("hd")) {
      day = number(m, "hd"), month = month_number(m.group("hm")), year = full_year("hy");
    } else if (m.matched("rel")) {
      const std::string word = base::text::lower(m.group("rel"));
      if (word == "tomorrow" || word == "מחר") {
        const DateComponents next = calendar.components(calendar.adding_days(now, 1));
        year = next.year, month = next.month, day = next.day;
      }
    } else {
      clock = time_of(m, "s");
      if (!clock) continue;
    }
    const auto [hour, minute] = clock.value_or(std::pair{12, 0});
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59) continue;
    const std::optional<double> when = calendar.date(year, month, day, hour, minute);
    if (!when) continue;
    auto date = result(CheckingType::date, range_of(text, m.start(), m.end()));
    date.date = *when;
    found.push_back(date);
  }
}

}  // namespace

DataDetector::DataDetector(std::vector<CheckingType> types) : types_(std::move(types)) {}

std::vector<TextCheckingResult> DataDetector::matches(const std::string& text) const {
  std::vector<TextCheckingResult> found;
  auto wanted = [&](CheckingType type) {
    return std::find(types_.begin(), types_.end(), type) != types_.end();
  };
  if (wanted(CheckingType::phone_number)) add_phones(text, found);
  if (wanted(CheckingType::link)) add_links(text, found);
  if (wanted(CheckingType::address)) add_addresses(text, found);
  if (wanted(CheckingType::date)) add_dates(text, found);
  // One result for each stretch of text: the earliest, then the longest, then by type.
  std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
    if (a.range.location != b.range.location) return a.range.location < b.range.location;
    return a.range.length > b.range.length;
  });
  std::vector<TextCheckingResult> kept;
  for (auto& result : found)
    if (kept.empty() || result.range.location >= kept.back().range.end())
      kept.push_back(std::move(result));
  return kept;
}

std::optional<TextCheckingResult> DataDetector::first_match(const std::string& text) const {
  auto all = matches(text);
  if (all.empty()) return std::nullopt;
  return all.front();
}

}  // namespace platform
