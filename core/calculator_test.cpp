#include "core/calculator.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/clock.h"
#include "base/files.h"
#include "core/date_phrases.h"
#include "core/rates.h"
#include "testing/fixtures/temp_home.h"
#include "testing/hostile_text.h"

namespace core {
namespace {

// Friday 23 October 2026, noon UTC.
constexpr double FRIDAY_NOON = 1'792'756'800.0;

struct CalculationCase {
  const char* name;
  const char* text;
  const char* answer;  // "" for no answer
  std::size_t start = 0;
};

void PrintTo(const CalculationCase& c, std::ostream* os) { *os << c.text; }

// Rates a fresh cache file holds: a dollar buys 3.725 shekels, 0.92 euros, 0.79 pounds and
// 151.5 yen. The service is never reached (nothing listens on port 9).
class Calculate : public ::testing::TestWithParam<CalculationCase> {
 protected:
  void SetUp() override {
    clock_ = std::make_shared<base::TestClock>(FRIDAY_NOON);
    base::set_clock(clock_);
    base::files::write_atomic(
        base::files::expand(RATES_PATH),
        R"({"at": 1792756000, "rates": {"USD": 1, "ILS": 3.725, "EUR": 0.92, "GBP": 0.79, "JPY": 151.5}})");
    set_exchange_rates(std::make_shared<ExchangeRates>("http://127.0.0.1:9", 0.5, [](auto) {
      ADD_FAILURE() << "fresh rates started a refresh";
    }));
  }
  void TearDown() override {
    set_exchange_rates(nullptr);
    base::set_clock(nullptr);
  }

