#include "core/usage.h"

#include <gtest/gtest.h>

#include <thread>

#include "base/clock.h"
#include "base/files.h"
#include "base/log.h"
#include "core/day_counts.h"
#include "core/settings.h"
#include "testing/fixtures/temp_home.h"
#include "testing/no_free_files.h"

namespace core {
namespace {

class CountsTest : public testing::TempHomeTest {
 protected:
  void SetUp() override {
    clock = std::make_shared<base::TestClock>(1'750'000'000.0);
    base::set_clock(clock);
    today = base::local_day_key(clock->time());
    drop_caches();
    base::log::set_sink([this](std::string_view line) { logged.emplace_back(line); });
  }
  void TearDown() override {
    base::log::set_sink(nullptr);
    base::set_clock(nullptr);
    drop_caches();
  }
  std::string day(int back) { return base::local_day_key(clock->time() - back * 86'400.0); }

  std::shared_ptr<base::TestClock> clock;
  std::string today;
  std::vector<std::string> logged;
};

struct SpentCase {
  const char* name;
  const char* usage;
  const char* recorded;  // today's entry for the model, or "none"
};

class SpentTest : public CountsTest, public ::testing::WithParamInterface<SpentCase> {};

TEST_P(SpentTest, RecordsTheVendorsCountsAsInputAndOutput) {
  spent("gpt-5-mini", base::parse_json(GetParam().usage));
  base::Json u = usage();
  if (std::string(GetParam().recorded) == "none") {
    EXPECT_EQ(u, base::Json::object());
    EXPECT_FALSE(base::files::exists(USAGE_PATH()));
  } else {
    EXPECT_EQ(u[today]["gpt-5-mini"], base::parse_json(GetParam().recorded));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Vendors, SpentTest,
    ::testing::Values(
        SpentCase{"openai", R"({"prompt_tokens": 10, "completion_tokens": 3})", "[10, 3]"},
        SpentCase{"anthropic",
                  R"({"input_tokens": 5, "cache_read_input_tokens": 100,
                      "cache_creation_input_tokens": 7, "output_tokens": 9})",
                  "[112, 9]"},
        SpentCase{"zero_output_falls_to_completion",
                  R"({"input_tokens": 1, "output_tokens": 0, "completion_tokens": 4})", "[1, 4]"},
        SpentCase{"nulls_count_zero", R"({"input_tokens": null, "output_tokens": 2})", "[0, 2]"},
        SpentCase{"only_zeros", R"({"prompt_tokens": 0, "completion_tokens": 0})", "none"},
        SpentCase{"not_an_object", R"([10, 3])", "none"},
        SpentCase{"floats_and_negatives_count_zero",
                  R"({"input_tokens": 2.5, "prompt_tokens": -100, "output_tokens": 3})", "[0, 3]"},
        SpentCase{"past_the_largest_count_saturates",
                  R"({"input_tokens": 99999999999999999999, "prompt_tokens": 9223372036854775807,
                      "output_tokens": 18446744073709551615})",
                  "[9223372036854775807, 9223372036854775807]"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CountsTest, SpentAddsUpAndNamesAnUnnamedModelQuestionMark) {
  spent("claude-opus-5", {{"input_tokens", 10}, {"output_tokens", 1}});
  spent("claude-opus-5", {{"input_tokens", 5}, {"output_tokens", 2}});
  spent("", {{"input_tokens", 1}});
  EXPECT_EQ(base::files::read(USAGE_PATH()),
            "{\"" + today + "\":{\"claude-opus-5\":[15,3],\"?\":[1,0]}}");
}

TEST_F(CountsTest, TheCapHoldsOnlyWhenSetAndReached) {
  std::string other_month = "1999-01-01";
  base::files::write_atomic(USAGE_PATH(),
                            base::Json{{today, {{"a", {600, 300}}, {"b", {50, 50}}}},
                                       {other_month, {{"a", {99999, 0}}}}}
                                .dump());
  EXPECT_EQ(month_tokens(), 1000);
  EXPECT_FALSE(over_cap());
  save_config({{"monthly_token_cap", 1000}});
  EXPECT_TRUE(over_cap());
  save_config({{"monthly_token_cap", 1001}});
  EXPECT_FALSE(over_cap());
}

TEST_F(CountsTest, ABrokenFileReadsEmptyAndIsSetAsideNotOverwritten) {
  for (const auto& path : {USAGE_PATH(), STATS_PATH()}) {
    base::files::write_atomic(path, "{\"2025-01-01\": [broken,}");
  }
  EXPECT_EQ(usage(), base::Json::object());
  EXPECT_EQ(month_tokens(), 0);
  spent("m", {{"input_tokens", 2}});
  tally("spelling");
  EXPECT_EQ(usage(), (base::Json{{today, {{"m", {2, 0}}}}}));
  EXPECT_EQ(stats(), (base::Json{{today, {{"spelling", 1}}}}));
  for (const auto& path : {USAGE_PATH(), STATS_PATH()}) {
    EXPECT_EQ(::testing::set_aside_contents(path),
              std::vector<std::string>{"{\"2025-01-01\": [broken,}"});
  }
}

TEST_F(CountsTest, TallyAndTimeInCountTodayInCompactEscapedJson) {
  tally("spelling");
  tally("spelling", 2);
  time_in("פיירפוקס", 10);
  time_in("Mail", 2.5);
  time_in("Mail", 10);
  EXPECT_EQ(base::files::read(STATS_PATH()), "{\"" + today + "\":{\"spelling\":3}}");
  EXPECT_EQ(base::files::read(TIME_PATH()),
            "{\"" + today + "\":{\"\\u05e4\\u05d9\\u05d9\\u05e8\\u05e4\\u05d5\\u05e7\\u05e1\":10,"
                            "\"Mail\":12.5}}");
}

TEST_F(CountsTest, CountsFromSeveralThreadsAllLand) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([] {
      for (int i = 0; i < 25; ++i) {
        tally("completion");
        time_in("Notes", 10);
        spent("m", {{"input_tokens", 1}, {"output_tokens", 2}});
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(stats()[today]["completion"], 100);
  EXPECT_EQ(_by_day(TIME_PATH())[today]["Notes"], 1000);
  EXPECT_EQ(usage()[today]["m"], base::Json::array({100, 200}));
}

TEST_F(CountsTest, CountsThatCannotBeReadAreNotCountedAfresh) {
  tally("flip");
  spent("m", {{"input_tokens", 1}});
  {
    ::testing::NoFreeFiles none;
    tally("flip");
    spent("m", {{"input_tokens", 1}});
  }
  tally("flip");
  spent("m", {{"input_tokens", 1}});
  EXPECT_EQ(stats()[today]["flip"], 2);
  EXPECT_EQ(usage()[today]["m"], base::Json::array({2, 0}));
  EXPECT_TRUE(::testing::set_aside_contents(STATS_PATH()).empty());
}

TEST_F(CountsTest, AFailedWriteIsLoggedAndTheCallerGoesOn) {
  std::filesystem::create_directory(STATS_PATH());  // nothing can replace a folder by a file
  std::filesystem::create_directory(USAGE_PATH());
  tally("flip");
  spent("m", {{"input_tokens", 1}});
  ASSERT_EQ(logged.size(), 2u);
  EXPECT_EQ(logged[0].rfind("Keeping the stats failed: ", 0), 0u) << logged[0];
  EXPECT_EQ(logged[1].rfind("Keeping the usage failed: ", 0), 0u) << logged[1];
}

}  // namespace
}  // namespace core
