#include "core/debug_log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "base/clock.h"
#include "base/files.h"
#include "base/log.h"
#include "core/day_counts.h"
#include "testing/fixtures/temp_home.h"

namespace core {
namespace {

class DebugLogTest : public testing::TempHomeTest {
 protected:
  void SetUp() override {
    clock = std::make_shared<base::TestClock>(1'750'000'000.042, 500.0);
    base::set_clock(clock);
    set_debug(true);
  }
  void TearDown() override {
    base::set_clock(nullptr);
    set_debug(true);
  }
  std::string log_text() { return base::files::read(DEBUG_PATH()).value_or(""); }
  std::string stamp() { return base::format_local(clock->time(), "%m-%d %H:%M:%S") + ".042"; }

  std::shared_ptr<base::TestClock> clock;
};

TEST(DebugSwitch, OnlyZeroTurnsTheDebugLogOff) {
  EXPECT_TRUE(debug_wanted(nullptr));
  EXPECT_TRUE(debug_wanted(""));
  EXPECT_TRUE(debug_wanted("1"));
  EXPECT_TRUE(debug_wanted("00"));
  EXPECT_FALSE(debug_wanted("0"));
}

TEST_F(DebugLogTest, AnEntryHasItsTimeHeadPayloadsAndABlankLine) {
  debug("took the model's reply",
        {base::Json(R"({"name": "getWeather", "arguments": "[1, \"תל אביב\"]"})"),
         base::Json("[not json"), base::Json{{"n", 3}}});
  EXPECT_EQ(log_text(), stamp() +
                            " took the model's reply\n"
                            "{\n  \"name\": \"getWeather\",\n  \"arguments\": [\n    1,\n"
                            "    \"תל אביב\"\n  ]\n}\n"
                            "[not json\n"
                            "{\n  \"n\": 3\n}\n\n");
  struct stat st {};
  ASSERT_EQ(::stat(DEBUG_PATH().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(DebugLogTest, NothingIsWrittenWhileOff) {
  set_debug(false);
  debug("vimbry", {base::Json("hello")});
  EXPECT_FALSE(base::files::exists(DEBUG_PATH()));
}

TEST_F(DebugLogTest, KeysAndTokensNeverReachTheLog) {
  debug("request", {base::Json{{"headers", {{"Authorization", "Bearer abcdefgh12345678"},
                                             {"x-api-key", "sk-ant-api03-aaaaaaaaaaaaaaaaaaaaaa"}}},
                               {"max_tokens", 100},
                               {"note", "my key is sk-proj-bbbbbbbbbbbbbbbbbbbbbbbb"}},
                    base::Json(R"({"access_token": "ya29.secret-token-value"})")});
  std::string text = log_text();
  EXPECT_EQ(text.find("abcdefgh12345678"), std::string::npos) << text;
  EXPECT_EQ(text.find("sk-ant"), std::string::npos) << text;
  EXPECT_EQ(text.find("sk-proj"), std::string::npos) << text;
  EXPECT_EQ(text.find("ya29"), std::string::npos) << text;
  EXPECT_NE(text.find("\"max_tokens\": 100"), std::string::npos) << text;
}

// A key of no known shape, once configured, is hidden wherever a server echoes it; addresses
// lose their passwords and query credentials whatever the key.
TEST_F(DebugLogTest, TheConfiguredKeyAndAddressCredentialsNeverReachTheLog) {
  hide_in_debug_log("Zq81-plainkey-77");
  hide_in_debug_log("short");
  debug("reply", {base::Json{{"error", "invalid key Zq81-plainkey-77 for this project"},
                             {"url", "https://api.example.com/v1?key=AIzaSy-query-secret&alt=json"},
                             {"proxy", "https://bob:hunter2@proxy.example.com/"},
                             {"word", "short"}}});
  std::string text = log_text();
  for (const char* secret : {"Zq81-plainkey-77", "AIzaSy-query-secret", "hunter2"}) {
    EXPECT_EQ(text.find(secret), std::string::npos) << secret << "\n" << text;
  }
  EXPECT_NE(text.find("?key=[hidden]&alt=json"), std::string::npos) << text;
  EXPECT_NE(text.find("https://bob:[hidden]@proxy.example.com/"), std::string::npos) << text;
  EXPECT_NE(text.find("\"word\": \"short\""), std::string::npos) << text;
}

// A payload nested 100,000 deep, built in the program or held as text, is named and not
// walked: no walk of the log may exhaust the stack.
TEST_F(DebugLogTest, APayloadNestedTooDeepIsNamedNotWalked) {
  base::Json deep = base::Json::array();
  for (int i = 0; i < 100'000; ++i) deep = base::Json::array({std::move(deep)});
  const std::string deep_text = std::string(100'000, '[') + std::string(100'000, ']');
  std::vector<base::Json> payloads;
  payloads.push_back(std::move(deep));  // moved: a copy would itself recurse 100,000 deep
  payloads.emplace_back(deep_text);
  debug("event", payloads);
  std::string text = log_text();
  EXPECT_NE(text.find("[a value nested too deep to show]"), std::string::npos);
  EXPECT_NE(text.find(deep_text), std::string::npos);  // text that does not parse stays text
}

TEST_F(DebugLogTest, ChildHelpersWriteToThisLogWhileItIsOn) {
  EXPECT_EQ(vimbry_debug_environment(),
            (std::map<std::string, std::string>{{"KELBRIN_DEBUG", DEBUG_PATH().string()}}));
  set_debug(false);
  EXPECT_EQ(vimbry_debug_environment(),
            (std::map<std::string, std::string>{{"KELBRIN_DEBUG", "0"}}));
}

struct RollCase {
  std::size_t size;
  bool moved;
};

class DebugRollOver : public DebugLogTest, public ::testing::WithParamInterface<RollCase> {};

TEST_P(DebugRollOver, ALogPastItsRoomMovesToDotOneBeforeTheNextEntry) {
  base::files::write_atomic(DEBUG_PATH().string() + ".1", "older");
  {
    base::files::write_atomic(DEBUG_PATH(), "");
    std::filesystem::resize_file(DEBUG_PATH(), GetParam().size);
  }
  debug("next");
  if (GetParam().moved) {
    EXPECT_EQ(base::files::size_or_zero(DEBUG_PATH().string() + ".1"), GetParam().size);
    EXPECT_EQ(log_text(), stamp() + " next\n\n");
  } else {
    EXPECT_EQ(base::files::read(DEBUG_PATH().string() + ".1"), "older");
    EXPECT_EQ(base::files::size_or_zero(DEBUG_PATH()), GetParam().size + stamp().size() + 7);
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, DebugRollOver,
                         ::testing::Values(RollCase{50'000'001, true}, RollCase{50'000'000, false}),
                         [](const auto& info) { return std::to_string(info.param.size); });

TEST_F(DebugLogTest, LoggedBodiesListTheirToolsByName) {
  base::Json body = {
      {"model", "gpt-5-mini"},
      {"tools", base::Json::array({{{"name", "getWeather"}, {"description", "long"}},
                                   {{"type", "function"}, {"function", {{"name", "findPlace"}}}},
                                   {{"type", "web_search"}}})},
      {"response", {{"tools", base::Json::array({{{"name", "readPage"}}})}, {"id", "r1"}}}};
  EXPECT_EQ(_logged(body),
            (base::Json{{"model", "gpt-5-mini"},
                        {"tools", {"getWeather", "findPlace", "web_search"}},
                        {"response", {{"tools", {"readPage"}}, {"id", "r1"}}}}));
}

TEST_F(DebugLogTest, ALapTellsTheTimeSinceThePreviousAndSinceTheStart) {
  std::vector<double> times{clock->monotonic()};
  clock->advance(0.25);
  lap(times, "recall");
  clock->advance(1.0004);
  lap(times, "the reply");
  EXPECT_EQ(times.size(), 3u);
  std::string text = log_text();
  EXPECT_NE(text.find(" took recall\n{\n  \"ms\": 250,\n  \"since start ms\": 250\n}\n\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find(" took the reply\n{\n  \"ms\": 1000,\n  \"since start ms\": 1250\n}\n\n"),
            std::string::npos)
      << text;
}

TEST_F(DebugLogTest, ATraceLineKeepsTheCallersFieldsAndCountsTheStatistic) {
  trace({{"chat", "17"}, {"tool", "getWeather"}, {"arguments", "{\"city\": \"חיפה\"}"},
         {"ms", 812}, {"chars", 40}, {"error", nullptr}});
  trace({{"chat", "17"}, {"model", "claude-opus-5"}, {"ms", 3000}, {"tools", 1}, {"chars", 9},
         {"error", nullptr}});
  EXPECT_EQ(base::files::read(TRACE_PATH()),
            "{\"ts\": 1750000000.042, \"chat\": \"17\", \"tool\": \"getWeather\", \"arguments\": "
            "\"{\\\"city\\\": \\\"חיפה\\\"}\", \"ms\": 812, \"chars\": 40, \"error\": null}\n"
            "{\"ts\": 1750000000.042, \"chat\": \"17\", \"model\": \"claude-opus-5\", \"ms\": 3000, "
            "\"tools\": 1, \"chars\": 9, \"error\": null}\n");
  std::string today = base::local_day_key(clock->time());
  EXPECT_EQ(stats(), (base::Json{{today, {{"tool", 1}, {"chat", 1}}}}));
  EXPECT_NE(log_text().find(" trace\n{\n  \"chat\": \"17\",\n  \"tool\": \"getWeather\""),
            std::string::npos);
}

TEST_F(DebugLogTest, ATraceFilePastItsRoomStartsAfresh) {
  base::files::write_atomic(TRACE_PATH(), "");
  std::filesystem::resize_file(TRACE_PATH(), TRACE_ROOM + 1);
  trace({{"model", "m"}, {"ms", 1}});
  EXPECT_EQ(base::files::read(TRACE_PATH()), "{\"ts\": 1750000000.042, \"model\": \"m\", \"ms\": 1}\n");
}

TEST_F(DebugLogTest, FailuresToWriteAreLoggedAndTheCallerGoesOn) {
  std::vector<std::string> logged;
  base::log::set_sink([&](std::string_view line) { logged.emplace_back(line); });
  std::filesystem::create_directory(DEBUG_PATH());
  std::filesystem::create_directory(TRACE_PATH());
  debug("request");
  trace({{"model", "m"}});
  base::log::set_sink(nullptr);
  ASSERT_EQ(logged.size(), 3u);  // the trace's own debug entry fails too
  EXPECT_EQ(logged[0].rfind("Debug log failed: ", 0), 0u) << logged[0];
  EXPECT_EQ(logged[2].rfind("Tracing failed: ", 0), 0u) << logged[2];
}

}  // namespace
}  // namespace core
