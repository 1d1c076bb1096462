#include "core/calculator.h"

#include <array>
#include <unordered_map>
#include <vector>

#include "base/regex.h"
#include "base/text.h"
#include "core/date_phrases.h"
#include "core/layout.h"
#include "core/rates.h"

namespace core {
namespace {

namespace text = base::text;

// ---- Units

struct UnitRow {
  std::string_view kind;
  std::string_view value;  // in the kind's base unit; for temperatures and money a code
  std::string_view names;  // separated by spaces
};

constexpr std::array<UnitRow, 39> _UNIT_TABLE{{
    {"length", "1", "m meter meters metre metres מטר מטרים"},
    {"length", "1000", "km kilometer kilometers kilometre kilometres ק\"מ קילומטר קילומטרים"},
    {"length", "0.01", "cm centimeter centimeters ס\"מ סנטימטר סנטימטרים"},
    {"length", "0.001", "mm millimeter millimeters מ\"מ מילימטר מילימטרים"},
    {"length", "1609.344", "mi mile miles מייל מיילים"},
    {"length", "0.9144", "yd yard yards יארד"},
    {"length", "0.3048", "ft foot feet רגל רגליים"},
    {"length", "0.0254", "inch inches אינץ' אינצ'ים"},
    {"mass", "1", "kg kilo kilos kilogram kilograms ק\"ג קילו קילוגרם קילוגרמים"},
    {"mass", "0.001", "g gram grams גרם גרמים"},
    {"mass", "0.45359237", "lb lbs pound pounds ליברה ליברות פאונד"},
    {"mass", "0.028349523125", "oz ounce ounces אונקיה אונקיות"},
    {"mass", "1000", "ton tons tonne tonnes טון"},
    {"volume", "1", "l liter liters litre litres ליטר ליטרים"},
    {"volume", "0.001", "ml milliliter milliliters מ\"ל"},
    {"volume", "3.785411784", "gal gallon gallons גלון גלונים"},
    {"volume", "0.2365882365", "cup cups כוס כוסות"},
    {"speed", "1", "km/h kmh kph קמ\"ש"},
    {"speed", "1.609344", "mph"},
    {"speed", "3.6", "m/s"},
    {"speed", "1.852", "knot knots קשר קשרים"},
    {"data", "1", "byte bytes בייט"},
    {"data", "1000", "kb"},
    {"data", "1000000", "mb מגה"},
    {"data", "1000000000", "gb גיגה ג'יגה"},
    {"data", "1000000000000", "tb טרה"},
    {"time", "1", "s sec secs second seconds שנייה שניות"},
    {"time", "60", "min mins minute minutes דקה דקות"},
    {"time", "3600", "h hr hrs hour hours שעה שעות"},
    {"time", "86400", "day days יום ימים"},
    {"time", "604800", "week weeks שבוע שבועות"},
    {"temp", "°C", "c °c celsius צלזיוס"},
    {"temp", "°F", "f °f fahrenheit פרנהייט"},
    {"temp", "K", "kelvin קלווין"},
    {"money", "USD", "$ usd dollar dollars buck bucks דולר דולרים"},
    {"money", "ILS", "₪ ils nis shekel shekels שקל שקלים ש\"ח"},
    {"money", "EUR", "€ eur euro euros יורו"},
    {"money", "GBP", "£ gbp ליש\"ט"},
    {"money", "JPY", "¥ jpy yen ין"},
}};

struct Symbol {
  std::string_view code;
  std::string_view symbol;
};
// Shown before an amount; shekels are shown after it.
constexpr std::array<Symbol, 4> _SYMBOLS{{{"USD", "$"}, {"EUR", "€"}, {"GBP", "£"}, {"JPY", "¥"}}};

constexpr std::array<std::string_view, 9> _CONNECTORS{"to", "in", "into", "as", "->", "→",
                                                      "ל",  "ב",  "בתור"};

// A unit as found: its row and its name as the table spells it.
struct Unit {
  const UnitRow* row;
  std::string_view name;
};

const std::unordered_map<std::string_view, const UnitRow*>& names_to_rows() {
  static const auto table = [] {
    std::unordered_map<std::string_view, const UnitRow*> names;
    for (const UnitRow& row : _UNIT_TABLE) {
      std::string_view rest = row.names;
      while (!rest.empty()) {
        const std::size_t space = rest.find(' ');
        names.emplace(rest.substr(0, space), &row);
        rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
      }
    }
    return names;
  }();
  return table;
}

std::optional<Unit> unit_named(const std::string& name) {
  std::string key = text::lower(name);
  key = text::replace_all(key, "״", "\"");
  key = text::replace_all(key, "׳", "'");
  key = text::strip_chars(key, ".,");
  const auto& names = names_to_rows();
  auto it = names.find(key);
  if (it == names.end()) return std::nullopt;
  return Unit{it->second, it->first};
}

// The unit a word names, or failing that the one its twin on the other keyboard layout names.
std::optional<Unit> _unit(const std::string& word) {
  if (auto unit = unit_named(word)) return unit;
  if (auto unit = unit_named(detail::_translate(word, HE_TO_EN))) return unit;
  return unit_named(detail::_translate(word, EN_TO_HE));
}

bool _connector(const std::string& word) {
  const std::string lowered = text::lower(word);
  const std::string english = detail::_translate(lowered, HE_TO_EN);
  for (std::string_view c : _CONNECTORS) {
    if (c == lowered || c == english) return true;
  }
  return false;
}

const Decimal& decimal_of(std::string_view digits) {
  static const auto values = [] {
    std::unordered_map<std::string_view, Decimal> parsed;
    for (const UnitRow& row : _UNIT_TABLE) {
      if (auto value = Decimal::parse(row.value)) parsed.emplace(row.value, *value);
    }
    return parsed;
  }();
  return values.at(digits);
}

// Zeros at the end of the decimals go, and then a bare decimal point.
std::string trimmed(std::string shown) {
  if (shown.find('.') == std::string::npos) return shown;
  while (shown.back() == '0') shown.pop_back();
  if (shown.back() == '.') shown.pop_back();
  return shown;
}

// ---- Arithmetic

bool in_sum(char32_t c) {
  return (c >= U'0' && c <= U'9') || c == U'.' || c == U',' || c == U'+' || c == U'-' ||
         c == U'*' || c == U'/' || c == U'×' || c == U'÷' || c == U'^' || c == U'(' ||
         c == U')' || c == U'%' || text::is_space(c);
}

bool is_digit(char32_t c) { return c >= U'0' && c <= U'9'; }

struct Value {
  Decimal number;
  bool percent = false;  // "N%": N ÷ 100, taken of the left operand of + and -
};

// Ordinary arithmetic by recursive descent. Power binds tighter than a unary sign on its left
// and groups from the right; a percentage is an operator only right after a number.
class Sum {
 public:
  explicit Sum(std::u32string_view s) : s_(s) {}

