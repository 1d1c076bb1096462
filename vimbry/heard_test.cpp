#include "vimbry/heard.h"

#include <gtest/gtest.h>

#include <thread>

namespace vimbry {
namespace {

using platform::speech::TranscriptionRun;

class HeardLines : public ::testing::Test {
 protected:
  Heard::Write collect() {
    return [this](const base::Json& line) { lines.push_back(line); };
  }
  std::vector<base::Json> lines;
};

base::Json pair(const std::string& text, double confidence) {
  return base::Json::array({text, confidence});
}

TEST_F(HeardLines, DictationLineIsSettledTextThenTheGuessForBothLanguages) {
  Heard heard(false, collect());
  heard.add("en", {{"Hello", 0.8}}, true);
  heard.add("en", {{" world", 0.6}}, true);
  heard.add("en", {{" agai", 0.1}}, false);
  heard.add("he", {{"\u200Fשלום ", std::nullopt}}, false);
  heard.add("en", {{"n\n", std::nullopt}}, true);  // the guess goes; no separator is added

  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], (base::Json{{"he", pair("", 0)}, {"en", pair("Hello", 0.8)}}));
  EXPECT_EQ(lines[1]["en"], pair("Hello world", 0.7));
  EXPECT_EQ(lines[2]["en"][0], "Hello world agai");
  EXPECT_NEAR(lines[2]["en"][1].get<double>(), 0.5, 1e-9);
  EXPECT_EQ(lines[3]["he"], pair("שלום", 0));  // marks and white space cleaned away
  EXPECT_EQ(lines[4]["en"], pair("Hello worldn", 0.7));
}

TEST_F(HeardLines, FinalsJoinAsTheyCame) {
  Heard heard(false, collect());
  heard.add("en", {{"Hello", std::nullopt}}, true);
  heard.add("en", {{"world", std::nullopt}}, true);
  EXPECT_EQ(lines.back()["en"][0], "Helloworld");
}

TEST_F(HeardLines, MeetingWritesEachResultButNoEmptyFinal) {
  Heard heard(true, collect());
  heard.add("he", {{" \u200Eשלום", 0.5}, {" עולם\u200F ", 0.7}}, false);
  heard.add("en", {{"  ", 0.2}}, false);
  heard.add("en", {{"\u200E\n", 0.9}}, true);
  heard.add("en", {{"Done.", std::nullopt}}, true);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], (base::Json{{"lang", "he"}, {"text", "שלום עולם"}, {"final", false},
                                  {"confidence", 0.6}}));
  EXPECT_EQ(lines[1]["text"], "");
  EXPECT_EQ(lines[1]["final"], false);
  EXPECT_EQ(lines[2]["text"], "Done.");
  EXPECT_EQ(lines[2]["confidence"], 0);
}

TEST_F(HeardLines, ResultsFromSeveralRecognisersNeverLoseAPiece) {
  Heard heard(false, collect());
  auto speak = [&](const std::string& code) {
    for (int i = 0; i < 200; ++i) heard.add(code, {{"a", 1.0}}, true);
  };
  std::thread he(speak, "he"), en(speak, "en");
  he.join();
  en.join();
  heard.report();
  EXPECT_EQ(lines.size(), 401u);
  EXPECT_EQ(lines.back()["he"][0].get<std::string>().size(), 200u);
  EXPECT_EQ(lines.back()["en"][0].get<std::string>().size(), 200u);
}

}  // namespace
}  // namespace vimbry
