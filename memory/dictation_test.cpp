#include "memory/dictation.h"

#include <gtest/gtest.h>

#include "core/rewrite_prompts.h"
#include "core/settings.h"

namespace memory::dictation {
namespace {

struct CommandCase {
  const char* said;
  const char* typed;
  int count;
  const char* last;
};

TEST(VoiceCommands, SpokenCommandsBecomeWhatTheyStandFor) {
  const CommandCase cases[] = {
      {"hi, new line, how are you", "hi\nHow are you", 1, "new line"},
      {"the comma stays and so does a new line here", "the comma stays and so does a new line here", 0, ""},
      {"first sentence. second part delete that more", "first sentence. More", 1, "delete that"},
      {"no sentence end here delete that", "", 1, "delete that"},
      {"one line delete that again", "Again", 1, "delete that"},
      {"HELLO NEW LINE THERE", "HELLO\nTHERE", 1, "NEW LINE"},
      {"newline is one word", "newline is one word", 0, ""},
      {"is it question mark yes exclamation point", "is it? Yes!", 2, "exclamation point"},
      {"dear Dana comma thanks colon all good new paragraph bye",
       "dear Dana, thanks: all good\n\nBye", 3, "new paragraph"},
      {"שלום פסיק מה שלומך סימן שאלה", "שלום, מה שלומך?", 2, "סימן שאלה"},
      // The recogniser's commas before a command go, and so does a spoken one right before it.
      {"wait comma. new line, go", "wait\nGo", 2, "new line"},
      {"line two new line. new line, three", "line two\n\nThree", 2, "new line"},
      {"a question mark at the end question mark", "a question mark at the end?", 1, "question mark"},
  };
  for (const auto& c : cases) {
    const Commanded done = voice_commands(c.said);
    EXPECT_EQ(done.text, c.typed) << c.said;
    EXPECT_EQ(done.count, c.count) << c.said;
    EXPECT_EQ(done.last, c.last) << c.said;
  }
}

TEST(VoiceCommands, ThePatternTriesTheLongestWordsFirstAsWholeWords) {
  const std::string& pattern = detail::_VOICE();
  EXPECT_TRUE(pattern.starts_with("(?<!\\w)(exclamation")) << pattern;
  EXPECT_TRUE(pattern.ends_with("|colon|פסיק)(?!\\w)")) << pattern;
  EXPECT_LT(pattern.find("point"), pattern.find("mark"));
  EXPECT_LT(pattern.find("paragraph"), pattern.find("line"));
}

struct PickCase {
  const char* line;
  std::optional<std::string> lang;
  const char* text;
};

TEST(PickDictation, TheLikelierLanguageOnceTheLineAllowsAChoice) {
  const PickCase cases[] = {
      {R"({"he": ["שלום", 0.4], "en": ["shalom", 0.4]})", "he", "שלום"},
      {R"({"he": ["שלום", 0.3], "en": ["shalom", 0.4]})", "en", "shalom"},
      {R"({"he": ["שלום", 0], "en": ["", 0]})", std::nullopt, ""},
      {R"({"he": ["שלום מה hello", 0], "en": ["shalom ma hello", 0]})", "he", "שלום מה hello"},
      {R"({"he": ["hello מה there", 0], "en": ["hello ma there", 0]})", "en", "hello ma there"},
      {R"({"he": ["hello there", 0], "en": ["Hello there", 0.8]})", "en", "Hello there"},
      {R"({"en": ["Hello", 0.9]})", "en", "Hello"},
      {R"({"he": ["שלום לכם", 0.5], "en": ["", 0.6]})", std::nullopt, ""},
      {R"({})", std::nullopt, ""},
  };
  for (const auto& c : cases) {
    auto [lang, text] = pick_dictation(base::parse_json(c.line));
    EXPECT_EQ(lang, c.lang) << c.line;
    EXPECT_EQ(text, c.text) << c.line;
  }
  EXPECT_THROW(pick_dictation(base::parse_json(R"({"he": "שלום"})")), std::invalid_argument);
  EXPECT_THROW(pick_dictation(base::parse_json("[1, 2]")), std::invalid_argument);
  EXPECT_EQ(hear("not json"), std::nullopt);
  EXPECT_EQ(hear(R"({"en": ["hi", "sure"]})"), std::nullopt);
  EXPECT_EQ(hear(R"({"en": ["hi comma you", 0.9]})")->said.text, "hi, you");
}

// The model's rewrite, by what was dictated, the settings and what the model says.
struct RewriteCase {
  const char* name;
  const char* said;
  bool english;
  std::optional<std::string> reply;  // none: the call fails
  const char* kept;
  std::optional<std::string_view> prompt;  // none: the model is not asked
};

TEST(DictationRewrite, APunctuationIsTakenOnlyWhenItKeepsEveryWord) {
  const RewriteCase cases[] = {
      {"punctuated", "שלום מה שלומך", false, "שלום, מה שלומך?", "שלום, מה שלומך?",
       core::PUNCTUATE_PROMPT},
      {"a word changed", "שלום מה שלומך", false, "שלום, מה שלומכם?", "שלום מה שלומך",
       core::PUNCTUATE_PROMPT},
      {"a word dropped", "שלום מה שלומך", false, "שלום, מה?", "שלום מה שלומך", core::PUNCTUATE_PROMPT},
      {"a line break added", "שלום מה שלומך", false, "שלום,\nמה שלומך?", "שלום מה שלומך",
       core::PUNCTUATE_PROMPT},
      {"already punctuated", "שלום, מה שלומך", false, "x", "שלום, מה שלומך", std::nullopt},
      {"no Hebrew", "hello there", false, "Hello there.", "hello there", std::nullopt},
      {"english asked", "שלום, מה שלומך", true, "Hi, how are you?", "Hi, how are you?",
       core::ENGLISH_PROMPT},
      {"english empty", "שלום מה שלומך", true, "", "שלום מה שלומך", core::ENGLISH_PROMPT},
      {"model fails", "שלום מה שלומך", false, std::nullopt, "שלום מה שלומך", core::PUNCTUATE_PROMPT},
  };
  for (const auto& c : cases) {
    std::vector<std::string> prompts;
    auto revise = [&](const std::string& text, const base::Json&, const std::string&,
                      const core::ReviseCall& call) {
      EXPECT_EQ(text, c.said) << c.name;
      prompts.push_back(call.prompt);
      if (!c.reply) throw std::runtime_error("offline");
      return *c.reply;
    };
    const base::Json config = {{"vendor", "anthropic"}, {"url", "http://127.0.0.1:1/"},
                               {"dictate_english", c.english}};
    EXPECT_EQ(dictation_rewrite(c.said, config, "key", revise), c.kept) << c.name;
    EXPECT_EQ(prompts, c.prompt ? std::vector<std::string>{std::string(*c.prompt)}
                                : std::vector<std::string>{})
        << c.name;
    EXPECT_EQ(dictation_rewrite(c.said, config, "", revise), c.said) << c.name << ": no key";
  }
}

}  // namespace
}  // namespace memory::dictation