  testing::TempHome home_;
  std::shared_ptr<base::TestClock> clock_;
};

TEST_P(Calculate, AnswersOrNot) {
  const CalculationCase& c = GetParam();
  std::optional<CalcAnswer> got = calculate(c.text);
  if (std::string(c.answer).empty()) {
    EXPECT_EQ(got, std::nullopt) << got->text;
  } else {
    ASSERT_NE(got, std::nullopt);
    EXPECT_EQ(got->text, c.answer);
    EXPECT_EQ(got->start, c.start);
  }
}

// Lines of about 100 KB made to take quadratic time; each is answered or not without throwing
// (the benchmark shows the time).
TEST(CalculateHostile, LongLinesAreReadWithoutThrowing) {
  for (const auto& [name, line] : ::testing::hostile_calculator_lines()) {
    EXPECT_NO_THROW(calculate(line)) << name;
  }
  EXPECT_EQ(calculate(std::string(100'000, 'x') + " 1+1=")->text, "2");
}

const CalculationCase CASES[] = {
    // The question itself
    {"TwoPlusTwo", "2+2=", "4"},
    {"LoneNumber", "5=", ""},
    {"DoubleEquals", "2+2==", ""},
    {"TooShort", "2=", ""},
    {"LastLineOnly", "first 1+1\n3*3=", "9", 10},
    {"SumAfterWords", "Total: 1,234+1=", "1,235", 7},
    {"ItemsBeforeTheSum", "a, b, 7+5=", "12", 6},
    {"CommaNotThousandsSeparatesItems", "1,5+1=", "6", 2},
    // Precedence, powers and signs
    {"Precedence", "2+3*4=", "14"},
    {"Parentheses", "(2+3)*4=", "20"},
    {"UnicodeOperators", "120×1.17=", "140.4"},
    {"Divide", "10÷4=", "2.5"},
    {"PowerBeforeMultiply", "2*3^2=", "18"},
    {"PowerRightToLeft", "2^3^2=", "512"},
    {"PowerBeforeUnaryMinus", "-2^2=", "-4"},
    {"StarStarIsPower", "2**10+1=", "1025"},
    {"NegativeExponent", "1*2^-3=", "0.125"},
    {"PowerOfTen", "2^10=", "1024"},
    {"WholeExponentWithZerosAfterThePoint", "2^11.0=", "2048"},
    {"ExponentWithManyZerosAfterThePoint", "2^1.0000000000000000000=", "2"},
    {"FractionalExponent", "2^0.5=", ""},
    {"ExponentPast100", "2^101=", ""},
    {"PowerTooLargeToShow", "2^100=", ""},
    {"FloorDivisionIsNoOperator", "7//2=", ""},
    {"NumbersSideBySide", "2 3+1=", ""},
    {"NumberBeforeParenthesis", "2(3)+1=", ""},
    {"EmptyParentheses", "()+1=", ""},
    {"UnclosedParenthesis", "(1+2=", ""},
    {"PointNumbers", ".5+5.=", "5.5"},
    // Percentages
    {"PercentOfTheLeftOperand", "200+15%=", "230"},
    {"PercentOff", "200-10%=", "180"},
    {"PercentWithThousands", "1,200 + 15%=", "1,380"},
    {"PercentTimes", "200×15%=", "30"},
    {"PercentNotWholeOperand", "200+15%*2=", "200.3"},
    {"PercentFirst", "50%+1=", "1.5"},
    {"TypicalSum", "12.5*4+7%=", "53.5"},
    {"PercentBeforeNumber", "7%3=", ""},
    // Division by zero, huge, tiny and rounding
    {"DivisionByZero", "1/0=", ""},
    {"ZeroByZero", "0/0=", ""},
    {"InfinityIsNoAnswer", "0^-1+1=", ""},
    {"ThirdsInDecimal", "1/3=", "0.333333"},
    {"HalfUpWhenShown", "2/3=", "0.666667"},
    {"NegativeHalfAwayFromZero", "-0.0000005*1=", "-0.000001"},
    {"DecimalNotBinary", "1.0000005*1=", "1.000001"},
    {"TwentyEightDigits", "1/3*3=", "1"},
    {"HalfEvenWhileComputing", "1234567890123456789012.0000005*1=", "1234567890123456789012"},
    {"HalfEvenKeepsOddUp", "1234567890123456789012.0000015*1=", "1234567890123456789012.000002"},
    {"LargestShown", "2^73=", "9444732965739290427392"},
    {"TooLargeToShow", "2^74=", ""},
    {"TinyIsZero", "1/3000000=", "0"},
    {"NegativeZeroIsZero", "-1/3000000=", "0"},
    {"CommasKept", "1,000,000/3=", "333,333.333333"},
    // Units
    {"MilesToKm", "5 miles in km=", "8.05 km"},
    {"SmallValue", "1 m in km=", "0.001 km"},
    {"HebrewUnitWithPrefix", "5 ק\"מ במטרים=", "5000 מטרים"},
    {"HebrewGershayim", "5 ק״מ במטרים=", "5000 מטרים"},
    {"HebrewGeresh", "3 אינץ׳ לס\"מ=", "7.62 ס\"מ"},
    {"CommasInAmount", "1,000 km in m=", "1,000,000 m"},
    {"CommaNotThousands", "1,5 km in m=", ""},
    {"MassToTwoPlaces", "1 oz in g=", "28.35 g"},
    {"Volume", "1 cup in ml=", "236.59 ml"},
    {"Speed", "100 km/h in mph=", "62.14 mph"},
    {"SpeedBelowOne", "1 mph in m/s=", "0.44704 m/s"},
    {"TimeUnits", "90 min in h=", "1.5 h"},
    {"DecimalData", "1 gb in mb=", "1000 mb"},
    {"UnitsAfterWords", "about 3 ft to cm=", "91.44 cm", 6},
    {"HebrewLayoutTwin", "5 לצ in m=", "5000 m"},
    {"EnglishLayoutTwin", "5 km in nyr=", "5000 מטר"},
    {"ConnectorOnHebrewLayout", "5 km אם m=", "5000 m"},
    {"NoWantedUnit", "5 km=", ""},
    {"TwoKinds", "5 kg in km=", ""},
    {"UnknownUnit", "5 km in parsecs=", ""},
    {"SameUnit", "5 km in kilometers=", ""},
    {"TooManyWords", "5 km in m please=", ""},
    // Temperatures
    {"FahrenheitToCelsius", "100 f to c=", "37.8°C"},
    {"KelvinToCelsius", "283.15 kelvin in c=", "10°C"},
    {"CelsiusToFahrenheit", "0 c in f=", "32°F"},
    {"CelsiusToKelvinWholeAmount", "10 °c in kelvin=", "283.2K"},
    {"FractionalAmountUpToSix", "98.6 f to c=", "37°C"},
    {"BelowZero", "31.1 f to c=", "-0.5°C"},
    // Money
    {"DollarsToShekels", "$30=", "111.75 ₪"},
    {"ShekelsToDollars", "30 ש\"ח=", "$8.05"},
    {"ShekelsWithCommas", "$1000=", "3,725.00 ₪"},
    {"SymbolAfterAmount", "100$ to ₪=", "372.50 ₪"},
    {"SymbolFirst", "pay €50 in $=", "$54.35", 4},
    {"EurosWithCommas", "1,234.5 usd in eur=", "€1,135.74"},
    {"YenToPounds", "1000 yen to £=", "£5.21"},
    {"HebrewPrefixOnSymbol", "5 ליש\"ט ל$=", "$6.33"},
    {"SameCurrency", "100 usd in usd=", ""},
    {"MoneyToLength", "100 usd in km=", ""},
    // Dates (today is Friday 23/10/2026)
    {"NextFridayOnAFriday", "see you next friday=", "Fri 30/10/2026", 8},
    {"LastFridayOnAFriday", "last friday=", "Fri 16/10/2026"},
    {"ThisMonday", "this monday=", "Mon 26/10/2026"},
    {"Tomorrow", "tomorrow=", "Sat 24/10/2026"},
    {"DayAfterTomorrow", "meet day after tomorrow=", "Sun 25/10/2026", 5},
    {"InDays", "in 3 days=", "Mon 26/10/2026"},
    {"WeeksAgo", "2 weeks ago=", "Fri 09/10/2026"},
    {"WeekFromNow", "a week from now=", "Fri 30/10/2026"},
    {"TodayPlus", "today+3=", "Mon 26/10/2026"},
    {"TodayMinusSpaced", "today - 23=", "Wed 30/09/2026"},
    {"HebrewNextWeekday", "שישי הבא=", "יום שישי 30/10/2026"},
    {"HebrewDayWord", "ביום יום שני=", "יום שני 26/10/2026", 5},
    {"HebrewLastWeekday", "שבת שעבר=", "יום שבת 17/10/2026"},
    {"HebrewDaysAgo", "לפני 3 ימים=", "יום שלישי 20/10/2026"},
    {"HebrewInAMonth", "בעוד חודש=", "יום שני 23/11/2026"},
    {"HebrewDayAfterTomorrow", "מחרתיים=", "יום ראשון 25/10/2026"},
    {"NoWeekday", "next week=", ""},
};

std::string calculation_name(const ::testing::TestParamInfo<CalculationCase>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Table, Calculate, ::testing::ValuesIn(CASES), calculation_name);

TEST(Arithmetic, NestsAsDeepAsTheLanguagesParserAndNeverCrashes) {
  auto nested = [](std::size_t depth) {
    return std::string(depth, '(') + "1+1" + std::string(depth, ')') + "=";
  };
  EXPECT_EQ(calculate(nested(150)), (CalcAnswer{"2", 0}));
  EXPECT_EQ(calculate(nested(250)), std::nullopt);
  EXPECT_EQ(calculate(nested(100'000)), std::nullopt);
  EXPECT_EQ(calculate(std::string(100'000, '-') + "1+1="), std::nullopt);
}

TEST(ParseDate, MonthsKeepTheDayCutToTheMonthsEnd) {
  using namespace std::chrono;
  const Date jan31 = 2027y / January / 31d;
  EXPECT_EQ(parse_date("in a month", jan31), 2027y / February / 28d);
  EXPECT_EQ(parse_date("in a month", 2028y / January / 31d), 2028y / February / 29d);
  EXPECT_EQ(parse_date("in 1 year", 2028y / February / 29d), 2029y / February / 28d);
  EXPECT_EQ(parse_date("3 months ago", 2027y / May / 31d), 2027y / February / 28d);
  EXPECT_EQ(parse_date("In  2   Weeks", jan31), 2027y / February / 14d);
  EXPECT_EQ(parse_date("in 2 fortnights", jan31), std::nullopt);
  EXPECT_EQ(parse_date("in 99999999999999999999 days", jan31), std::nullopt);
  EXPECT_EQ(parse_date("10000 years ago", jan31), std::nullopt);
}

class DateSnippets : public ::testing::Test {
 protected:
  void SetUp() override { base::set_clock(std::make_shared<base::TestClock>(FRIDAY_NOON)); }
  void TearDown() override { base::set_clock(nullptr); }
};

TEST_F(DateSnippets, AreComputedWhenAsked) {
  const std::string time = base::format_local(FRIDAY_NOON, "%H:%M");
  const std::map<std::string, std::string> expected{{";today", "23/10/2026"},
                                                    {";tomorrow", "24/10/2026"},
                                                    {";tmrw", "24/10/2026"},
                                                    {";yesterday", "22/10/2026"},
                                                    {";now", time}};
  EXPECT_EQ(date_snippets(), expected);
}

}  // namespace
}  // namespace core
