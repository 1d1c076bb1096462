#include "vimbry/tool_text.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "vimbry/state.h"

namespace vimbry {
namespace {

TEST(ToolText, TypedRecoversTheUsersOwnWords) {
  struct {
    const char* message;
    const char* words;
  } cases[] = {
      {"Context here\nMy message: hi\n\n(Now: Monday, answer in English)", "hi"},
      {"just words\n\n(Now: Monday)", "just words"},
      {"My message: first\nMy message: second\n\n(Now: x)", "second"},
      {"no markers at all", "no markers at all"},
      {"My message: a (Now: not after an empty line)", "a (Now: not after an empty line)"},
      {"My message: ", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(typed(c.message), c.words) << c.message;
}

TEST(ToolText, HebrewIsAnyCharacterOfTheScript) {
  EXPECT_FALSE(hebrew("Meeting at noon"));
  EXPECT_TRUE(hebrew("Meeting at noon ש"));
  EXPECT_TRUE(hebrew("\u05B0"));  // a point, not a letter, is of the script too
  EXPECT_FALSE(hebrew(""));
}

TEST(ToolText, SayPicksByTheMessagesLanguage) {
  inHebrew = false;
  EXPECT_EQ(say("Done", "בוצע"), "Done");
  inHebrew = true;
  EXPECT_EQ(say("Done", "בוצע"), "בוצע");
  inHebrew = false;
}

TEST(ToolText, JsonAcceptsOnlyObjectsAndArrays) {
  EXPECT_TRUE(json(R"({"a":1})"));
  EXPECT_TRUE(json("[1,2]"));
  for (const char* bytes : {"\"text\"", "12", "true", "null", "{bad", "", "{\"a\":\"\xff\"}"}) {
    EXPECT_FALSE(json(bytes)) << bytes;
  }
}

TEST(ToolText, TextIsTheKeysValueOnlyWhenText) {
  auto object = *json(R"({"name":"Dana","age":3,"none":null})");
  EXPECT_EQ(text(object, "name"), "Dana");
  EXPECT_EQ(text(object, "age"), "");
  EXPECT_EQ(text(object, "none"), "");
  EXPECT_EQ(text(object, "missing"), "");
  EXPECT_EQ(text(*json("[\"x\"]"), "name"), "");
}

TEST(ToolText, ToldTurnsAFailureIntoText) {
  EXPECT_EQ(told([] { return std::string("3 events"); }), "3 events");
  EXPECT_EQ(told([]() -> std::string { throw std::runtime_error("HTTP 404"); }), "Failed: HTTP 404");
}

}  // namespace
}  // namespace vimbry