  std::optional<Decimal> evaluate() {
    std::optional<Value> value = expression();
    if (!value || peek() != 0) return std::nullopt;
    return value->number;
  }

 private:
  // As deep as the dynamic language's parser nests parentheses.
  static constexpr int MAX_DEPTH = 200;

  void skip() {
    while (pos_ < s_.size() && text::is_space(s_[pos_])) ++pos_;
  }
  char32_t peek() {
    skip();
    return pos_ < s_.size() ? s_[pos_] : 0;
  }
  char32_t after() const { return pos_ + 1 < s_.size() ? s_[pos_ + 1] : 0; }

  std::optional<Value> expression() {
    std::optional<Value> left = term();
    for (char32_t op = peek(); left && (op == U'+' || op == U'-'); op = peek()) {
      ++pos_;
      std::optional<Value> right = term();
      if (!right) return std::nullopt;
      Decimal operand = right->number;
      if (right->percent) {
        std::optional<Decimal> share = multiply(left->number, right->number);
        if (!share) return std::nullopt;
        operand = *share;
      }
      std::optional<Decimal> result =
          op == U'+' ? add(left->number, operand) : subtract(left->number, operand);
      if (!result) return std::nullopt;
      left = Value{*result};
    }
    return left;
  }

  std::optional<Value> term() {
    std::optional<Value> left = unary();
    for (char32_t op = peek(); left; op = peek()) {
      const bool times = op == U'*' || op == U'×';
      const bool by = op == U'/' || op == U'÷';
      if (!times && !by) break;
      if ((op == U'*' && after() == U'*') || (op == U'/' && after() == U'/')) return std::nullopt;
      ++pos_;
      std::optional<Value> right = unary();
      if (!right) return std::nullopt;
      std::optional<Decimal> result =
          times ? multiply(left->number, right->number) : divide(left->number, right->number);
      if (!result) return std::nullopt;
      left = Value{*result};
    }
    return left;
  }

