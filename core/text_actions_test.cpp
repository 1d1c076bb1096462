#include "core/text_actions.h"

#include <gtest/gtest.h>

namespace core::detail {
namespace {

struct TextActionCase {
  const char* name;
  std::string (*change)(std::string_view);
  const char* text;
  const char* expected;
};

class TextActionTest : public testing::TestWithParam<TextActionCase> {};

TEST_P(TextActionTest, Changes) { EXPECT_EQ(GetParam().change(GetParam().text), GetParam().expected); }

const TextActionCase kTextActionCases[] = {
    {"CapitalizeSentences", _capitalize, "hello. world? (yes) ok", "Hello. World? (Yes) ok"},
    {"CapitalizeKeepsDigitFirst", _capitalize, "3 apples", "3 apples"},
    {"CapitalizeKeepsNamesAndLines", _capitalize, "  i met NASA.\n  \"then\" we left!", "  I met NASA.\n  \"Then\" we left!"},
    {"CapitalizeAfterClosingQuote", _capitalize, "he said \"stop.\" then ran", "He said \"stop.\" Then ran"},
    {"CapitalizeHebrewHasNoCase", _capitalize, "שלום. world", "שלום. World"},
    {"TitleCase", _title_case, "HELLO wORLD", "Hello World"},
    {"TitleCaseApostrophe", _title_case, "o'neil and 2nd", "O'neil And 2nd"},
    {"JoinLinesWithHyphenatedWord", _join_lines,
     "This is a para-\ngraph broken  \nat every line.\r\n\r\nSecond one\n\there.\n",
     "This is a paragraph broken at every line.\n\nSecond one here."},
    {"JoinLinesHebrew", _join_lines, "שורה\nשנייה", "שורה שנייה"},
    {"Trim", _trim, "  a   b \n\t c\t\td  \n", "a b\nc d"},
    {"CleanGoogleRedirect", _clean_links,
     "https://www.google.com/url?sa=t&q=https%3A%2F%2Fexample.com%2Fpage%3Futm_source%3Dx%26id%3D3&ved=1",
     "https://example.com/page"},
    {"CleanCountryGoogleRedirect", _clean_links, "https://google.co.il/url?url=https://ex.co.il/a?b=1",
     "https://ex.co.il/a"},
    {"CleanFacebookRedirect", _clean_links,
     "see https://l.facebook.com/l.php?u=https%3A%2F%2Fy.com%2F%3Ffbclid%3D1&h=AT0 now", "see https://y.com/ now"},
    {"CleanInstagramRedirect", _clean_links, "https://l.instagram.com/?u=x", "https://l.instagram.com/"},
    {"CleanKeepsFragment", _clean_links, "https://x.com/a?utm=1#section", "https://x.com/a#section"},
    {"CleanOtherHostNotFollowed", _clean_links, "https://evil.com/url?q=https://x.com", "https://evil.com/url"},
    {"CleanRedirectToNonWebDropsQuery", _clean_links, "https://www.google.com/url?q=ftp://x", "https://www.google.com/url"},
    {"CleanLeavesTextAndPlainLinks", _clean_links, "קישור: https://x.com/path, שם", "קישור: https://x.com/path, שם"},
    {"FormatJsonLiteral", _format_json, "{ ok: false, 'a': 'b', }", "{\n  \"ok\": false,\n  \"a\": \"b\"\n}"},
    {"FormatJsonQuotesInsideSingleQuotes", _format_json, R"j({'say': 'he said "hi" and it\'s'})j",
     "{\n  \"say\": \"he said \\\"hi\\\" and it's\"\n}"},
    {"FormatJsonKeepsHebrew", _format_json, R"j({"שם":"דני","n":[1,2.5]})j",
     "{\n  \"שם\": \"דני\",\n  \"n\": [\n    1,\n    2.5\n  ]\n}"},
};

INSTANTIATE_TEST_SUITE_P(Cases, TextActionTest, testing::ValuesIn(kTextActionCases),
                         [](const testing::TestParamInfo<TextActionCase>& info) { return info.param.name; });

TEST(TextActionsTest, LabelsInWindowOrder) {
  std::vector<std::string> labels;
  for (const auto& action : TEXT_ACTIONS) labels.push_back(action.label);
  EXPECT_EQ(labels, (std::vector<std::string>{"UPPERCASE", "lowercase", "Capitalize", "Title Case",
                                              "Remove Line Breaks", "Trim Spaces", "Clean Link", "Format JSON"}));
}

TEST(TextActionsTest, FormatJsonOnProseIsNotApplicable) {
  EXPECT_THROW(_format_json("just some words"), std::invalid_argument);
  EXPECT_THROW(_format_json("{ broken: }"), std::invalid_argument);
}

TEST(TextActionsTest, ActionAppliesOnlyWhenItChangesTheText) {
  const TextAction& upper = TEXT_ACTIONS[0];
  const TextAction& json = TEXT_ACTIONS[7];
  EXPECT_EQ(apply_text_action(upper, "ALREADY CAPS"), std::nullopt);
  EXPECT_EQ(apply_text_action(upper, "straße"), "STRASSE");  // full case mapping
  EXPECT_EQ(apply_text_action(TEXT_ACTIONS[1], "ÉCOLE"), "école");
  EXPECT_EQ(apply_text_action(upper, "שלום"), std::nullopt);
  EXPECT_EQ(apply_text_action(json, "no json here"), std::nullopt);
  EXPECT_EQ(apply_text_action(json, "{\n  \"a\": 1\n}"), std::nullopt);
  EXPECT_EQ(apply_text_action(json, "{\"a\":1}"), "{\n  \"a\": 1\n}");
  EXPECT_EQ(apply_text_action(TEXT_ACTIONS[6], "no links"), std::nullopt);
}

}  // namespace
}  // namespace core::detail
