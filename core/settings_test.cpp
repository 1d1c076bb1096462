#include "core/settings.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "base/json.h"
#include "base/log.h"
#include "core/hotkeys.h"
#include "testing/fake_backend.h"
#include "testing/fixtures/temp_home.h"
#include "testing/no_free_files.h"

namespace core {
namespace {

namespace fs = std::filesystem;
using base::Json;

// Lowers the largest file this process may write, so a write fails with EFBIG.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &old_);
    old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit lowered = old_;
    lowered.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &lowered);
  }
  ~FileSizeLimit() { lift(); }
  void lift() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, old_handler_);
  }

 private:
  rlimit old_{};
  void (*old_handler_)(int) = SIG_DFL;
};

// Each test runs in a fresh temporary home, with no settings cached from another test.
class Settings : public ::testing::Test {
 protected:
  void SetUp() override { drop_caches(); }
  void TearDown() override { drop_caches(); }

  fs::path file() const { return home_ / ".kelbrin.json"; }

  void write_file(std::string_view text) const {
    std::ofstream out(file(), std::ios::binary);
    out << text;
  }

  std::string file_text() const {
    std::ifstream in(file(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  Json saved() const { return base::parse_json(file_text()); }

  ::testing::TempHome home_;
};

// What a save with no file and no changes writes: every key's default, in order.
constexpr std::string_view DEFAULT_FILE = R"({
  "auto_convert": true,
  "auto_spell": true,
  "spell_mode": "word",
  "revise_key": "shift_l",
  "english_key": "shift_r",
  "flip_key": "ctrl_l",
  "emoji_key": "cmd_l",
  "read_key": "alt_l",
  "chat_key": "alt_r",
  "clipboard_key": "cmd_r",
  "clipboard_combo": "combo:786432:9:\u2303\u2325V",
  "summarize_key": "off",
  "ask_key": "off",
  "reply_key": "off",
  "speak_key": "off",
  "dictate_key": "fn",
  "dictate_english": false,
  "meeting_lang": "en",
  "meeting_he_warned": false,
  "clipboard_paste": true,
  "clipboard_history": true,
  "copy_codes": true,
  "keep_typing": false,
  "remember_messages": false,
  "watch_screen": false,
  "remember_sources": false,
  "toolbar": "button",
  "autocomplete": false,
  "ai_complete": false,
  "autocomplete_ms": 500,
  "inline_math": true,
  "auto_capitalize": true,
  "commands": [],
  "mcp_ask": false,
  "mcp_allowed": [],
  "ask_every_action": false,
  "invites": {},
  "nudges": true,
  "nudge_kinds": {
    "leave": true,
    "prep": true,
    "record": true,
    "follow_up": true,
    "promises": true,
    "admin": true,
    "dates": true,
    "tips": true
  },
  "control_allowed": [],
  "feed_profiles": {},
  "mcp_servers": [
    {
      "name": "Kiwi.com flights",
      "url": "https://mcp.kiwi.com"
    },
    {
      "name": "trivago hotels",
      "url": "https://mcp.trivago.com/mcp"
    }
  ],
  "mcp_added": [
    "https://mcp.kiwi.com",
    "https://mcp.trivago.com/mcp"
  ],
  "tones_added": [],
  "cheat_sheet": true,
  "grab_key": "combo:1179648:19:\u21e7\u23182",
  "move_windows": true,
  "result_size": null,
  "clipboard_size": 200,
  "vendor": "apple",
  "url": "",
  "model": "",
  "reasoning_effort": "",
  "english_apps": [
    "Terminal",
    "iTerm2"
  ],
  "off_apps": [
    "Windows App",
    "Microsoft Remote Desktop",
    "Parallels Desktop",
    "VMware Fusion",
    "UTM",
    "Screen Sharing",
    "TeamViewer",
    "AnyDesk"
  ],
  "dictionary": [],
  "language": "en",
  "brief_added": false,
  "sidebar_width": null,
  "recap_added": false,
  "monthly_token_cap": 0,
  "emoticons_added": false,
  "welcomed": null,
  "told_icon_hidden": false,
  "login_item": null,
  "declined_version": null,
  "browser_history": "not asked",
  "disk_asked": 0.0
})";

TEST_F(Settings, SavingWithoutAFileWritesEveryDefaultInTableOrder) {
  save_config(Json::object());
  EXPECT_EQ(file_text(), DEFAULT_FILE);
  EXPECT_EQ(fs::status(file()).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_FALSE(fs::exists(home_ / ".kelbrin.json.tmp"));
}

TEST_F(Settings, NonAsciiIsWrittenAsEscapes) {
  save_config(Json{{"dictionary", Json{"שלום", "café", "🌐"}}});
  EXPECT_NE(file_text().find("  \"dictionary\": [\n"
                             "    \"\\u05e9\\u05dc\\u05d5\\u05dd\",\n"
                             "    \"caf\\u00e9\",\n"
                             "    \"\\ud83c\\udf10\"\n"
                             "  ],\n"),
            std::string::npos)
      << file_text();
  EXPECT_EQ(load_config().at("dictionary"), (Json{"שלום", "café", "🌐"}));
}

// An empty file holds nothing to lose: it reads as the defaults and stays.
TEST_F(Settings, AnEmptyFileGivesEveryDefaultAndIsLeftAsItIs) {
  for (const char* text : {"", "   \n"}) {
    write_file(text);
    EXPECT_EQ(base::dump(load_config(), {.indent = 2, .ensure_ascii = true}), DEFAULT_FILE);
    EXPECT_EQ(file_text(), text);
  }
}

// A file that does not read as settings (a hand edit's syntax error, a value nested beyond
// any real setting) gives every default and is set aside, so the next save cannot cost the
// user what it held.
class UnusableFile : public Settings, public ::testing::WithParamInterface<std::string> {};

TEST_P(UnusableFile, GivesEveryDefaultAndIsSetAsideNotOverwritten) {
  const std::string text = GetParam();
  write_file(text);
  std::vector<std::string> logged;
  base::log::set_sink([&](std::string_view line) { logged.emplace_back(line); });
  EXPECT_EQ(base::dump(load_config(), {.indent = 2, .ensure_ascii = true}), DEFAULT_FILE);
  EXPECT_FALSE(is_off_app("Safari"));
  EXPECT_TRUE(is_english_app("Terminal", ""));
  base::log::set_sink({});
  save_config(Json{{"dictionary", Json::array({"Orvessa"})}});

  EXPECT_EQ(::testing::set_aside_contents(file()), std::vector<std::string>{text});
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_NE(logged[0].find(".kelbrin.json.unreadable-"), std::string::npos) << logged[0];
  EXPECT_EQ(saved().at("dictionary"), Json::array({"Orvessa"}));
}

INSTANTIATE_TEST_SUITE_P(
    Settings, UnusableFile,
    ::testing::Values("{\"auto_spell\": false", "{\"auto_spell\": false, \"language\": \"he\",}",
                      "not json", "[{\"auto_spell\": false}]", "\"auto_spell\"", "null", "42",
                      "{\"commands\": " + std::string(100'000, '[') + std::string(100'000, ']') +
                          "}"),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// A file whose bytes cannot be read (here no file descriptor is left) holds the user's settings
// all the same: it is neither set aside nor saved over, and they are there once it reads again.
TEST_F(Settings, AFileThatCannotBeReadIsLeftAndNeverSavedOver) {
  write_file("{\"auto_spell\": false, \"language\": \"he\"}");
  {
    ::testing::NoFreeFiles none;
    EXPECT_EQ(load_config().at("auto_spell"), true);  // the defaults, meanwhile
    EXPECT_THROW(save_config(Json{{"dictionary", Json::array({"Orvessa"})}}), std::system_error);
  }
  EXPECT_TRUE(::testing::set_aside_contents(file()).empty());
  drop_caches();
  save_config(Json{{"dictionary", Json::array({"Orvessa"})}});
  EXPECT_EQ(saved().at("auto_spell"), false);
  EXPECT_EQ(saved().at("language"), "he");
  EXPECT_EQ(saved().at("dictionary"), Json::array({"Orvessa"}));
}

TEST_F(Settings, NoFileGivesEveryDefaultAndCreatesNone) {
  EXPECT_EQ(base::dump(load_config(), {.indent = 2, .ensure_ascii = true}), DEFAULT_FILE);
  EXPECT_EQ(settings()->at("vendor"), "apple");
  EXPECT_FALSE(fs::exists(file()));
}

TEST_F(Settings, AStrayInvalidByteDoesNotCostTheOtherSettings) {
  write_file("{\"auto_spell\": false, \"welcomed\": \"1.\xff\"}");
  Json s = load_config();
  EXPECT_EQ(s.at("auto_spell"), false);
  EXPECT_EQ(s.at("welcomed"), "1.\uFFFD");
}

struct ReadCase {
  std::string name;
  std::string file;      // the settings file's text
  std::string key;
  std::string expected;  // JSON text of the value read
};

class ReadRule : public Settings, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ReadRule, NormalisesTheStoredValue) {
  const ReadCase& c = GetParam();
  write_file(c.file);
  Json read = load_config();
  ASSERT_TRUE(read.contains(c.key));
  // Compared as text, so 0 and 0.0 differ.
  EXPECT_EQ(base::dump(read.at(c.key)), base::dump(base::parse_json(c.expected)));
}

const ReadCase READ_CASES[] = {
    {"on_unless_false_false", R"({"auto_convert": false})", "auto_convert", "false"},
    {"on_unless_false_zero", R"({"auto_convert": 0})", "auto_convert", "true"},
    {"on_unless_false_text", R"({"copy_codes": "no"})", "copy_codes", "true"},
    {"on_unless_false_null", R"({"nudges": null})", "nudges", "true"},
    {"only_true_true", R"({"dictate_english": true})", "dictate_english", "true"},
    {"only_true_one", R"({"keep_typing": 1})", "keep_typing", "false"},
    {"only_true_text", R"({"autocomplete": "true"})", "autocomplete", "false"},
    {"spell_mode_submit", R"({"spell_mode": "submit"})", "spell_mode", R"("submit")"},
    {"spell_mode_other_case", R"({"spell_mode": "Submit"})", "spell_mode", R"("word")"},
    {"spell_mode_number", R"({"spell_mode": 1})", "spell_mode", R"("word")"},
    {"llm_false_turns_revise_off", R"({"llm": false})", "revise_key", R"("off")"},
    {"llm_false_turns_english_off", R"({"llm": false})", "english_key", R"("off")"},
    {"llm_false_keeps_stored_key", R"({"llm": false, "revise_key": "cmd_l"})", "revise_key",
     R"("cmd_l")"},
    {"llm_zero_is_not_false", R"({"llm": 0})", "revise_key", R"("shift_l")"},
    {"shortcut_combo_kept", R"({"chat_key": "combo:1048576:1:\u2318S"})", "chat_key",
     R"("combo:1048576:1:\u2318S")"},
    {"shortcut_fn_kept", R"({"speak_key": "fn"})", "speak_key", R"("fn")"},
    {"shortcut_unknown", R"({"flip_key": "ctrl"})", "flip_key", R"("ctrl_l")"},
    {"shortcut_short_combo", R"({"grab_key": "combo:1:2"})", "grab_key",
     R"("combo:1179648:19:\u21e7\u23182")"},
    {"shortcut_number", R"({"emoji_key": 3})", "emoji_key", R"("cmd_l")"},
    {"meeting_lang_he", R"({"meeting_lang": "he"})", "meeting_lang", R"("he")"},
    {"meeting_lang_other", R"({"meeting_lang": "fr"})", "meeting_lang", R"("en")"},
    {"toolbar_true_is_all", R"({"toolbar": true})", "toolbar", R"("all")"},
    {"toolbar_off_kept", R"({"toolbar": "off"})", "toolbar", R"("off")"},
    {"toolbar_other_text", R"({"toolbar": "none"})", "toolbar", R"("button")"},
    {"toolbar_false", R"({"toolbar": false})", "toolbar", R"("button")"},
    {"autocomplete_ms_step", R"({"autocomplete_ms": 700})", "autocomplete_ms", "700"},
    {"autocomplete_ms_whole_float", R"({"autocomplete_ms": 3000.0})", "autocomplete_ms", "3000"},
    {"autocomplete_ms_not_a_step", R"({"autocomplete_ms": 250})", "autocomplete_ms", "500"},
    {"autocomplete_ms_too_long", R"({"autocomplete_ms": 3100})", "autocomplete_ms", "500"},
    {"autocomplete_ms_text", R"({"autocomplete_ms": "700"})", "autocomplete_ms", "500"},
    {"autocomplete_delay_seconds", R"({"autocomplete_delay": 0.7})", "autocomplete_ms", "700"},
    {"autocomplete_delay_rescues_bad_ms", R"({"autocomplete_ms": 250, "autocomplete_delay": 0.3})",
     "autocomplete_ms", "300"},
    {"autocomplete_delay_as_text", R"({"autocomplete_delay": " 1.2 "})", "autocomplete_ms", "1200"},
    {"autocomplete_delay_empty", R"({"autocomplete_delay": ""})", "autocomplete_ms", "500"},
    {"autocomplete_delay_out_of_range", R"({"autocomplete_delay": 5})", "autocomplete_ms", "500"},
    {"autocomplete_delay_list", R"({"autocomplete_delay": [0.7]})", "autocomplete_ms", "500"},
    {"mcp_allowed_texts_only", R"({"mcp_allowed": ["a", 1, null, " b"]})", "mcp_allowed",
     R"(["a", " b"])"},
    {"mcp_allowed_not_a_list", R"({"mcp_allowed": "a"})", "mcp_allowed", "[]"},
    {"control_allowed_texts_only", R"({"control_allowed": [true, "Mail"]})", "control_allowed",
     R"(["Mail"])"},
    {"invites_map_kept", R"({"invites": {"Lunch": ["abc", 2]}})", "invites",
     R"({"Lunch": ["abc", 2]})"},
    {"invites_list", R"({"invites": [1]})", "invites", "{}"},
    {"nudge_kinds_map", R"({"nudge_kinds": {"tips": false, "leave": 0, "extra": false}})",
     "nudge_kinds",
     R"({"leave": true, "prep": true, "record": true, "follow_up": true, "promises": true,
         "admin": true, "dates": true, "tips": false})"},
    {"nudge_kinds_not_a_map", R"({"nudge_kinds": false})", "nudge_kinds",
     R"({"leave": true, "prep": true, "record": true, "follow_up": true, "promises": true,
         "admin": true, "dates": true, "tips": true})"},
    {"feed_profiles_made_text", R"({"feed_profiles": {"x.com": "Profile 1", "y.com": 3, "z": null}})",
     "feed_profiles", R"({"x.com": "Profile 1", "y.com": "3"})"},
    {"feed_profiles_list", R"({"feed_profiles": ["x.com"]})", "feed_profiles", "{}"},
    {"mcp_added_always_built_in", R"({"mcp_added": ["https://example.com"]})", "mcp_added",
     R"(["https://mcp.kiwi.com", "https://mcp.trivago.com/mcp"])"},
    {"tones_added_true", R"({"tones_added": true})", "tones_added",
     R"(["Shorter", "Longer", "Friendlier", "More Formal", "Simpler"])"},
    {"tones_added_list", R"({"tones_added": ["Shorter", 2, null]})", "tones_added",
     R"(["Shorter", "2"])"},
    {"tones_added_text", R"({"tones_added": "Shorter"})", "tones_added", "[]"},
    {"result_size_list", R"({"result_size": [640, 480]})", "result_size", "[640, 480]"},
    {"result_size_map", R"({"result_size": {"w": 640}})", "result_size", "null"},
    {"clipboard_size_whole", R"({"clipboard_size": 50})", "clipboard_size", "50"},
    {"clipboard_size_fraction", R"({"clipboard_size": 50.5})", "clipboard_size", "200"},
    {"clipboard_size_text", R"({"clipboard_size": "50"})", "clipboard_size", "200"},
    {"clipboard_size_flag", R"({"clipboard_size": true})", "clipboard_size", "200"},
    {"vendor_known", R"({"vendor": "openai"})", "vendor", R"("openai")"},
    {"vendor_unknown", R"({"vendor": "google"})", "vendor", R"("apple")"},
    {"url_default_of_vendor", R"({"vendor": "anthropic"})", "url",
     R"("https://api.anthropic.com/v1/messages")"},
    {"url_stripped", R"({"url": "  http://localhost:1234/v1 "})", "url",
     R"("http://localhost:1234/v1")"},
    {"url_blank", R"({"vendor": "openai", "url": "   "})", "url",
     R"("https://api.openai.com/v1/chat/completions")"},
    {"url_list", R"({"vendor": "openai", "url": ["x"]})", "url",
     R"("https://api.openai.com/v1/chat/completions")"},
    {"model_default_of_vendor", R"({"vendor": "anthropic"})", "model", R"("claude-opus-5")"},
    {"model_number_made_text", R"({"model": 4})", "model", R"("4")"},
    {"effort_openai_default_model", R"({"vendor": "openai"})", "reasoning_effort", R"("low")"},
    {"effort_o_series", R"({"vendor": "openai", "model": "o3-mini"})", "reasoning_effort",
     R"("low")"},
    {"effort_any_case", R"({"vendor": "openai", "model": "GPT-12"})", "reasoning_effort",
     R"("low")"},
    {"effort_fourth_generation", R"({"vendor": "openai", "model": "gpt-4o"})",
     "reasoning_effort", R"("")"},
    {"effort_match_at_start_only", R"({"vendor": "openai", "model": "my-o3"})",
     "reasoning_effort", R"("")"},
    {"effort_other_vendor", R"({"vendor": "anthropic", "model": "o3"})", "reasoning_effort",
     R"("")"},
    {"effort_stored", R"({"vendor": "openai", "model": "gpt-4o", "reasoning_effort": " high "})",
     "reasoning_effort", R"("high")"},
    {"english_apps_stripped", R"({"english_apps": [" Xcode ", "", "  ", 5, null, {}]})",
     "english_apps", R"(["Xcode", "5"])"},
    {"english_apps_emptied", R"({"english_apps": []})", "english_apps", "[]"},
    {"english_apps_not_a_list", R"({"english_apps": 5})", "english_apps",
     R"(["Terminal", "iTerm2"])"},
    {"off_apps_stripped", R"({"off_apps": ["UTM "]})", "off_apps", R"(["UTM"])"},
    {"dictionary_not_a_list", R"({"dictionary": "word"})", "dictionary", "[]"},
    {"language_he", R"({"language": "he"})", "language", R"("he")"},
    {"language_other_case", R"({"language": "HE"})", "language", R"("en")"},
    {"sidebar_width_whole", R"({"sidebar_width": 240})", "sidebar_width", "240"},
    {"sidebar_width_text", R"({"sidebar_width": "240"})", "sidebar_width", "null"},
    {"monthly_token_cap_whole", R"({"monthly_token_cap": 2000000})", "monthly_token_cap",
     "2000000"},
    {"monthly_token_cap_fraction", R"({"monthly_token_cap": 1.5})", "monthly_token_cap", "0"},
    {"welcomed_as_stored", R"({"welcomed": "1.4.2"})", "welcomed", R"("1.4.2")"},
    {"told_icon_hidden_null_kept", R"({"told_icon_hidden": null})", "told_icon_hidden", "null"},
    {"login_item_any", R"({"login_item": {"done": 1}})", "login_item", R"({"done": 1})"},
    {"browser_history_text", R"({"browser_history": "blocked for Safari"})", "browser_history",
     R"("blocked for Safari")"},
    {"browser_history_number", R"({"browser_history": 1})", "browser_history",
     R"("not asked")"},
    {"disk_asked_whole_made_fraction", R"({"disk_asked": 1700000000})", "disk_asked",
     "1700000000.0"},
    {"disk_asked_zero", R"({"disk_asked": 0})", "disk_asked", "0.0"},
    {"disk_asked_text", R"({"disk_asked": "5"})", "disk_asked", "0.0"},
};

INSTANTIATE_TEST_SUITE_P(Settings, ReadRule, ::testing::ValuesIn(READ_CASES),
                         [](const auto& info) { return info.param.name; });

TEST_F(Settings, CommandsAreCleanedAndOldToneInstructionsUpgraded) {
  write_file(R"({"commands": [
    {"name": " Shorter ", "prompt": " Make it shorter: keep every point, drop the padding. ",
     "key": "ctrl_l"},
    {"name": "", "prompt": "Say it in French."},
    {"name": "Blank", "prompt": "   "},
    {"name": "No prompt"},
    "Shorter",
    {"name": 5, "prompt": "Make it simpler: short sentences, everyday words.",
     "key": "combo:1048576:1:\u2318S", "extra": 1},
    {"name": "Mine", "prompt": "Make it longer, please.", "key": null}
  ]})");
  Json expected = Json::array();
  expected.push_back(Json{{"name", "Shorter"},
                          {"prompt", std::string(TONE_COMMANDS[0].prompt)},
                          {"key", nullptr}});
  expected.push_back(Json{{"name", "5"},
                          {"prompt", std::string(TONE_COMMANDS[4].prompt)},
                          {"key", "combo:1048576:1:\u2318S"}});
  expected.push_back(
      Json{{"name", "Mine"}, {"prompt", "Make it longer, please."}, {"key", nullptr}});
  EXPECT_EQ(load_config().at("commands"), expected);
  EXPECT_TRUE(std::string(TONE_COMMANDS[0].prompt).starts_with("Cut it down to its essentials."));
  EXPECT_TRUE(std::string(TONE_COMMANDS[4].prompt).ends_with("The wording must change."));
}

struct ServersCase {
  std::string name;
  std::string file;
  std::string expected;
};

class McpServers : public Settings, public ::testing::WithParamInterface<ServersCase> {};

TEST_P(McpServers, MergeTheBuiltInServersAndNameEachEntry) {
  write_file(GetParam().file);
  EXPECT_EQ(load_config().at("mcp_servers"), base::parse_json(GetParam().expected));
}

const ServersCase SERVER_CASES[] = {
    {"not_a_list_gives_built_ins", R"({"mcp_servers": "x"})",
     R"([{"name": "Kiwi.com flights", "url": "https://mcp.kiwi.com"},
         {"name": "trivago hotels", "url": "https://mcp.trivago.com/mcp"}])"},
    {"stored_built_in_not_repeated",
     R"({"mcp_servers": [{"name": "Flights", "url": " https://mcp.kiwi.com "}]})",
     R"([{"name": "Flights", "url": "https://mcp.kiwi.com"},
         {"name": "trivago hotels", "url": "https://mcp.trivago.com/mcp"}])"},
    {"offered_built_in_not_added_again", R"({"mcp_added": ["https://mcp.trivago.com/mcp"]})",
     R"([{"name": "Kiwi.com flights", "url": "https://mcp.kiwi.com"}])"},
    {"name_from_host_and_port",
     R"({"mcp_added": ["https://mcp.kiwi.com", "https://mcp.trivago.com/mcp"],
         "mcp_servers": [{"name": " ", "url": "https://me:pw@tools.example.com:8443/mcp?x=1"}]})",
     R"([{"name": "tools.example.com:8443", "url": "https://me:pw@tools.example.com:8443/mcp?x=1"}])"},
    {"name_from_command",
     R"({"mcp_added": ["https://mcp.kiwi.com", "https://mcp.trivago.com/mcp"],
         "mcp_servers": [{"url": "/usr/local/bin/files-server --stdio"},
                         {"url": "npx -y @scope/server"}, {"url": "localhost:3000/mcp"}]})",
     R"([{"name": "files-server", "url": "/usr/local/bin/files-server --stdio"},
         {"name": "npx", "url": "npx -y @scope/server"},
         {"name": "mcp", "url": "localhost:3000/mcp"}])"},
    {"unusable_entries_dropped",
     R"({"mcp_added": ["https://mcp.kiwi.com", "https://mcp.trivago.com/mcp"],
         "mcp_servers": ["https://a.example", {"name": "blank", "url": "  "},
                         {"name": "none"}, {"name": "ok", "url": "https://b.example/mcp"}]})",
     R"([{"name": "ok", "url": "https://b.example/mcp"}])"},
};

