#include "vimbry/translate.h"

#include <gtest/gtest.h>

#include "base/files.h"
#include "vimbry/test_binary.h"
#include "vimbry/test_home.h"

namespace vimbry {
namespace {

class Translate : public TestHome {
 protected:
  void service(const std::string& json) {
    base::files::write_atomic(root / "sim" / "translation.json", json);
  }
  std::vector<base::Json> batchesSent() {
    std::vector<base::Json> batches;
    auto text = base::files::read(root / "sim" / "translation_requests.jsonl").value_or("");
    for (const auto& line : base::text::split(text, "\n")) {
      if (!line.empty()) batches.push_back(base::parse_json(line));
    }
    return batches;
  }
  base::ProcessResult translate(const std::string& language, const std::string& text) {
    return runBinary({.flags = {"--translate", language}, .input = text});
  }
};

constexpr const char* HEBREW_INSTALLED = R"({"installed": [["he", "en"]], "dictionary": {"he>en": {
    "שלום לכולם": "Hello everyone", "מה": "how", "שלומכם": "are you"}}})";

TEST_F(Translate, OnlyLinesWithWordsAreSentAndTheRestStay) {
  service(HEBREW_INSTALLED);
  auto run = translate("en", "שלום לכולם\n\n   \nמה שלומכם");
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out, "Hello everyone\n\n   \nhow are you");  // nothing appended
  ASSERT_EQ(batchesSent().size(), 1u);
  EXPECT_EQ(batchesSent()[0], base::Json::parse(R"([
      {"text": "שלום לכולם", "clientIdentifier": "0"},
      {"text": "מה שלומכם", "clientIdentifier": "3"}])"));
}

TEST_F(Translate, TextInTheTargetLanguageComesBackUnasked) {
  auto run = translate("en", "Already in English.\n");  // no language is installed
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.out, "Already in English.\n");
  EXPECT_TRUE(batchesSent().empty());
}

TEST_F(Translate, LanguagesNotInstalledEndWithStatusFour) {
  auto run = translate("en", "שלום");
  EXPECT_EQ(run.exit_code, 4);
  EXPECT_EQ(run.err, "notInstalled: he -> en\n");
  EXPECT_EQ(run.out, "");
  EXPECT_TRUE(batchesSent().empty());
}

TEST_F(Translate, FailuresEndWithStatusOne) {
  auto empty = translate("he", "");
  EXPECT_EQ(empty.exit_code, 1);
  EXPECT_EQ(empty.err, "unableToIdentifyLanguage\n");
  EXPECT_EQ(translate("he", "123 456").err, "unableToIdentifyLanguage\n");

  service(R"({"installed": [["en", "he"]], "fail": "The translation service stopped"})");
  auto failed = translate("he", "Good morning");
  EXPECT_EQ(failed.exit_code, 1);
  EXPECT_EQ(failed.err, "The translation service stopped\n");
  EXPECT_EQ(failed.out, "");
}

TEST_F(Translate, InvalidBytesAreReplacedNotFatal) {
  service(HEBREW_INSTALLED);
  auto run = translate("en", "מה\xff");
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.out, "מה\uFFFD");
}

TEST_F(Translate, LinesOfSpaceSeparatorsAndTabsStayUnsent) {
  service(HEBREW_INSTALLED);
  EXPECT_EQ(translated("שלום לכולם\n\t\u2003\u00A0\t", "en"), "Hello everyone\n\t\u2003\u00A0\t");
  ASSERT_EQ(batchesSent().size(), 1u);
  EXPECT_EQ(batchesSent()[0].size(), 1u);
  try {
    translated("\t \u2003", "en");
    ADD_FAILURE() << "no language to find";
  } catch (const Untranslated& u) {
    EXPECT_EQ(u.message, "unableToIdentifyLanguage");
    EXPECT_EQ(u.status, 1);
  }
}

}  // namespace
}  // namespace vimbry
