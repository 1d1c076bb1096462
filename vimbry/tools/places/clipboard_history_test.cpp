#include "vimbry/tools/places/clipboard_history.h"

#include <gtest/gtest.h>

#include "base/json.h"
#include "base/text.h"
#include "vimbry/state.h"
#include "vimbry/test_home.h"

namespace vimbry::places {
namespace {

class Clipboard : public TestHome {
 protected:
  void SetUp() override {
    TestHome::SetUp();
    fetched = false;
    inHebrew = false;
  }
  void copied(const std::string& file) {
    std::filesystem::create_directories(root / ".kelbrin_clipboard");
    base::files::write_atomic(root / ".kelbrin_clipboard" / "history.json", file);
  }
  static std::string history(const std::vector<std::string>& texts) {
    base::Json entries = base::Json::array();
    for (const auto& text : texts) entries.push_back({{"text", text}, {"app", "Safari"}});
    return base::dump(base::Json{{"history", entries}}, {.ensure_ascii = false});
  }
  std::string read(std::optional<std::string> search = std::nullopt) {
    return ClipboardHistory().call({{std::move(search)}});
  }
};

struct FileCase {
  const char* name;
  std::optional<std::string> file;  // none: no file
  std::string english;
  std::string hebrew;
};

class ClipboardFile : public Clipboard, public ::testing::WithParamInterface<FileCase> {};

TEST_P(ClipboardFile, AnswersForWhatTheFileHolds) {
  if (GetParam().file) copied(*GetParam().file);
  EXPECT_EQ(read(), GetParam().english);
  EXPECT_TRUE(fetched);
  inHebrew = true;
  EXPECT_EQ(read(), GetParam().hebrew);
}

constexpr const char* noHistory = "No clipboard history.";
constexpr const char* noHistoryHebrew = "אין היסטוריית העתקות.";
constexpr const char* nothing = "Nothing like that was copied.";
constexpr const char* nothingHebrew = "לא הועתק משהו כזה.";

INSTANTIATE_TEST_SUITE_P(
    Table, ClipboardFile,
    ::testing::Values(FileCase{"Missing", std::nullopt, noHistory, noHistoryHebrew},
                      FileCase{"NotJson", "{\"history\": [", noHistory, noHistoryHebrew},
                      FileCase{"NotAnObject", R"([{"text": "a"}])", noHistory, noHistoryHebrew},
                      FileCase{"NoHistory", R"({"items": []})", noHistory, noHistoryHebrew},
                      FileCase{"HistoryNotAList", R"({"history": {"text": "a"}})", noHistory, noHistoryHebrew},
                      FileCase{"AnEntryNotAnObject", R"({"history": [{"text": "a"}, "b"]})", noHistory, noHistoryHebrew},
                      FileCase{"Empty", R"({"history": []})", nothing, nothingHebrew},
                      FileCase{"NoTexts", R"({"history": [{"image": "a.png"}, {"text": ""}, {"text": 7}]})", nothing, nothingHebrew},
                      FileCase{"SkipsEntriesWithoutText", R"({"history": [{"image": "a.png"}, {"text": "kept"}]})", "- kept", "- kept"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Clipboard, ASearchIgnoresCaseAndKeepsTheFilesOrder) {
  copied(history({"Meeting at Dizengoff", "nothing here", "the MEETING notes", "שלום meeting"}));
  EXPECT_EQ(read("  MEETING\t"), "- Meeting at Dizengoff\n- the MEETING notes\n- שלום meeting");
  EXPECT_EQ(read("absent"), nothing);
}

TEST_F(Clipboard, EachTextIsOneLineOfAtMost200Characters) {
  std::string longText;
  for (int i = 0; i < 120; ++i) longText += "👩‍💻\n";  // one character and a line feed
  copied(history({longText, "first line\nsecond line"}));
  std::vector<std::string> lines = base::text::split(read(), "\n");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(base::text::grapheme_count(lines[0]), 2u + 200u);
  EXPECT_EQ(lines[1], "- first line second line");
}

TEST_F(Clipboard, AtMostTenEntriesNewestFirst) {
  std::vector<std::string> texts;
  for (int i = 1; i <= 12; ++i) texts.push_back("copy " + std::to_string(i));
  copied(history(texts));
  std::vector<std::string> lines = base::text::split(read(), "\n");
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines.front(), "- copy 1");
  EXPECT_EQ(lines.back(), "- copy 10");
}

}  // namespace
}  // namespace vimbry::places