INSTANTIATE_TEST_SUITE_P(Settings, McpServers, ::testing::ValuesIn(SERVER_CASES),
                         [](const auto& info) { return info.param.name; });

TEST_F(Settings, SaveMergesOverTheFileKeepsANewerVersionsKeysAndDropsLegacyOnes) {
  write_file(R"({"hand_added": {"from": "a newer version"}, "llm": false,
                 "autocomplete_delay": 0.7, "toolbar": true, "auto_spell": false,
                 "welcomed": "1.0"})");
  save_config(Json{{"language", "he"}, {"not_a_setting", true}, {"welcomed", "2.0"}});

  Json file = saved();
  EXPECT_EQ(file.at("language"), "he");
  EXPECT_EQ(file.at("welcomed"), "2.0");
  EXPECT_EQ(file.at("auto_spell"), false);
  EXPECT_EQ(file.at("toolbar"), "all");
  EXPECT_EQ(file.at("revise_key"), "off");
  EXPECT_EQ(file.at("english_key"), "off");
  EXPECT_EQ(file.at("autocomplete_ms"), 700);
  for (const char* gone : {"llm", "autocomplete_delay", "not_a_setting"}) {
    EXPECT_FALSE(file.contains(gone)) << gone;
  }
  Json defaults = base::parse_json(DEFAULT_FILE);
  ASSERT_EQ(file.size(), defaults.size() + 1);
  auto key = file.items().begin();
  for (const auto& item : defaults.items()) EXPECT_EQ((key++).key(), item.key());
  EXPECT_EQ(key.key(), "hand_added");
  EXPECT_EQ(key.value(), (Json{{"from", "a newer version"}}));
}

