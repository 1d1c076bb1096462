#include "core/snippet_fields.h"

#include <gtest/gtest.h>

#include <memory>

#include "base/clock.h"

namespace core {

void PrintTo(const FilledSnippet& f, std::ostream* os) {
  *os << '"' << f.text << "\" after " << (f.after_cursor ? std::to_string(*f.after_cursor) : "none");
}

namespace {

constexpr double FILLED_AT = 1'792'756'800.0;  // Friday 23 October 2026, 12:00 UTC

class FillSnippet : public ::testing::Test {
 protected:
  void SetUp() override { base::set_clock(std::make_shared<base::TestClock>(FILLED_AT)); }
  void TearDown() override { base::set_clock(nullptr); }
};

TEST_F(FillSnippet, AsksEachFieldOnceAndCountsWhatFollowsTheCursor) {
  std::vector<std::vector<std::string>> asked;
  auto ask = [&](const std::vector<std::string>& names) {
    asked.push_back(names);
    return std::optional<std::map<std::string, std::string>>{{{"Name", "Dana"}}};
  };
  EXPECT_EQ(fill_snippet("Hi {field:Name}, see {field: Name } {cursor}!", "", ask),
            (FilledSnippet{"Hi Dana, see Dana !", 1}));
  EXPECT_EQ(asked, (std::vector<std::vector<std::string>>{{"Name"}}));

  asked.clear();
  EXPECT_EQ(fill_snippet("{field:To} {field:Subject} {field:To} {field:Other}", "", ask),
            (FilledSnippet{"   ", std::nullopt}));
  EXPECT_EQ(asked, (std::vector<std::vector<std::string>>{{"To", "Subject", "Other"}}));
}

TEST_F(FillSnippet, CancellingTheQuestionCancelsTheSnippet) {
  auto cancel = [](const std::vector<std::string>&) {
    return std::optional<std::map<std::string, std::string>>{};
  };
  EXPECT_EQ(fill_snippet("Dear {field:Name}", "", cancel), std::nullopt);
  // Nothing to ask: the snippet fills without asking.
  EXPECT_EQ(fill_snippet("plain {cursor}", "", cancel), (FilledSnippet{"plain ", 0}));
}

TEST_F(FillSnippet, FillsDateTimeDayAndClipboard) {
  const std::string time = base::format_local(FILLED_AT, "%H:%M");
  EXPECT_EQ(fill_snippet("{date} {time} {day} [{clipboard}] {unknown} {field:}", "copied"),
            (FilledSnippet{"23/10/2026 " + time + " Friday [copied] {unknown} {field:}",
                           std::nullopt}));
  EXPECT_EQ(fill_snippet("{field:Name}!"), (FilledSnippet{"!", std::nullopt}));
}

TEST_F(FillSnippet, OnlyTheFirstCursorCountsAndTheTailIsInCodePoints) {
  EXPECT_EQ(fill_snippet("a{cursor}b{cursor}שלום"), (FilledSnippet{"abשלום", 5}));
  // A clipboard holding placeholder text is pasted as it is.
  EXPECT_EQ(fill_snippet("{cursor}{clipboard}", "{cursor}x"), (FilledSnippet{"{cursor}x", 9}));
}

}  // namespace
}  // namespace core
