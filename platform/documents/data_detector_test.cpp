#include "platform/documents/data_detector.h"

#include <gtest/gtest.h>

#include "base/files.h"
#include "base/text.h"
#include "platform/stores/calendar.h"
#include "platform/system/test_sim_dir.h"
#include "testing/fixtures/time_zone.h"

namespace platform {
namespace {

class DataDetectorTest : public SimDirTest {
 protected:
  std::optional<TextCheckingResult> first(const std::string& text) {
    return DataDetector({CheckingType::phone_number, CheckingType::link, CheckingType::address,
                         CheckingType::date})
        .first_match(text);
  }
  ::testing::ScopedTimeZone zone{"Asia/Jerusalem"};
};

struct Case {
  std::string text;
  std::optional<CheckingType> type;  // none: nothing found
  std::string value;                 // the phone number or the link, when one is found
};

TEST_F(DataDetectorTest, FindsEachKindAndCoversTheWholeOfATextThatIsOnlyThat) {
  const std::vector<Case> cases{
      {"050-1234567", CheckingType::phone_number, "050-1234567"},
      {"+972 52-123-4567", CheckingType::phone_number, "+972 52-123-4567"},
      {"call 03-6123456 now", CheckingType::phone_number, "03-6123456"},
      {"dana@example.com", CheckingType::link, "mailto:dana@example.com"},
      {"https://example.com/a?b=1", CheckingType::link, "https://example.com/a?b=1"},
      {"www.example.com.", CheckingType::link, "http://www.example.com"},
      {"221 Baker Street, London", CheckingType::address, ""},
      {"1600 Pennsylvania Ave, Washington, DC 20500", CheckingType::address, ""},
      {"Dizengoff 50, Tel Aviv", CheckingType::address, ""},
      {"רחוב הרצל 12, תל אביב", CheckingType::address, ""},
      {"אבן גבירול 30, תל אביב", CheckingType::address, ""},
      {"December 18, 2026 at 14:30", CheckingType::date, ""},
      {"18/12/2026", CheckingType::date, ""},
      {"18 בדצמבר 2026 בשעה 09:15", CheckingType::date, ""},
      {"tomorrow at 5pm", CheckingType::date, ""},
      {"just words here", std::nullopt, ""},
      {"version 3.14", std::nullopt, ""},
      {"chapter 12", std::nullopt, ""},
      // Digits of other scripts are word letters here, not a time or a date.
      {"at ٣:30 pm", std::nullopt, ""},
      {"߉ pm", std::nullopt, ""},
      {"Cal24o\xed 0, AlTvi\x81\xd3\xdf\x89 pm", std::nullopt, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto found = first(c.text);
    if (!c.type) {
      EXPECT_FALSE(found) << int(found->type);
      continue;
    }
    ASSERT_TRUE(found);
    EXPECT_EQ(found->type, *c.type);
    if (*c.type == CheckingType::phone_number) EXPECT_EQ(found->phone_number, c.value);
    if (*c.type == CheckingType::link) EXPECT_EQ(found->url, c.value);
  }
}

TEST_F(DataDetectorTest, RangesCountUtf16UnitsAndDatesAreLocalTimes) {
  auto address = first("רחוב הרצל 12");
  ASSERT_TRUE(address);
  EXPECT_EQ(address->range, (NSRange{0, 12}));

  auto date = first("Meet: 18 December 2026 at 2:30 pm");
  ASSERT_TRUE(date);
  EXPECT_EQ(date->type, CheckingType::date);
  EXPECT_EQ(date->range.location, 6);
  EXPECT_EQ(date->range.end(), long(base::text::u16_length("Meet: 18 December 2026 at 2:30 pm")));
  const DateComponents when = Calendar::current().components(date->date);
  EXPECT_EQ((std::vector<int>{when.year, when.month, when.day, when.hour, when.minute}),
            (std::vector<int>{2026, 12, 18, 14, 30}));
}

TEST_F(DataDetectorTest, ReadsLocalNumbersInTheRegionTheSimulatedMacIsSetTo) {
  EXPECT_TRUE(first("054-7654321"));
  base::files::write_atomic(dir / "locale.json", R"({"region": "US"})");
  EXPECT_FALSE(first("054-7654321"));
  auto us = first("(212) 736-5000");
  ASSERT_TRUE(us);
  EXPECT_EQ(us->type, CheckingType::phone_number);
}

}  // namespace
}  // namespace platform
