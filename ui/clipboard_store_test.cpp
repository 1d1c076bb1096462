#include "ui/clipboard_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "base/clock.h"
#include "base/digest.h"
#include "base/files.h"
#include "base/log.h"
#include "base/text.h"
#include "core/settings.h"
#include "mac/focused_field.h"
#include "mac/sim_mac.h"
#include "platform/desktop/accessibility_sim.h"
#include "platform/desktop/pasteboard.h"
#include "platform/kit/image.h"
#include "platform/kit/rtf.h"
#include "platform/sim/sim_desktop.h"
#include "build_paths.h"
#include "testing/eventually.h"
#include "testing/failing_writes.h"
#include "testing/no_free_files.h"
#include "testing/scoped_variable.h"
#include "testing/fixtures/temp_home.h"
#include "testing/vimbry_run.h"
#include "ui/clipboard_watcher.h"
#include "ui/snippets.h"
#include "ui/typed_store.h"

namespace ui {
namespace {

namespace fs = std::filesystem;
namespace pb = platform::pasteboard;
using base::Json;

class ClipboardStore : public ::testing::TempHomeTest {
 protected:
  void SetUp() override {
    platform::sim::reset_desktop();
    _forget_clips();
    _forget_watcher();
    core::save_config({{"language", "en"}, {"clipboard_size", 200}, {"off_apps", Json::array()}});
  }
  void TearDown() override {
    _forget_clips();
    _forget_watcher();
    base::set_clock(nullptr);
    base::log::set_sink({});
    platform::sim::reset_desktop();
  }

