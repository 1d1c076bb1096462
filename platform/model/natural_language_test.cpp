#include "platform/model/natural_language.h"

#include <gtest/gtest.h>

namespace platform::natural_language {
namespace {

struct LanguageCase {
  const char* name;
  const char* text;
  const char* language;  // nullptr: none found
};

class DominantLanguage : public ::testing::TestWithParam<LanguageCase> {};

TEST_P(DominantLanguage, FoundByTheLettersOfTheText) {
  auto found = dominant_language(GetParam().text);
  if (GetParam().language == nullptr) {
    EXPECT_FALSE(found);
  } else {
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, GetParam().language);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, DominantLanguage,
    ::testing::Values(LanguageCase{"Hebrew", "שלום, מה שלומך?", "he"},
                      LanguageCase{"English", "Hello, how are you?", "en"},
                      LanguageCase{"MostlyHebrewWithAName", "פגישה עם John מחר בבוקר", "he"},
                      LanguageCase{"MostlyEnglishWithAWord", "Meeting about the שלום project",
                                   "en"},
                      LanguageCase{"French", "Je ne sais pas si le train est à l'heure", "fr"},
                      LanguageCase{"Russian", "Привет, как дела?", "ru"},
                      LanguageCase{"Japanese", "今日は雨です", "ja"},
                      LanguageCase{"Empty", "", nullptr},
                      LanguageCase{"OnlyDigitsAndMarks", "123 + 4 = ?!", nullptr},
                      LanguageCase{"InvalidBytes", "\xff\xfe", nullptr}),
    [](const ::testing::TestParamInfo<LanguageCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace platform::natural_language