  std::optional<Value> unary() {
    const char32_t sign = peek();
    if (sign != U'+' && sign != U'-') return power_of();
    if (++depth_ > MAX_DEPTH) return std::nullopt;
    ++pos_;
    std::optional<Value> operand = unary();
    --depth_;
    if (!operand) return std::nullopt;
    return Value{sign == U'-' ? operand->number.negated() : operand->number};
  }

  bool power_sign() {
    const char32_t c = peek();
    if (c == U'^') {
      ++pos_;
      return true;
    }
    if (c == U'*' && after() == U'*') {
      pos_ += 2;
      return true;
    }
    return false;
  }

  std::optional<Value> power_of() {
    std::optional<Value> base = atom();
    if (!base || !power_sign()) return base;
    if (++depth_ > MAX_DEPTH) return std::nullopt;
    std::optional<Value> exponent = unary();
    --depth_;
    if (!exponent || !exponent->number.to_integer(100)) return std::nullopt;
    std::optional<Decimal> result = power(base->number, exponent->number);
    if (!result) return std::nullopt;
    return Value{*result};
  }

  std::optional<Value> atom() {
    const char32_t c = peek();
    if (c == U'(') {
      if (++depth_ > MAX_DEPTH) return std::nullopt;
      ++pos_;
      std::optional<Value> inner = expression();
      --depth_;
      if (!inner || peek() != U')') return std::nullopt;
      ++pos_;
      return inner;
    }
    const std::size_t start = pos_;
    while (pos_ < s_.size() && is_digit(s_[pos_])) ++pos_;
    bool digits = pos_ > start;
    if (pos_ < s_.size() && s_[pos_] == U'.') {
      const std::size_t point = ++pos_;
      while (pos_ < s_.size() && is_digit(s_[pos_])) ++pos_;
      digits = digits || pos_ > point;
    }
    if (!digits) return std::nullopt;
    std::string literal;
    for (std::size_t i = start; i < pos_; ++i) literal += static_cast<char>(s_[i]);
    std::optional<Decimal> number = Decimal::parse(literal);
    if (!number) return std::nullopt;
    if (pos_ < s_.size() && s_[pos_] == U'%') {
      ++pos_;
      std::optional<Decimal> share = divide(*number, Decimal(100));
      if (!share) return std::nullopt;
      return Value{*share, true};
    }
    return Value{*number};
  }