  // A copy as an application makes it: the pasteboard cleared and given the forms.
  static void copy(const std::vector<std::pair<std::string, std::string>>& forms) {
    pb::clear_contents();
    for (const auto& [type, data] : forms) pb::set_data(data, type);
  }
  static std::string history_file() {
    return base::files::read(CLIPBOARD_DIR() / "history.json").value_or("");
  }
  static Json history() { return base::parse_json(history_file())["history"]; }
  static std::vector<std::string> texts() {
    std::vector<std::string> out;
    for (const auto& entry : history()) out.push_back(entry.value("text", ""));
    return out;
  }
  static std::string image_file(const std::string& name) {
    return base::files::read(CLIPBOARD_IMAGES() / name).value_or("");
  }
  static std::string rtf_of(const std::string& text) {
    return platform::rtf::write(platform::AttributedString(text));
  }
  // An uncompressed grey TIFF of 2 by 1 pixels, as a screenshot tool may copy.
  static std::string tiff() {
    std::string out = std::string("II*\0", 4);
    auto u16 = [&](int v) { out += char(v & 0xFF), out += char((v >> 8) & 0xFF); };
    auto u32 = [&](long v) {
      for (int i = 0; i < 4; ++i) out += char((v >> (8 * i)) & 0xFF);
    };
    u32(8);
    const int tags[][2] = {{256, 2}, {257, 1}, {258, 8}, {259, 1}, {262, 1},
                           {273, 122}, {277, 1}, {278, 1}, {279, 2}};
    u16(9);
    for (const auto& [tag, value] : tags) {
      u16(tag);
      u16(tag == 273 || tag == 279 ? 4 : 3);  // LONG or SHORT
      u32(1);
      u32(value);
    }
    u32(0);
    return out + "\x20\xE0";
  }
  static std::string png(int width, int height) {
    platform::Bitmap bitmap(width, height);
    return bitmap.png();
  }
};

TEST_F(ClipboardStore, TheHistoryFileIsTheHelpersFormatWithEscapesAndPrivateModes) {
  copy({{pb::TypeString, "שלום 👋"}});
  watch_clipboard();
  EXPECT_EQ(history_file(),
            R"({"pinned": [], "history": [{"text": "\u05e9\u05dc\u05d5\u05dd \ud83d\udc4b"}]})");
  EXPECT_EQ(base::files::mode_of(CLIPBOARD_DIR()), 0700u);
  EXPECT_EQ(base::files::mode_of(CLIPBOARD_IMAGES()), 0700u);
  EXPECT_EQ(base::files::mode_of(CLIPBOARD_DIR() / "history.json"), 0600u);
}

struct LineCase {
  const char* name;
  std::string text;
  std::vector<std::string> extra_types;
  std::string front;  // the application in front; "" keeps this program
  std::string kept;   // the text on the pasteboard and in the history afterwards
  bool cut_forms;
};

TEST_F(ClipboardStore, OneCopiedLineLosesItsBreakWithItsStyledForms) {
  const LineCase cases[] = {
      {"one line and LF", "Hello there\n", {}, "", "Hello there", true},
      {"one line and CRLF", "Hello there\r\n", {}, "", "Hello there", true},
      {"two lines", "Hello\nthere\n", {}, "", "Hello\nthere\n", false},
      {"a whole editor line", "int x = 1;\n", {std::string(EDITOR_LINE_TYPE)}, "",
       "int x = 1;\n", false},
      {"an application the assistant is off in", "Hello there\n", {}, "Terminal",
       "Hello there\n", false},
      {"no break", "Hello there", {}, "", "Hello there", false},
  };
  core::save_config({{"off_apps", Json::array({"Terminal"})}});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform::sim::reset_desktop();
    fs::remove_all(CLIPBOARD_DIR());
    _forget_clips();
    _forget_watcher();
    if (!c.front.empty()) mac::testing::open_front_field("", c.front);
    const std::string html = "<p style=\"font-family:Georgia\">Hello there<br></p>\n";
    std::vector<std::pair<std::string, std::string>> forms{
        {pb::TypeString, c.text}, {pb::TypeRTF, rtf_of(c.text)}, {pb::TypeHTML, html}};
    for (const auto& type : c.extra_types) forms.emplace_back(type, "{}");
    copy(forms);
    watch_clipboard();
    EXPECT_EQ(pb::string_for_type(), c.kept);
    EXPECT_EQ(texts(), std::vector<std::string>{c.kept});
    const std::string rtf_text = platform::rtf::read(*pb::data_for_type(pb::TypeRTF)).string();
    EXPECT_EQ(rtf_text, c.cut_forms ? c.kept : c.text);
    EXPECT_EQ(*pb::data_for_type(pb::TypeHTML),
              c.cut_forms ? "<p style=\"font-family:Georgia\">Hello there</p>\n" : html);
    for (const auto& type : c.extra_types) EXPECT_EQ(pb::data_for_type(type), "{}");
    // The forms recorded are the ones left on the pasteboard.
    const Json rich = history()[0]["rich"];
    EXPECT_EQ(image_file(rich["public.html"]), *pb::data_for_type(pb::TypeHTML));
    // The rewrite is no copy of its own.
    watch_clipboard();
    EXPECT_EQ(history().size(), 1u);
  }
}

TEST_F(ClipboardStore, TheEighthCopyInTenMinutesTellsTheTip) {
  auto clock = std::make_shared<base::TestClock>();
  base::set_clock(clock);
  const fs::path told = home / ".kelbrin_nudges.json";
  auto copies = [&](int count) {
    for (int i = 0; i < count; ++i) {
      copy({{pb::TypeString, "copy " + std::to_string(i)}});
      watch_clipboard();
      clock->advance(60);
    }
  };
  copies(7);
  clock->advance(COPIES_WINDOW);  // the first seven are too old to count now
  copies(7);
  ASSERT_FALSE(fs::exists(told));
  copies(1);
  EXPECT_TRUE(::testing::eventually([&] {
    auto store = base::try_parse_json(base::files::read(told).value_or(""));
    return store && store->contains("tip:clipboard");
  }));
}

TEST_F(ClipboardStore, TheTrailingBreakOfHtmlGoesWithoutTouchingTheRest) {
  const std::pair<std::string, std::string> cases[] = {
      {"<b>Hi</b><br>", "<b>Hi</b>"},
      {"<div>Hi<BR/> <br / >\n</div>\n</body>", "<div>Hi\n</div>\n</body>"},
      {"<p>Hi</p>", "<p>Hi</p>"},
      {"a<br>b<br></span>", "a<br>b</span>"},
  };
  for (const auto& [html, cut] : cases) EXPECT_EQ(_without_break(html, "NSHTML"), cut) << html;
  EXPECT_EQ(_without_break("", "NSRTF"), std::nullopt);
}

TEST_F(ClipboardStore, CopyingAgainWithOtherStylingKeepsOneEntryWithTheNewForms) {
  copy({{pb::TypeString, "Report"}, {pb::TypeHTML, "<b>Report</b>"}});
  watch_clipboard();
  copy({{pb::TypeString, "Other"}});
  watch_clipboard();
  copy({{pb::TypeString, "Report"}, {pb::TypeRTF, rtf_of("Report")}});
  watch_clipboard();
  const Json h = history();
  ASSERT_EQ(h.size(), 2u);
  EXPECT_EQ(h[0]["text"], "Report");
  EXPECT_EQ(h[0]["rich"].size(), 1u);
  EXPECT_EQ(image_file(h[0]["rich"]["public.rtf"]), rtf_of("Report"));
  // The old HTML form is named by no entry now, so it went.
  EXPECT_FALSE(fs::exists(CLIPBOARD_IMAGES() / content_name("<b>Report</b>", ".html")));
}

TEST_F(ClipboardStore, ACopyEqualToAPinnedClipChangesNothing) {
  _load_clips()["pinned"] = Json::array({{{"text", "Pinned"}}});
  _add_clip({{"text", "First"}});
  _add_clip({{"text", "Second"}});
  const std::string before = history_file();
  _add_clip({{"text", "Pinned"}, {"rich", {{"public.html", "x.html"}}}});
  EXPECT_EQ(history_file(), before);
  EXPECT_EQ(texts(), (std::vector<std::string>{"Second", "First"}));
}

TEST_F(ClipboardStore, TheHistoryKeepsClipboardSizeEntries) {
  for (int i = 0; i < 200; ++i) _load_clips()["history"].push_back({{"text", std::to_string(i)}});
  _add_clip({{"text", "new"}});
  ASSERT_EQ(history().size(), 200u);
  EXPECT_EQ(history()[0]["text"], "new");
  EXPECT_EQ(history()[199]["text"], "198");  // the oldest, "199", went

  core::save_config({{"clipboard_size", 0}});
  _add_clip({{"text", "newest"}});
  EXPECT_EQ(texts(), std::vector<std::string>{"newest"});
}

TEST_F(ClipboardStore, CopiesMarkedPrivateOrMadeWhileOffAreNeverRecorded) {
  copy({{pb::TypeString, "hunter2"}, {pb::TypeConcealed, ""}});
  watch_clipboard();
  copy({{pb::TypeString, "snippet"}, {pb::TypeTransient, ""}});
  watch_clipboard();
  core::save_config({{"clipboard_history", false}});
  copy({{pb::TypeString, "while off"}});
  watch_clipboard();
  core::save_config({{"clipboard_history", true}});
  watch_clipboard();  // the change count was taken: the copy made while off stays unrecorded
  EXPECT_FALSE(fs::exists(CLIPBOARD_DIR() / "history.json"));
  _copying = true;
  copy({{pb::TypeString, "read by the assistant"}});
  watch_clipboard();
  EXPECT_FALSE(fs::exists(CLIPBOARD_DIR() / "history.json"));
  _copying = false;
}

TEST_F(ClipboardStore, PicturesAreKeptAsPngUntilNoEntryNamesThem) {
  core::save_config({{"clipboard_size", 1}});
  const std::string picture = png(3, 2);
  copy({{pb::TypePNG, picture}, {pb::TypeString, "  "}});
  watch_clipboard();
  const Json entry = history()[0];
  EXPECT_EQ(entry["size"], Json::array({3, 2}));
  const std::string name = entry["image"];
  EXPECT_TRUE(name.ends_with(".png"));
  EXPECT_EQ(name, content_name(image_file(name), ".png"));
  EXPECT_EQ(base::files::mode_of(CLIPBOARD_IMAGES() / name), 0600u);
  copy({{pb::TypeString, "Finder.txt"}, {pb::TypePNG, picture}});  // a file copied: its name
  watch_clipboard();
  EXPECT_EQ(texts(), std::vector<std::string>{"Finder.txt"});
  EXPECT_FALSE(fs::exists(CLIPBOARD_IMAGES() / name));
  copy({{pb::TypePNG, "no picture"}});
  watch_clipboard();
  EXPECT_EQ(texts(), std::vector<std::string>{"Finder.txt"});
  copy({{pb::TypeTIFF, tiff()}});
  watch_clipboard();
  EXPECT_EQ(history()[0]["size"], Json::array({2, 1}));
  EXPECT_TRUE(history()[0]["image"].get<std::string>().ends_with(".png"));
}

TEST_F(ClipboardStore, AStyledFormOverTheLimitIsLeftOutAndTheTextKept) {
  copy({{pb::TypeString, "big"},
        {pb::TypeHTML, std::string(RICH_MAX + 1, 'x')},
        {pb::TypeRTF, std::string(RICH_MAX, 'y')}});
  watch_clipboard();
  const Json entry = history()[0];
  EXPECT_EQ(entry["text"], "big");
  EXPECT_FALSE(entry["rich"].contains("public.html"));
  EXPECT_TRUE(entry["rich"].contains("public.rtf"));
}

TEST_F(ClipboardStore, AnUnreadableHistoryIsSetAsideWithItsPictures) {
  base::files::make_private_dir(CLIPBOARD_IMAGES());
  const std::string kept_name = content_name("picture", ".png");
  base::files::write_atomic(CLIPBOARD_IMAGES() / kept_name, "picture");
  base::files::write_atomic(CLIPBOARD_IMAGES() / "0123456789abcdef.png", "stray");
  const std::string broken = R"({"pinned": [{"image": ")" + kept_name + R"(", "size": [1, 1]}], )";
  base::files::write_atomic(CLIPBOARD_DIR() / "history.json", broken);
  std::vector<std::string> logged;
  base::log::set_sink([&](std::string_view line) { logged.emplace_back(line); });
  _add_clip({{"text", "new"}});
  EXPECT_EQ(::testing::set_aside_contents(CLIPBOARD_DIR() / "history.json"),
            std::vector<std::string>{broken});
  EXPECT_EQ(texts(), std::vector<std::string>{"new"});
  EXPECT_TRUE(fs::exists(CLIPBOARD_IMAGES() / kept_name));
  EXPECT_FALSE(fs::exists(CLIPBOARD_IMAGES() / "0123456789abcdef.png"));
  ASSERT_FALSE(logged.empty());
}

// A history whose bytes cannot be read is kept as it is, with its pictures: the copies of the
// run stay in memory rather than be written over it.
TEST_F(ClipboardStore, AHistoryThatCannotBeReadIsNeverSavedOver) {
  _add_clip({{"text", "kept"}});
  const std::string before = history_file();
  _forget_clips();  // as at a start
  {
    ::testing::NoFreeFiles none;
    _load_clips();
  }
  _add_clip({{"text", "new"}});
  EXPECT_EQ(_load_clips()["history"].at(0)["text"], "new");
  EXPECT_EQ(history_file(), before);
  EXPECT_EQ(texts(), (std::vector<std::string>{"kept"}));
  EXPECT_TRUE(::testing::set_aside_contents(CLIPBOARD_DIR() / "history.json").empty());
}

TEST_F(ClipboardStore, AFailedSaveKeepsTheOldFileAndTheWatcherGoesOn) {
  copy({{pb::TypeString, "first"}});
  watch_clipboard();
  const std::string before = history_file();
  std::vector<std::string> logged;
  base::log::set_sink([&](std::string_view line) { logged.emplace_back(line); });
  {
    ::testing::FailingWrites failing;
    copy({{pb::TypeString, "second"}});
    watch_clipboard();
  }
  EXPECT_EQ(history_file(), before);
  ASSERT_FALSE(logged.empty());
  copy({{pb::TypeString, "third"}});
  watch_clipboard();
  EXPECT_EQ(texts(), (std::vector<std::string>{"third", "second", "first"}));
}

// The helper program reads the history while the program saves it again and again: every
// read sees a whole file.
TEST_F(ClipboardStore, TheHelperReadsWholeHistoriesWhileSavesRun) {
  ::testing::VimbryRun helper(VIMBRY_BINARY);
  const ::testing::ScopedVariable helpers_home("HOME", helper.home().string());
  _forget_clips();
  for (int i = 0; i < 50; ++i) _load_clips()["history"].push_back({{"text", "entry " + std::to_string(i)}});
  _save_clips();
  std::atomic<bool> stop{false};
  std::thread saver([&] {
    for (int i = 0; !stop; ++i) _add_clip({{"text", "entry " + std::to_string(i % 50)}});
  });
  for (int run = 0; run < 5; ++run) {
    Json result = helper.runTool("getClipboardHistory", Json::object());
    EXPECT_NE(base::dump(result).find("entry"), std::string::npos) << base::dump(result);
  }
  stop = true;
  saver.join();
}

TEST_F(ClipboardStore, SavingSnippetsKeepsABackupThatHoldsValues) {
  const Json filled = Json::array({{{"name", "Email"}, {"text", "dana@example.com"}}});
  _save_details(filled);
  _save_details(Json::array({{{"name", "Email"}, {"text", "new@example.com"}}}));
  EXPECT_EQ(base::parse_json(*base::files::read(CLIPBOARD_DIR() / "details.json.bak")), filled);
  // Now the file holds only empties: saving again leaves the backup of the values alone.
  _save_details(Json::array({{{"name", "Email"}, {"text", ""}}}));
  _save_details(Json::array({{{"name", "Email"}, {"text", ""}}}));
  EXPECT_EQ(base::parse_json(*base::files::read(CLIPBOARD_DIR() / "details.json.bak"))[0]["text"],
            "new@example.com");
  EXPECT_EQ(base::files::mode_of(DETAILS_FILES()), 0700u);
  EXPECT_EQ(base::files::mode_of(CLIPBOARD_DIR() / "details.json"), 0600u);
}

TEST_F(ClipboardStore, SnippetsFallBackToTheBackupThenTheDefaults) {
  EXPECT_EQ(_load_details().size(), DEFAULT_DETAILS.size());
  EXPECT_EQ(_load_details()[13], Json({{"name", "ID front scan"}, {"text", ""}}));
  base::files::make_private_dir(CLIPBOARD_DIR());
  base::files::write_atomic(CLIPBOARD_DIR() / "details.json.bak", R"([{"name": "B", "text": "b"}])");
  base::files::write_atomic(CLIPBOARD_DIR() / "details.json", "[{broken");
  EXPECT_EQ(_load_details(), Json::parse(R"([{"name": "B", "text": "b"}])"));
  base::files::write_atomic(CLIPBOARD_DIR() / "details.json", "[]");
  EXPECT_EQ(_load_details(), Json::array());
}

TEST_F(ClipboardStore, PicturesOfSnippetsStayWhileTheRowsOrTheBackupNameThem) {
  const fs::path source = home / "Scan.PDF";
  base::files::write_atomic(source, "%PDF scan");
  const std::string name = _add_detail_file(source);
  EXPECT_EQ(name, base::digest::sha1_hex("%PDF scan").substr(0, 16) + ".pdf");
  _save_details(Json::array({{{"name", "ID front scan"}, {"image", name}}}));
  _save_details(Json::array({{{"name", "Note"}, {"text", "x"}}}));  // the backup names it
  EXPECT_TRUE(fs::exists(DETAILS_FILES() / name));
  _save_details(Json::array({{{"name", "Note"}, {"text", "y"}}}));
  EXPECT_FALSE(fs::exists(DETAILS_FILES() / name));
}

TEST_F(ClipboardStore, AnUnreadableSnippetsFileIsSetAsideNeverOverwrittenAndItsPicturesStay) {
  base::files::make_private_dir(DETAILS_FILES());
  const std::string picture = content_name("scan", ".png");
  base::files::write_atomic(DETAILS_FILES() / picture, "scan");
  const std::string broken = R"([{"name": "ID front scan", "image": ")" + picture + R"("}, )";
  base::files::write_atomic(CLIPBOARD_DIR() / "details.json", broken);
  _save_details(Json::array({{{"name", "Email"}, {"text", "dana@example.com"}}}));
  EXPECT_EQ(::testing::set_aside_contents(CLIPBOARD_DIR() / "details.json"),
            std::vector<std::string>{broken});
  EXPECT_TRUE(fs::exists(DETAILS_FILES() / picture));
  EXPECT_EQ(_load_details()[0]["text"], "dana@example.com");
}

TEST_F(ClipboardStore, TriggersExpandToTheLaterRowAndNeverToPictures) {
  _save_details(Json::array({
      {{"name", "Sig 1"}, {"trigger", " ;sig "}, {"text", "Dana"}},
      {{"name", "Sig 2"}, {"trigger", ";sig"}, {"text", "Dana Levi"}},
      {{"name", "Scan"}, {"trigger", ";id"}, {"image", "0123456789abcdef.png"}},
      {{"name", "Empty"}, {"trigger", ";e"}, {"text", ""}},
      {{"name", "Blank trigger"}, {"trigger", "  "}, {"text", "x"}},
  }));
  EXPECT_EQ(snippet_triggers(), (core::TextMap{{";sig", "Dana Levi"}}));
}

TEST_F(ClipboardStore, EmoticonsSkipTriggersTheUserHasAndAreAddedOnce) {
  _save_details(Json::array({{{"name", "Mine"}, {"trigger", ":shrug"}, {"text", "meh"}}}));
  _add_emoticons();
  Json rows = _load_details();
  ASSERT_EQ(rows.size(), 1u + 28u);
  EXPECT_EQ(rows[0]["text"], "meh");
  EXPECT_EQ(rows[1], Json({{"name", "Table flip"}, {"trigger", ":flip"}, {"text", "(╯°□°)╯︵ ┻━┻"}}));
  EXPECT_EQ(rows[3]["text"], "( \u0361° \u035C\u0296 \u0361°)");
  EXPECT_EQ(snippet_triggers().at(":yay"), "\\(^o^)/");
  EXPECT_TRUE(core::setting_on("emoticons_added"));
  _save_details(Json::array());
  _add_emoticons();
  EXPECT_EQ(_load_details(), Json::array());
}

TEST_F(ClipboardStore, ToneCommandsAreAddedOnceAndNeverTwiceByName) {
  core::save_config({{"commands", Json::array({{{"name", "shorter"}, {"prompt", "Mine."}, {"key", nullptr}}})},
                     {"tones_added", Json::array()}});
  _add_tones();
  Json commands = (*core::settings())["commands"];
  ASSERT_EQ(commands.size(), 6u);
  EXPECT_EQ(commands[0]["prompt"], "Mine.");
  EXPECT_EQ(commands[1]["name"], "Longer");
  EXPECT_EQ((*core::settings())["tones_added"].size(), 6u);
  core::save_config({{"commands", Json::array()}});
  _add_tones();
  EXPECT_EQ((*core::settings())["commands"], Json::array());
}

TEST_F(ClipboardStore, KindFilter) {
  const Json link = {{"text", "https://example.com"}};
  const Json face = {{"text", "ʕ•ᴥ•ʔ"}, {"kind", "face"}};
  EXPECT_TRUE(_is_kind(std::nullopt, link, "history"));
  EXPECT_TRUE(_is_kind("link", link, "history"));
  EXPECT_FALSE(_is_kind("text", link, "history"));
  EXPECT_TRUE(_is_kind("face", face, "characters"));
  EXPECT_FALSE(_is_kind("text", face, "characters"));
  EXPECT_TRUE(_is_kind("pinned", link, "pinned"));
  EXPECT_FALSE(_is_kind("pinned", link, "history"));
  EXPECT_TRUE(_is_kind("trigger", {{"text", "x"}, {"trigger", ";x"}}, "snippets"));
  EXPECT_FALSE(_is_kind("trigger", {{"text", "x"}, {"trigger", " "}}, "snippets"));
}

class TypedStore : public ClipboardStore {
 protected:
  core::FieldRef field(const std::string& subrole = "") {
    namespace ax = platform::ax;
    auto front = mac::testing::open_front_field("");
    if (!subrole.empty()) {
      auto secure = ax::sim::TextField::make("", "AXTextField", subrole);
      {
        std::lock_guard lock(ax::sim::tree_lock());
        front.window->add(secure);
      }
      ax::sim::focus(front.pid, secure);
    }
    return mac::focused_text().first;
  }
  static std::vector<std::string> typed_texts() {
    std::vector<std::string> out;
    for (const auto& entry : _load_typed()) out.push_back(entry["text"]);
    return out;
  }
};

TEST_F(TypedStore, TheSameFieldIsReplacedAndOldEntriesExpire) {
  auto clock = std::make_shared<base::TestClock>();
  base::set_clock(clock);
  const auto f = field();
  const std::string start(30, 'a');
  remember_typing(f, "Mail", start + " first draft");
  remember_typing(f, "Notes", start + " other app");
  clock->advance(1);
  remember_typing(f, "Mail", start + " second draft");
  EXPECT_EQ(typed_texts(), (std::vector<std::string>{start + " second draft", start + " other app"}));
  EXPECT_EQ(base::files::mode_of(TYPED_PATH()), 0600u);
  clock->advance(TYPED_DAYS * 86'400 - 0.5);  // "other app" is now 7 days and half a second old
  EXPECT_EQ(typed_texts(), std::vector<std::string>{start + " second draft"});
  clock->advance(1);
  EXPECT_EQ(typed_texts(), std::vector<std::string>{});
}

TEST_F(TypedStore, AtMostFiftyAndNeverAPasswordField) {
  const auto f = field();
  for (int i = 0; i < 60; ++i) remember_typing(f, "Mail", std::to_string(i) + " text");
  EXPECT_EQ(_load_typed().size(), TYPED_KEEP);
  EXPECT_EQ(_load_typed()[0]["text"], "59 text");
  const auto secure = field("AXSecureTextField");
  remember_typing(secure, "Mail", "hunter2 is my password");
  EXPECT_EQ(_load_typed()[0]["text"], "59 text");
}

TEST_F(TypedStore, EntriesOfOtherShapesReadAsEmpty) {
  base::files::make_private_dir(CLIPBOARD_DIR());
  for (const char* file : {"{}", "[{\"app\": \"Mail\", \"text\": \"x\"}]", "not json"}) {
    base::files::write_atomic(TYPED_PATH(), file);
    EXPECT_EQ(_load_typed(), Json::array()) << file;
  }
}

TEST_F(TypedStore, TwoThreadsRememberingLoseNothing) {
  const auto f = field();
  std::thread worker([&] {
    for (int i = 0; i < 20; ++i) remember_typing(f, "Worker", std::to_string(i) + " worker");
  });
  for (int i = 0; i < 20; ++i) remember_typing(f, "Main", std::to_string(i) + " main");
  worker.join();
  EXPECT_EQ(_load_typed().size(), 40u);
}

}  // namespace
}  // namespace ui
