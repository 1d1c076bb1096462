#include "ui/hebrew.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "base/regex.h"
#include "base/text.h"
#include "build_paths.h"
#include "core/settings.h"
#include "core/text_helpers.h"
#include "testing/fixtures/temp_home.h"
#include "ui/interface_language.h"
#include "ui/interface_texts.h"

namespace ui {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view LRI = "\u2066", PDI = "\u2069";

std::string read_whole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The committed list of every English text the interface shows, in the table's order.
std::vector<std::string> interface_texts() {
  auto list = nlohmann::json::parse(
      read_whole(fs::path(ORVESSA_SOURCE_DIR) / "ui" / "interface_texts.json"));
  return list.get<std::vector<std::string>>();
}

std::size_t count_of(std::string_view text, std::string_view part) {
  std::size_t n = 0;
  for (auto at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The name stands as a word of its own ("Option", not the start of "Optional").
bool holds_name(std::string_view text, std::string_view name) {
  auto letter = [](char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; };
  for (auto at = text.find(name); at != std::string_view::npos; at = text.find(name, at + 1)) {
    const auto end = at + name.size();
    if ((at == 0 || !letter(text[at - 1])) && (end == text.size() || !letter(text[end])))
      return true;
  }
  return false;
}

bool has_hebrew_letter(std::string_view text) {
  for (char32_t c : base::text::to_u32(text))
    if (c >= 0x05D0 && c <= 0x05EA) return true;
  return false;
}

// Keys that are a name or symbols only, whose Hebrew is the same name.
const std::set<std::string_view> NAMES_ONLY{"WhatsApp", "MCP", "MCP\u2026", "AI", "URL"};

// The names that stay in Latin letters, and the key symbols, wherever a key holds them.
constexpr std::string_view KEPT_NAMES[] = {"Orvessa", "macOS",   "Apple Intelligence",
                                           "Chrome",  "VS Code", "WhatsApp",
                                           "Claude",  "OpenAI",  "MCP",
                                           "Shift",   "Control", "Option",
                                           "Command"};
constexpr std::string_view KEY_SYMBOLS[] = {"\u2318", "\u2325", "\u2303", "\u21E7",    "\u21A9",
                                            "\u21E5", "\u232B", "\u21C4", "\U0001F310"};
constexpr std::string_view SNIPPET_TOKENS[] = {"{date}",      "{time}",   "{day}",
                                               "{clipboard}", "{cursor}", "{field:Name}"};

class HebrewTable : public ::testing::TempHomeTest {};

TEST_F(HebrewTable, HoldsExactlyTheInterfaceTextsInTheirOrder) {
  const auto expected = interface_texts();
  std::vector<std::string> keys;
  for (const auto& [english, hebrew] : hebrew_entries()) keys.emplace_back(english);
  EXPECT_EQ(keys, expected);
  const std::set<std::string> listed(expected.begin(), expected.end());
  for (const auto& key : keys) EXPECT_TRUE(listed.contains(key)) << "not listed: " << key;
  for (const auto& text : expected) EXPECT_TRUE(hebrew_text(text)) << "no Hebrew: " << text;
  EXPECT_EQ(std::count(expected.begin(), expected.end(), std::string(TYPED_OFF)), 1);
  EXPECT_EQ(std::count(expected.begin(), expected.end(), std::string(SNIPPET_HELP)), 1);
}

TEST_F(HebrewTable, GivenRowsAndTheRuleMadeLabelsAreExact) {
  const std::pair<std::string_view, std::string_view> rows[] = {
      {"Version {}", "גרסה {}"},
      {"Every {} at {}", "כל {} ב-{}"},
      {"Used {}", "נעזר ב: {}"},
      {"{} messages", "{} הודעות"},
      {"About Orvessa", "אודות Orvessa"},
      {"Quit Orvessa", "צא מ-Orvessa"},
      {"Message Orva…", "הודעה לאורבה…"},
      {"Move windows with ⌃← ⌃→, maximize with ⌃ + right ⇧",
       "הזזת חלונות עם \u2066⌃← ⌃→\u2069, הגדלה עם ⌃ + ⇧ ימני"},
      {"Wrong keyboard? Fixed as you type:  akuo nv → שלום מה",
       "מקלדת לא נכונה? מתוקן תוך כדי הקלדה:  akuo nv → שלום מה"},
      // The shortcut list's text replaces the main list's for the key both give.
      {"Revise and complete in place while editing; use left Option twice for text tools",
       "שיפור והשלמה במקום בזמן עריכה; Option שמאלי פעמיים פותח את כלי הטקסט"},
      {"Pause", "השהיה"},
      {"Resume", "חידוש"},
      {"Off", "כבוי"},
      {"Tip", "טיפ"},
      {"Type here…", "הקלידו כאן…"},
      {"Left Shift twice", "Shift שמאלי פעמיים"},
      {"Left Control twice", "Control שמאלי פעמיים"},
      {"Left Option twice", "Option שמאלי פעמיים"},
      {"Left Command twice", "Command שמאלי פעמיים"},
      {"Right Shift twice", "Shift ימני פעמיים"},
      {"Right Control twice", "Control ימני פעמיים"},
      {"Right Option twice", "Option ימני פעמיים"},
      {"Right Command twice", "Command ימני פעמיים"},
  };
  for (const auto& [english, hebrew] : rows) EXPECT_EQ(hebrew_text(english), hebrew) << english;
}

TEST_F(HebrewTable, EveryTextKeepsWhatItsCallerAndReaderRelyOn) {
  for (const auto& [english, hebrew] : hebrew_entries()) {
    SCOPED_TRACE(std::string(english));
    ASSERT_FALSE(hebrew.empty());
    EXPECT_EQ(count_of(hebrew, "{}"), count_of(english, "{}"));
    for (auto token : SNIPPET_TOKENS) EXPECT_EQ(count_of(hebrew, token), count_of(english, token));
    for (auto symbol : KEY_SYMBOLS) EXPECT_EQ(count_of(hebrew, symbol), count_of(english, symbol));
    for (auto name : KEPT_NAMES)
      if (holds_name(english, name)) EXPECT_TRUE(holds_name(hebrew, name)) << name;
    if (NAMES_ONLY.contains(english))
      EXPECT_EQ(hebrew, english);
    else
      EXPECT_TRUE(has_hebrew_letter(hebrew));
    EXPECT_EQ(count_of(hebrew, "..."), 0u);
  }
}

// A run of two or more keys with an arrow among them ("⌃← ⌃→", "← →") turns round inside a
// right-to-left line unless an isolate holds it.
TEST_F(HebrewTable, IsolatesAreBalancedAndHoldEveryArrowRunOfKeys) {
  static const base::Regex arrow_run(R"re([⌘⌥⌃⇧↩⇥⌫←→↑↓](?: ?[⌘⌥⌃⇧↩⇥⌫←→↑↓])+)re");
  static const base::Regex arrow(R"re([←→↑↓])re");
  for (const auto& [english, hebrew] : hebrew_entries()) {
    SCOPED_TRACE(std::string(english));
    int depth = 0;
    std::vector<std::pair<std::size_t, std::size_t>> isolated;
    std::size_t opened = 0;
    for (std::size_t at = 0; at < hebrew.size(); ++at) {
      if (hebrew.substr(at, LRI.size()) == LRI) {
        ASSERT_EQ(depth, 0) << "nested";
        ++depth;
        opened = at;
      } else if (hebrew.substr(at, PDI.size()) == PDI) {
        ASSERT_EQ(depth, 1) << "closed without opening";
        --depth;
        isolated.emplace_back(opened, at);
      }
    }
    EXPECT_EQ(depth, 0);
    for (const auto& run : arrow_run.find_all(hebrew)) {
      if (!arrow.contains(run.group())) continue;
      const bool held = std::any_of(isolated.begin(), isolated.end(), [&](auto span) {
        return span.first < run.start() && run.end() <= span.second;
      });
      EXPECT_TRUE(held) << run.group();
    }
  }
}

TEST_F(HebrewTable, TrLooksUpTheWholeTextOnly) {
  core::save_config({{"language", "he"}});
  TrMisses misses;
  EXPECT_EQ(tr("Version {}"), "גרסה {}");
  const std::string unchanged[] = {
      "Version {} ", "Checking...", "pause", "File", "📌", "⌕", "Hold 🌐 Fn while speaking "};
  for (const auto& text : unchanged) EXPECT_EQ(tr(text), text);
  EXPECT_EQ(misses.texts(), std::vector<std::string>(std::begin(unchanged), std::end(unchanged)));
  core::save_config({{"language", "en"}});
  EXPECT_EQ(tr("Right Command twice"), "Right Command twice");
  EXPECT_EQ(tr("No such text"), "No such text");
  EXPECT_EQ(misses.texts().size(), std::size(unchanged));  // the English interface misses nothing
}

TEST_F(HebrewTable, ReadersByATextsOwnLanguageIgnoreTheInterfaceLanguage) {
  for (const char* language : {"en", "he"}) {
    core::save_config({{"language", language}});
    for (auto placeholder : {"Ask about the selected text…", "Message Orva…",
                             "Ask about this meeting…", "Type here…"}) {
      EXPECT_EQ(text_in(placeholder, true), *hebrew_text(placeholder));
      EXPECT_EQ(text_in(placeholder, false), placeholder);
    }
    const bool hebrew_answer = core::_language("תודה רבה על העזרה") == "Hebrew";
    ASSERT_TRUE(hebrew_answer);
    EXPECT_EQ(text_in("Used {}", hebrew_answer), "נעזר ב: {}");
    EXPECT_EQ(text_in("{} messages", hebrew_answer), "{} הודעות");
    EXPECT_EQ(text_in("1 meeting piece", hebrew_answer), "קטע פגישה אחד");
    EXPECT_EQ(text_in("Used {}", core::_language("Thanks a lot") == "Hebrew"), "Used {}");
  }
}

// C++ escapes in a literal the sources pass to tr, as the compiler reads them.
std::string unescaped(std::string_view literal) {
  std::string out;
  for (std::size_t i = 0; i < literal.size(); ++i) {
    if (literal[i] != '\\') {
      out += literal[i];
      continue;
    }
    const char kind = literal[++i];
    if (kind == 'u' || kind == 'U') {
      const std::size_t digits = kind == 'u' ? 4 : 8;
      const auto code =
          char32_t(std::stoul(std::string(literal.substr(i + 1, digits)), nullptr, 16));
      out += base::text::from_u32(std::u32string(1, code));
      i += digits;
    } else if (kind == 'n') {
      out += '\n';
    } else {
      out += kind;
    }
  }
  return out;
}

TEST_F(HebrewTable, EveryTextTheSourcesPassToTrIsAKey) {
  static const base::Regex call(R"re(\btr\(\s*((?:"(?:[^"\\]|\\.)*"\s*)+)\))re");
  static const base::Regex literal(R"re("((?:[^"\\]|\\.)*)")re");
  const std::set<std::string> without_key{"File", "📌", "⌕"};
  std::size_t seen = 0;
  for (const char* folder : {"core", "agent", "memory", "mac", "ui"}) {
    for (const auto& entry :
         fs::recursive_directory_iterator(fs::path(ORVESSA_SOURCE_DIR) / folder)) {
      const auto name = entry.path().filename().string();
      if (name.ends_with("_test.cpp") || !(name.ends_with(".cpp") || name.ends_with(".h")))
        continue;
      const std::string source = read_whole(entry.path());
      for (const auto& found : call.find_all(source)) {
        std::string text;
        const std::string literals = found.group(1);
        for (const auto& part : literal.find_all(literals)) text += unescaped(part.group(1));
        ++seen;
        if (!without_key.contains(text))
          EXPECT_TRUE(hebrew_text(text)) << entry.path().string() << ": " << text;
      }
    }
  }
  EXPECT_GT(seen, 0u);  // the pattern still finds the calls
}

}  // namespace
}  // namespace ui