  std::u32string_view s_;
  std::size_t pos_ = 0;
  int depth_ = 0;
};

// A comma between a digit and exactly three digits.
bool thousands_comma(std::u32string_view run, std::size_t i) {
  return run[i] == U',' && i > 0 && is_digit(run[i - 1]) && i + 3 < run.size() &&
         is_digit(run[i + 1]) && is_digit(run[i + 2]) && is_digit(run[i + 3]) &&
         (i + 4 >= run.size() || !is_digit(run[i + 4]));
}

// ---- Conversion

std::optional<std::string> money_answer(const Decimal& amount, const UnitRow& given,
                                        const UnitRow& wanted) {
  std::shared_ptr<const RateTable> rates = exchange_rates()->rates();
  if (!rates) return std::nullopt;
  auto from = rates->find(given.value);
  auto to = rates->find(wanted.value);
  if (from == rates->end() || to == rates->end()) return std::nullopt;
  std::optional<Decimal> dollars = divide(amount, from->second);
  std::optional<Decimal> value = dollars ? multiply(*dollars, to->second) : std::nullopt;
  std::optional<std::string> shown = value ? detail::_shown(*value, true, 2) : std::nullopt;
  if (!shown) return std::nullopt;
  for (const Symbol& s : _SYMBOLS) {
    if (s.code == wanted.value) return std::string(s.symbol) + *shown;
  }
  return *shown + " ₪";
}

std::optional<Decimal> to_celsius(const Decimal& v, std::string_view scale) {
  if (scale == "°F") {
    std::optional<Decimal> above = subtract(v, Decimal(32));
    std::optional<Decimal> times = above ? multiply(*above, Decimal(5)) : std::nullopt;
    return times ? divide(*times, Decimal(9)) : std::nullopt;
  }
  if (scale == "K") return subtract(v, *Decimal::parse("273.15"));
  return v;
}

std::optional<Decimal> from_celsius(const Decimal& v, std::string_view scale) {
  if (scale == "°F") {
    std::optional<Decimal> times = multiply(v, Decimal(9));
    std::optional<Decimal> ratio = times ? divide(*times, Decimal(5)) : std::nullopt;
    return ratio ? add(*ratio, Decimal(32)) : std::nullopt;
  }
  if (scale == "K") return add(v, *Decimal::parse("273.15"));
  return v;
}

std::optional<std::string> temperature_answer(const Decimal& amount, const UnitRow& given,
                                              const UnitRow& wanted) {
  std::optional<Decimal> celsius = to_celsius(amount, given.value);
  std::optional<Decimal> value = celsius ? from_celsius(*celsius, wanted.value) : std::nullopt;
  if (!value) return std::nullopt;
  std::optional<std::string> shown = detail::_shown(*value, false, amount.is_integral() ? 1 : 6);
  if (!shown) return std::nullopt;
  return trimmed(*shown) + std::string(wanted.value);
}

std::optional<std::string> measure_answer(const Decimal& amount, bool commas, const UnitRow& given,
                                          const Unit& wanted) {
  std::optional<Decimal> base = multiply(amount, decimal_of(given.value));
  std::optional<Decimal> value = base ? divide(*base, decimal_of(wanted.row->value)) : std::nullopt;
  if (!value) return std::nullopt;
  const int places = value->abs().compare(Decimal(1)) >= 0 ? 2 : 6;
  std::optional<std::string> shown = detail::_shown(*value, commas, places);
  if (!shown) return std::nullopt;
  return trimmed(*shown) + " " + std::string(wanted.name);
}

// The wanted unit: one word left names it, maybe behind a Hebrew "ב" or "ל"; with none left,
// money goes to shekels, or from shekels to dollars.
std::optional<Unit> wanted_unit(const std::vector<std::string>& words, const Unit& given) {
  if (words.size() == 1) {
    if (auto unit = _unit(words[0])) return unit;
    const char32_t first = text::at(words[0], 0);
    if (first == U'ב' || first == U'ל') return _unit(text::slice(words[0], 1));
    return std::nullopt;
  }
  if (!words.empty() || given.row->kind != "money") return std::nullopt;
  const std::string_view code = given.row->value == "ILS" ? "usd" : "ils";
  return unit_named(std::string(code));
}

}  // namespace

namespace detail {

std::optional<std::string> _shown(const Decimal& value, bool commas, std::optional<int> places) {
  if (places) return value.fixed(*places, commas);
  std::optional<std::string> shown = value.fixed(6, commas);
  if (!shown) return std::nullopt;
  return trimmed(std::move(*shown));
}

std::optional<CalcAnswer> _arithmetic(std::string_view line) {
  static const base::Regex has_operator(R"re([\d)%]\s*[-+*/×÷^]\s*[\d(.]|\d%)re");
  const std::u32string chars = text::to_u32(line);
  std::size_t run_start = chars.size();
  while (run_start > 0 && in_sum(chars[run_start - 1])) --run_start;
  const std::u32string_view run = std::u32string_view(chars).substr(run_start);

  bool grouped = false;
  std::size_t sum_from = std::u32string_view::npos;  // just after the last comma that is left
  for (std::size_t i = 0; i < run.size(); ++i) {
    if (run[i] != U',') continue;
    if (thousands_comma(run, i)) {
      grouped = true;
    } else {
      sum_from = i + 1;
    }
  }
  std::size_t start = sum_from == std::u32string_view::npos ? 0 : sum_from;
  while (start < run.size() && text::is_space(run[start])) ++start;
  if (start == run.size()) return std::nullopt;

  std::u32string sum;
  for (std::size_t i = start; i < run.size(); ++i) {
    if (run[i] == U',' && thousands_comma(run, i)) continue;
    sum += run[i];
  }
  if (!has_operator.contains(text::from_u32(sum))) return std::nullopt;
  std::optional<Decimal> value = Sum(sum).evaluate();
  if (!value) return std::nullopt;
  std::optional<std::string> shown = _shown(*value, grouped);
  if (!shown) return std::nullopt;
  return CalcAnswer{std::move(*shown), run_start + start};
}

namespace {

// Where the search for the line's last number may start: the number must hold the line's last
// digit, so only its run of digits, commas and points (with a currency sign and a space before
// it) can match. Searching the whole line would try, and fail, at every earlier digit, and a
// long line of digits would take seconds. nullopt when nothing can match: no digit, an "="
// after the last one, or a run longer than any amount.
std::optional<std::size_t> last_number_window(std::string_view line) {
  constexpr std::size_t LONGEST_AMOUNT = 64;
  const std::size_t last_digit = line.find_last_of("0123456789");
  if (last_digit == std::string_view::npos) return std::nullopt;
  if (line.find('=', last_digit) != std::string_view::npos) return std::nullopt;
  std::size_t start = last_digit;
  while (start > 0 && std::string_view("0123456789,.").find(line[start - 1]) != std::string_view::npos) {
    if (last_digit - --start >= LONGEST_AMOUNT) return std::nullopt;
  }
  // Back over two characters, the sign and the space, never into the middle of one.
  for (int chars = 0; chars < 2 && start > 0; ++chars) {
    do {
      --start;
    } while (start > 0 && (static_cast<unsigned char>(line[start]) & 0xC0) == 0x80);
  }
  return start;
}

}  // namespace

std::optional<CalcAnswer> _convert(std::string_view line) {
  static const base::Regex last_number(R"re(([$₪€£¥])?\s?(\d[\d,]*(?:\.\d+)?)\s*([^\d=]*)$)re");
  static const base::Regex thousands(R"re(\d{1,3}(,\d{3})+(\.\d+)?)re");
  static const base::Regex leading_symbol(R"re(^([$₪€£¥])(.*)$)re", base::re::DOTALL);
  std::optional<std::size_t> from = last_number_window(line);
  if (!from) return std::nullopt;
  std::optional<base::Match> m = last_number.search(line, *from);
  if (!m) return std::nullopt;
  std::string number = m->group(2);
  const bool commas = number.find(',') != std::string::npos;
  if (commas && !thousands.fullmatch(number)) return std::nullopt;
  std::optional<Decimal> amount = Decimal::parse(text::replace_all(number, ",", ""));
  if (!amount) return std::nullopt;

  std::vector<std::string> words;
  std::string rest = m->group(3);
  if (auto symbol = leading_symbol.match(rest)) {
    words.push_back(symbol->group(1));
    rest = symbol->group(2);
  }
  for (std::string& word : text::split_ws(rest)) words.push_back(std::move(word));

  std::optional<Unit> given;
  if (m->matched(1)) {
    given = _unit(m->group(1));
  } else if (!words.empty()) {
    given = _unit(words.front());
    words.erase(words.begin());
  }
  if (!given) return std::nullopt;
  if (!words.empty() && _connector(words.front())) words.erase(words.begin());
  std::optional<Unit> wanted = wanted_unit(words, *given);
  if (!wanted || wanted->row->kind != given->row->kind || wanted->row == given->row) {
    return std::nullopt;
  }

  std::optional<std::string> answer;
  if (given->row->kind == "money") {
    answer = money_answer(*amount, *given->row, *wanted->row);
  } else if (given->row->kind == "temp") {
    answer = temperature_answer(*amount, *given->row, *wanted->row);
  } else {
    answer = measure_answer(*amount, commas, *given->row, *wanted);
  }
  if (!answer) return std::nullopt;
  return CalcAnswer{std::move(*answer), m->matched(1) ? m->start_cp(1) : m->start_cp(2)};
}

}  // namespace detail

std::optional<CalcAnswer> calculate(std::string_view text) {
  if (!text.ends_with("=") || text.ends_with("==") || text::length(text) < 3) return std::nullopt;
  const std::string_view question = text.substr(0, text.size() - 1);
  const std::size_t line_at = question.rfind('\n') == std::string_view::npos ? 0 : question.rfind('\n') + 1;
  const std::string_view line = question.substr(line_at);
  const std::size_t offset = text::length(question.substr(0, line_at));
  try {
    std::optional<CalcAnswer> answer = detail::_arithmetic(line);
    if (!answer) answer = detail::_convert(text::rstrip(line));
    if (!answer) {
      if (auto date = detail::_date_at_end(line)) answer = CalcAnswer{date->first, date->second};
    }
    if (answer) answer->start += offset;
    return answer;
  } catch (const std::exception&) {
    return std::nullopt;  // a runaway pattern on a long line is no question either
  }
}

}  // namespace core