TEST_F(Settings, ALinkedFileHasItsTargetRewrittenKeepingItsMode) {
  fs::create_directories(home_.path() / "dotfiles");
  const fs::path target = home_.path() / "dotfiles" / "kelbrin.json";
  { std::ofstream(target) << R"({"language": "he"})"; }
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  fs::create_symlink("dotfiles/kelbrin.json", file());

  save_config(Json{{"auto_spell", false}});
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(file())));
  Json written = base::parse_json(file_text());
  EXPECT_EQ(written.at("language"), "he");
  EXPECT_EQ(written.at("auto_spell"), false);
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(Settings, AChangeNestedTooDeepFailsTheSaveAndKeepsTheFile) {
  save_config(Json{{"language", "he"}});
  const std::string before = file_text();
  Json deep = Json::array();
  for (int i = 0; i < 100'000; ++i) deep = Json::array({std::move(deep)});
  Json changes = Json::object();
  changes["commands"] = std::move(deep);
  EXPECT_THROW(save_config(changes), std::invalid_argument);
  EXPECT_EQ(file_text(), before);
}

TEST_F(Settings, ChangedValuesAreWrittenAsGivenAndNormalisedOnRead) {
  save_config(Json{{"toolbar", true}});
  EXPECT_EQ(saved().at("toolbar"), true);
  EXPECT_EQ(settings()->at("toolbar"), "all");
  save_config(Json::object());
  EXPECT_EQ(saved().at("toolbar"), "all");
}

TEST_F(Settings, ARemovedBuiltInServerStaysRemoved) {
  save_config(Json{{"mcp_servers", Json::array({Json{{"name", "Mine"},
                                                     {"url", "https://mine.example/mcp"}}})}});
  EXPECT_EQ(saved().at("mcp_added"),
            (Json{"https://mcp.kiwi.com", "https://mcp.trivago.com/mcp"}));
  EXPECT_EQ(settings()->at("mcp_servers"),
            Json::array({Json{{"name", "Mine"}, {"url", "https://mine.example/mcp"}}}));
}

TEST_F(Settings, ChangesMustBeAnObject) {
  EXPECT_THROW(save_config(Json::array()), std::invalid_argument);
  EXPECT_FALSE(fs::exists(file()));
}

TEST_F(Settings, CachesAreKeptUntilThisProcessSaves) {
  auto first = settings();
  EXPECT_TRUE(is_english_app("Terminal", ""));
  // Another process changes the file: this one does not see it yet.
  write_file(R"({"language": "he", "english_apps": ["Xcode"], "off_apps": ["Safari"]})");
  EXPECT_EQ(settings(), first);
  EXPECT_EQ(settings()->at("language"), "en");
  EXPECT_TRUE(is_english_app("Terminal", ""));
  EXPECT_FALSE(is_off_app("Safari"));

  save_config(Json{{"auto_spell", false}});
  auto second = settings();
  EXPECT_NE(second, first);
  EXPECT_EQ(second->at("language"), "he");  // merged over the other process's file
  EXPECT_EQ(second->at("auto_spell"), false);
  EXPECT_FALSE(is_english_app("Terminal", ""));
  EXPECT_TRUE(is_english_app("xcode", ""));
  EXPECT_TRUE(is_off_app("safari"));
  EXPECT_EQ(first->at("language"), "en");  // a held copy never changes
}

TEST_F(Settings, AFailedWriteKeepsTheFileAndTheCaches) {
  save_config(Json{{"language", "he"}});
  const std::string before = file_text();
  auto cached = settings();
  // A file size limit makes the write fail, even for root.
  FileSizeLimit limit(16);

  EXPECT_THROW(save_config(Json{{"language", "en"}}), std::system_error);
  EXPECT_EQ(file_text(), before);
  EXPECT_EQ(settings(), cached);
  EXPECT_EQ(load_config().at("language"), "he");

  std::vector<std::string> logged;
  base::log::set_sink([&](std::string_view line) { logged.emplace_back(line); });
  EXPECT_FALSE(save_config_or_log(Json{{"language", "en"}}));
  base::log::set_sink({});
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_TRUE(logged[0].starts_with("Saving the settings: ")) << logged[0];
  EXPECT_EQ(file_text(), before);

  limit.lift();
  EXPECT_TRUE(save_config_or_log(Json{{"language", "en"}}));
  EXPECT_EQ(settings()->at("language"), "en");
}

TEST_F(Settings, ConcurrentSavesOfDifferentKeysAllLand) {
  const std::vector<std::pair<std::string, Json>> changes = {
      {"auto_convert", false}, {"auto_spell", false},       {"dictate_english", true},
      {"keep_typing", true},   {"remember_messages", true}, {"watch_screen", true},
      {"autocomplete", true},  {"ai_complete", true},       {"mcp_ask", true},
      {"language", "he"},      {"clipboard_size", 50},      {"spell_mode", "submit"},
  };
  std::vector<std::thread> threads;
  for (const auto& change : changes) {
    threads.emplace_back([&change] {
      for (int round = 0; round < 10; ++round) save_config(Json{{change.first, change.second}});
    });
  }
  threads.emplace_back([] {
    for (int round = 0; round < 200; ++round) {
      auto s = settings();
      ASSERT_EQ(s->size(), base::parse_json(DEFAULT_FILE).size());
      is_english_app("Terminal", "");
    }
  });
  for (auto& t : threads) t.join();

  Json file = saved();
  for (const auto& [key, value] : changes) EXPECT_EQ(file.at(key), value) << key;
  EXPECT_FALSE(fs::exists(home_ / ".kelbrin.json.tmp"));
}

TEST_F(Settings, EnglishAppsByNameOrFieldDescription) {
  EXPECT_TRUE(is_english_app("Terminal", ""));
  EXPECT_TRUE(is_english_app("tErMiNaL", ""));
  EXPECT_TRUE(is_english_app("ITERM2", "whatever"));
  EXPECT_TRUE(is_english_app("", "Terminal 1, zsh"));
  EXPECT_TRUE(is_english_app("Code", "terminal 2, bash"));
  EXPECT_FALSE(is_english_app("", "Terminal"));  // the entry must be followed by a blank
  EXPECT_FALSE(is_english_app("", "Terminals 1"));
  EXPECT_FALSE(is_english_app("Term", ""));
  EXPECT_FALSE(is_english_app("", ""));
  EXPECT_FALSE(is_english_app("Safari", "Search"));

  save_config(Json{{"english_apps", Json{"Visual Studio Code", "קוד"}}});
  EXPECT_TRUE(is_english_app("visual studio code", ""));
  EXPECT_TRUE(is_english_app("", "קוד 1, zsh"));
  EXPECT_FALSE(is_english_app("Terminal", ""));
}

TEST_F(Settings, OffAppsByNameWithoutRegardToCase) {
  EXPECT_TRUE(is_off_app("utm"));
  EXPECT_TRUE(is_off_app("Windows App"));
  EXPECT_FALSE(is_off_app("Windows"));
  EXPECT_FALSE(is_off_app(""));
  save_config(Json{{"off_apps", Json::array({"Foo"})}});
  EXPECT_TRUE(is_off_app("FOO"));
  EXPECT_FALSE(is_off_app("UTM"));
}

TEST_F(Settings, ClipboardComboDefaultUsesControlAndOption) {
  EXPECT_TRUE(load_config().at("clipboard_combo").get<std::string>().starts_with(
      "combo:" + std::to_string(COMBO_CONTROL + COMBO_OPTION) + ":9:"));
}

TEST(SlackSearch, OnlySlacksOwnSearchBoxes) {
  auto fake = std::make_shared<::testing::FakeBackend>();
  set_backend(fake);
  auto box = fake->focus({.name = "box", .search = true});
  const FieldRef field = fake->ref(box);

  fake->set_front_app("Slack");
  EXPECT_TRUE(slack_search(field));
  fake->set_front_app("slack");
  EXPECT_FALSE(slack_search(field));
  fake->set_front_app("Safari");
  EXPECT_FALSE(slack_search(field));

  fake->set_front_app("Slack");
  box->search = false;
  EXPECT_FALSE(slack_search(field));
  box->search = true;
  fake->lack(Op::search_field);
  EXPECT_FALSE(slack_search(field));
  set_backend(nullptr);
}

}  // namespace
}  // namespace core
