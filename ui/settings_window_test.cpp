#include "platform/desktop/key_codes.h"
#include "testing/gallery.h"
#include "ui/settings_window.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>

#include "base/files.h"
#include "base/text.h"
#include "build_paths.h"
#include "platform/pictures/window_picture.h"
#include "ui/interface_language.h"
#include "core/backend.h"
#include "core/debug_log.h"
#include "core/settings.h"
#include "mac/api_key.h"
#include "mac/login_item.h"
#include "mac/test_desktop.h"
#include "mac/vscode_accessibility.h"
#include "platform/desktop/workspace.h"
#include "platform/kit/alert.h"
#include "platform/kit/app_driver.h"
#include "platform/kit/application.h"
#include "platform/kit/menu.h"
#include "platform/pictures/window_screen.h"
#include "platform/security/keychain.h"
#include "platform/system/system_programs.h"
#include "testing/eventually.h"
#include "testing/failing_writes.h"
#include "testing/fake_backend.h"
#include "ui/app_delegate.h"
#include "ui/clipboard_store.h"
#include "ui/settings_test_fixture.h"
#include "ui/snippets.h"

namespace ui {
namespace {

using namespace testing_settings;
namespace app = platform::application;
using platform::sim::on_main;

TEST_F(SettingsDialog, SaveWritesTheFortyTwoKeysOverWhatPageButtonsSavedMeanwhile) {
  core::save_config({{"control_allowed", {"Safari"}}, {"welcomed", "0.1"}});
  auto w = open();
  ASSERT_TRUE(w);
  platform::sim::answer_alert(0);
  edit([](SettingsWindow& d) { d.resetAllowed(); });
  core::save_config({{"welcomed", "9.9"}});  // another writer while the dialog is open
  close("Save");
  const base::Json saved = base::Json::parse(*base::files::read(SETTINGS()));
  for (auto key : SAVED_KEYS) EXPECT_TRUE(saved.contains(std::string(key))) << key;
  EXPECT_EQ(saved["control_allowed"], base::Json::array()) << "the page button's reset survives";
  EXPECT_EQ(saved["welcomed"], "9.9") << "a key Settings does not edit is left as the file has it";
  EXPECT_EQ(saved["toolbar"], "button");
  EXPECT_EQ(saved["vendor"], "apple");
  EXPECT_EQ(saved["clipboard_size"], 200);
}

TEST_F(SettingsDialog, CancelAfterEditingEveryPageWritesNothingAnywhere) {
  core::save_config({{"vendor", "openai"}, {"mcp_servers", {{{"name", "A"}, {"url", "https://a"}}}}});
  _save_details({{{"name", "addr"}, {"value", "1 Main St"}}});
  mac::save_api_key("sk-kept-key-123");
  const std::string settings_before = file(SETTINGS());
  const std::string snippets_before = file(CLIPBOARD_DIR() / "details.json");
  const bool login_before = mac::launches_at_login(), vscode_before = mac::vscode_accessible();
  ASSERT_TRUE(open());
  edit([](SettingsWindow& d) {
    for (auto& [key, box] : d.boxes) box->perform_click();
    d.login_box->perform_click();
    d.vscode_box->perform_click();
    d.toolbar_box->perform_click();
    d.language->sim_pick(1);
    d.spell_pop_up->sim_pick(1);
    d.pause_stepper->sim_step(true);
    d.shortcut_settings["chat_key"] = "off";
    d.vendor_pop_up->sim_pick(1);
    d.url_field->set_string_value("https://mine.example/v1");
    d.key_field->set_string_value("sk-new-key-456");
    d.cap_field->set_string_value("3");
    d.commands.push_back({{"name", "Shout"}, {"prompt", "In capitals"}});
    d.mcp = base::Json::array();
    d.size_field->set_string_value("5");
    d.details.push_back({{"name", "phone"}, {"value", "555"}});
    d.apps.push_back("Xcode");
    d.dictionary.push_back("Orvessa");
    for (std::size_t i = 0; i < SETTINGS_PAGES.size(); ++i) d.pickTab(*d.settings_sidebar[i]);
  });
  close("Cancel");
  EXPECT_EQ(file(SETTINGS()), settings_before);
  EXPECT_EQ(file(CLIPBOARD_DIR() / "details.json"), snippets_before);
  EXPECT_EQ(api_key(), "sk-kept-key-123");
  EXPECT_EQ(mac::launches_at_login(), login_before);
  EXPECT_EQ(mac::vscode_accessible(), vscode_before);
}

TEST_F(SettingsDialog, NumbersTypedAsTextAreReadLeniently) {
  struct Case {
    const char* keep;
    long long kept;
    const char* cap;
    long long capped;
    const char* shown_next;
  } cases[] = {
      {"", 200, "2,5", 2'500'000, "2.5"},
      {"0", 200, "junk", 0, ""},
      {"-7", 200, "", 0, ""},
      {"37 items", 37, "0.25", 250'000, "0.25"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keep);
    ASSERT_TRUE(open());
    edit([&](SettingsWindow& d) {
      d.size_field->set_string_value(c.keep);
      d.cap_field->set_string_value(c.cap);
    });
    close("Save");
    const auto s = core::load_config();
    EXPECT_EQ(s["clipboard_size"], c.kept);
    EXPECT_EQ(s["monthly_token_cap"], c.capped);
    auto again = open();
    std::string shown;
    edit([&](SettingsWindow& d) { shown = d.cap_field->string_value(); });
    EXPECT_EQ(shown, c.shown_next);
    close("Cancel");
  }
}

TEST_F(SettingsDialog, AVendorsDefaultsReplaceOnlyADefaultOrNothing) {
  struct Case {
    const char* url;
    const char* model;
    long pick;  // 0 Apple, 1 Anthropic, 2 OpenAI
    const char* want_url;
    const char* want_model;
  } cases[] = {
      {"https://api.openai.com/v1/chat/completions", "gpt-5-mini", 1,
       "https://api.anthropic.com/v1/messages", "claude-opus-5"},
      {"", "", 1, "https://api.anthropic.com/v1/messages", "claude-opus-5"},
      {"https://mine.example/v1", "my-model", 1, "https://mine.example/v1", "my-model"},
      {"https://mine.example/v1", "gpt-5-mini", 2, "https://mine.example/v1", "gpt-5-mini"},
      {"https://api.anthropic.com/v1/messages", "claude-opus-5", 0, "", ""},
  };
  ASSERT_TRUE(open());
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.url) + " / " + c.model);
    std::string url, model;
    bool url_hidden = false, note_hidden = false;
    edit([&](SettingsWindow& d) {
      d.url_field->set_string_value(c.url);
      d.model_field->set_string_value(c.model);
      d.vendor_pop_up->sim_pick(c.pick);
      url = d.url_field->string_value();
      model = d.model_field->string_value();
      url_hidden = d.url_field->hidden && d.cap_field->hidden && d.key_field->hidden;
      note_hidden = d.apple_note->hidden;
    });
    EXPECT_EQ(url, c.want_url);
    EXPECT_EQ(model, c.want_model);
    EXPECT_EQ(url_hidden, c.pick == 0);
    EXPECT_EQ(note_hidden, c.pick != 0);
  }
}

TEST_F(SettingsDialog, SaveDropsBlankRowsAndSavesTheToolbarOffWithItsBoxOff) {
  ASSERT_TRUE(open());
  edit([](SettingsWindow& d) {
    d.toolbar_pop_up->sim_pick(1);
    d.toolbar_box->perform_click();
    d.commands = {{{"name", " Shout "}, {"prompt", " In capitals "}, {"key", "combo:1:2:x"}},
                  {{"name", "Half"}, {"prompt", "  "}},
                  {{"name", ""}, {"prompt", "No name"}}};
    d.apps = {" Xcode ", "", "   "};
    d.details = {{{"name", "addr"}, {"value", "1 Main St"}}, {{"name", " "}, {"value", "lost"}}};
    d.mcp = {{{"name", "A"}, {"url", "https://a.example"}}, {{"name", "B"}, {"url", ""}}};
  });
  close("Save");
  const auto s = core::load_config();
  EXPECT_EQ(s["toolbar"], "off");
  EXPECT_EQ(s["commands"],
            base::Json::parse(R"([{"name": "Shout", "prompt": "In capitals", "key": "combo:1:2:x"}])"));
  EXPECT_EQ(s["english_apps"], base::Json::parse(R"(["Xcode"])"));
  EXPECT_EQ(s["mcp_servers"], base::Json::parse(R"([{"name": "A", "url": "https://a.example"}])"));
  const auto rows = _load_details();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0]["name"], "addr");
}

TEST_F(SettingsDialog, SaveKeepsTheKeyInTheKeychainAndSwitchesTheLoginItem) {
  ASSERT_TRUE(open());
  const bool login = mac::launches_at_login();
  edit([](SettingsWindow& d) {
    d.key_field->set_string_value("sk-typed-key-789");
    d.login_box->perform_click();
    d.pause_stepper->sim_step(true);
  });
  close("Save");
  EXPECT_EQ(api_key(), "sk-typed-key-789");
  EXPECT_EQ(file(SETTINGS()).find("sk-typed-key-789"), std::string::npos);
  EXPECT_NE(mac::launches_at_login(), login);
  EXPECT_EQ(core::load_config()["autocomplete_ms"], 600);
}

// A file Save cannot replace: Settings says so, and stays open with what was typed.
struct UnsavedFile {
  const char* name;
  const char* file;  // in the home folder
  const char* told;
  bool key_held_back;  // the steps after the failed one wait for the next Save
};
class UnsavedSettings : public SettingsDialog, public ::testing::WithParamInterface<UnsavedFile> {};

TEST_P(UnsavedSettings, TheUserIsToldAndTheWindowStaysOpenWithTheEdits) {
  auto w = open();
  ASSERT_TRUE(w);
  edit([](SettingsWindow& d) {
    d.model_field->set_string_value("my-model");
    d.key_field->set_string_value("sk-not-yet");
  });
  const auto blocked = home.path() / GetParam().file;
  std::filesystem::create_directories(blocked.parent_path());
  ::testing::put_folder_in_place_of(blocked);
  platform::sim::answer_alert(0);
  on_main([&] { platform::sim::find_button(w->panel, "Save")->perform_click(); });
  ASSERT_TRUE(::testing::eventually([&] {
    bool back = false;
    // Once the user has been told: before Save is handled, the window is in front too.
    on_main([&] {
      back = app::modal_window() == w->panel && !platform::sim::alert_up() &&
             !platform::sim::shown_alerts().empty();
    });
    return back;
  }));
  const auto told = platform::sim::shown_alerts();
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].message_text, GetParam().told);
  EXPECT_NE(told[0].informative_text.find(GetParam().file), std::string::npos) << told[0].informative_text;
  EXPECT_EQ(dialog(), w);
  on_main([&] {
    EXPECT_TRUE(w->panel->visible());
    EXPECT_EQ(w->model_field->string_value(), "my-model");
  });
  EXPECT_EQ(api_key() == "(none)", GetParam().key_held_back);

  // Mended, the same window saves what was typed.
  std::filesystem::remove(blocked);
  close("Save");
  EXPECT_EQ(core::load_config()["model"], "my-model");
  EXPECT_EQ(api_key(), "sk-not-yet");
  EXPECT_TRUE(std::filesystem::is_regular_file(blocked));
}

INSTANTIATE_TEST_SUITE_P(
    Save, UnsavedSettings,
    ::testing::Values(UnsavedFile{"TheSettingsFile", ".kelbrin.json", "Could not save the settings", true},
                      UnsavedFile{"TheSnippetsFile", ".kelbrin_clipboard/details.json",
                                  "Could not save the snippets", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsDialog, TheStepperHoldsItsBoundsAndLabelsItsValue) {
  core::save_config({{"autocomplete_ms", 3000}});
  ASSERT_TRUE(open());
  std::string label;
  int value = 0;
  edit([&](SettingsWindow& d) {
    d.pause_stepper->sim_step(true);
    value = d.pause_stepper->integer_value();
    label = d.pause_label->string_value();
  });
  EXPECT_EQ(value, 3000) << "no wrapping";
  EXPECT_EQ(label, "3000 ms");
}

TEST_F(SettingsDialog, OpenedFromTheChatItShowsTheAssistantPageWithItsButtonOn) {
  auto w = open("Assistant");
  ASSERT_TRUE(w);
  long shown = -1;
  std::vector<int> states;
  std::string tab_after;
  edit([&](SettingsWindow& d) {
    shown = d.settings_tabs->index_of_selected_item();
    for (auto& b : d.settings_sidebar) states.push_back(b->state);
    tab_after = app_delegate().settings_tab;
  });
  EXPECT_EQ(shown, 4);
  EXPECT_EQ(states, (std::vector<int>{0, 0, 0, 0, 1, 0, 0, 0, 0, 0}));
  EXPECT_EQ(tab_after, "") << "cleared at every opening";
  edit([](SettingsWindow& d) { d.pickTab(*d.settings_sidebar[1]); });
  states.clear();
  edit([&](SettingsWindow& d) {
    shown = d.settings_tabs->index_of_selected_item();
    for (auto& b : d.settings_sidebar) states.push_back(b->state);
  });
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(states, (std::vector<int>{0, 1, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(SettingsDialog, ReturnIsSaveAndCancelHasNoKey) {
  ASSERT_TRUE(open());
  std::string cancel_key = "?";
  edit([&](SettingsWindow& d) {
    d.boxes["auto_convert"]->perform_click();
    cancel_key = platform::sim::find_button(d.panel, "Cancel")->key_equivalent;
  });
  EXPECT_EQ(cancel_key, "");
  on_main([] { platform::sim::press(platform::KEY_RETURN, 0, "\r"); });
  ASSERT_TRUE(::testing::eventually([&] { return dialog() == nullptr; }));
  EXPECT_EQ(core::load_config()["auto_convert"], false);
}

TEST_F(SettingsDialog, OnTheTerminalItShowsItsPageAndItsNumberedButtonsReachTheSidebarAndCancel) {
  core::save_config({{"auto_convert", true}});
  ASSERT_TRUE(open());
  std::string screen;
  int typing = 0, cancel = 0;
  on_main([&] {
    screen = platform::terminal::draw_windows();
    const auto numbered = platform::terminal::numbered_views(settings_window()->panel);
    for (std::size_t i = 0; i < numbered.size(); ++i) {
      const auto button = std::dynamic_pointer_cast<platform::Button>(numbered[i]);
      if (button && button->title == "Typing") typing = int(i) + 1;
      if (button && button->title == "Cancel") cancel = int(i) + 1;
    }
  });
  EXPECT_NE(screen.find("\u2610 Open at login"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("Switch Hebrew"), std::string::npos) << "only the page shown";
  ASSERT_GT(typing, 0);
  ASSERT_GT(cancel, 0);
  on_main([&] {
    platform::terminal::press_numbered_button(typing);
    screen = platform::terminal::draw_windows();
  });
  EXPECT_NE(screen.find("\u2611 Switch Hebrew"), std::string::npos) << screen;
  on_main([&] { platform::terminal::press_numbered_button(cancel); });
  EXPECT_TRUE(::testing::eventually([&] { return dialog() == nullptr; }));
}

TEST_F(SettingsDialog, QuittingWithTheDialogOpenClosesItWithoutSaving) {
  ASSERT_TRUE(open());
  edit([](SettingsWindow& d) { d.language->sim_pick(1); });
  app::terminate();
  main_thread.join();  // the application's run ends, the modal dialog's with it
  EXPECT_FALSE(settings_window());
  EXPECT_FALSE(app::modal_window());
  EXPECT_EQ(core::load_config()["language"], "en");
  start_main_thread();
}

TEST_F(SettingsDialog, OpeningWhileAnAlertIsUpFrontsTheAlertAndOpensNothing) {
  platform::main_run_loop().perform(
      [] { platform::run_modal_alert({"Busy", "", {"OK"}}); }, platform::DefaultRunLoopMode);
  ASSERT_TRUE(::testing::eventually([] { return platform::sim::alert_up(); }));
  on_main([] { app::hide(); });
  on_main([] {
    app_delegate().settings_tab = "AI";
    open_settings();
  });
  EXPECT_EQ(dialog(), nullptr);
  bool active = false;
  std::string tab = "?";
  on_main([&] {
    active = app::is_active();
    tab = app_delegate().settings_tab;
  });
  EXPECT_TRUE(active);
  EXPECT_EQ(tab, "");
  platform::sim::answer_alert(0);
  ASSERT_TRUE(::testing::eventually([] { return !platform::sim::alert_up(); }));
}

TEST_F(SettingsDialog, ALanguageChangeIsSavedWithTheFormsOfEachPage) {
  ASSERT_TRUE(open());
  edit([](SettingsWindow& d) {
    d.language->sim_pick(1);
    d.spell_pop_up->sim_pick(1);
  });
  close("Save");
  const auto s = core::load_config();
  EXPECT_EQ(s["language"], "he");
  EXPECT_EQ(s["spell_mode"], "submit");
  core::save_config({{"language", "en"}});
}

// ---- The live pages

class LivePages : public SettingsDialog {
 protected:
  void SetUp() override {
    SettingsDialog::SetUp();
    clock = use_test_clock();
    backend->answer(core::Op::permissions, core::TextMap{{"Accessibility", "allowed"}});
  }
  std::string text_of(std::shared_ptr<_PageText> SettingsWindow::*view) {
    std::string t;
    edit([&](SettingsWindow& d) { t = ((d).*view)->string(); });
    return t;
  }
  std::shared_ptr<base::TestClock> clock;
};

TEST_F(LivePages, OpeningOnPermissionsShowsCheckingThenTheList) {
  std::atomic<bool> release{false};
  backend->script<core::TextMap()>(core::Op::permissions, [&] {
    while (!release) std::this_thread::yield();
    return core::TextMap{{"Accessibility", "allowed"}};
  });
  ASSERT_TRUE(open("Permissions"));
  EXPECT_EQ(text_of(&SettingsWindow::permissions_text), "Checking\u2026");
  release = true;
  ASSERT_TRUE(::testing::eventually(
      [&] { return text_of(&SettingsWindow::permissions_text).find("Accessibility") != std::string::npos; }));
}

TEST_F(LivePages, APermissionLinkSwitchesTheLoginItemAndRefreshesNowAndFifteenSecondsLater) {
  ASSERT_TRUE(open("Permissions"));
  ASSERT_TRUE(::testing::eventually([&] { return backend->count("permissions") >= 1; }));
  const bool login = mac::launches_at_login();
  backend->forget_calls();
  bool handled = false, other = true;
  edit([&](SettingsWindow& d) {
    other = d.textView_clickedOnLink("https://example.com");
    handled = d.textView_clickedOnLink("kelbrin-permission:Start%20at%20Login?" +
                                       std::string(login ? "allowed" : "not%20allowed"));
  });
  EXPECT_FALSE(other);
  EXPECT_TRUE(handled);
  ASSERT_TRUE(::testing::eventually([&] { return clock->waiters() > 0; })) << "the 15 s wait";
  ASSERT_TRUE(::testing::eventually([&] { return backend->count("permissions") == 1; }));
  int ticked = -1;
  ASSERT_TRUE(::testing::eventually([&] {
    edit([&](SettingsWindow& d) { ticked = d.login_box->state; });
    return ticked == (login ? 0 : 1);
  }));
  clock->advance(PERMISSIONS_SECOND_LOOK - 0.5);
  EXPECT_EQ(backend->count("permissions"), 1);
  clock->advance(0.5);
  ASSERT_TRUE(::testing::eventually([&] { return backend->count("permissions") == 2; }));
  close("Cancel");
  EXPECT_NE(mac::launches_at_login(), login) << "Cancel keeps the switch";
}

TEST_F(LivePages, PermissionLinesAreCutAndDimmedAndTheClosingNoteIsSetApart) {
  const std::string report =
      "\u274C [**Accessibility**](kelbrin-permission:Accessibility?not%20allowed)\n\n"
      "\u2B1C [**Calendar**](kelbrin-permission:Calendar?not%20allowed): the calendar in the chat\n\n"
      "Click a box to turn it on.";
  const auto page = _permissions_page(report);
  bool underlined = false;
  page.enumerate_runs([&](platform::NSRange, const platform::TextAttributes& a) {
    underlined = underlined || a.underline != 0;
  });
  EXPECT_FALSE(underlined);
  const auto lines = _paragraph_styles(page);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_TRUE(lines[0].style.truncates_tail);
  EXPECT_EQ(lines[0].style.paragraph_spacing, 2);
  EXPECT_EQ(lines[0].style.paragraph_spacing_before, 0);
  EXPECT_FALSE(lines[2].style.truncates_tail) << "the closing explanation wraps";
  EXPECT_EQ(lines[2].style.paragraph_spacing_before, 10);
  const std::u16string text = page.string16();
  const long colon = long(text.find(u": the"));
  ASSERT_GT(colon, 0);
  const platform::Color dim{150 / 255.0, 156 / 255.0, 190 / 255.0, 1};
  EXPECT_NE(page.attributes_at(colon).foreground, dim) << "the colon keeps the name's colour";
  EXPECT_EQ(page.attributes_at(colon + 1).foreground, dim);
  EXPECT_EQ(page.attributes_at(lines[2].start).foreground, dim);
  EXPECT_NE(page.attributes_at(lines[1].start + 3).foreground, dim);
}

TEST_F(LivePages, LineStylesSkipEmptyLinesButCountThem) {
  platform::TextAttributes styled;
  styled.paragraph_style = platform::ParagraphStyle{};
  styled.paragraph_style->paragraph_spacing = 7;
  platform::AttributedString s("ab\n\n", {});
  s.append("cd", styled);
  const auto lines = _paragraph_styles(s);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].start, 0);
  EXPECT_EQ(lines[0].length, 2);
  EXPECT_EQ(lines[1].start, 4);
  EXPECT_EQ(lines[1].style.paragraph_spacing, 7);
  EXPECT_EQ(lines[0].style, platform::ParagraphStyle{}) << "a new default style";
}

TEST_F(LivePages, ButtonsThatAskDoNothingOnCancel) {
  core::save_config({{"control_allowed", {"Safari"}}, {"mcp_allowed", {"https://a"}}});
  const std::string before = file(SETTINGS());
  ASSERT_TRUE(open());
  for (int i = 0; i < 3; ++i) platform::sim::answer_alert(1);
  edit([](SettingsWindow& d) {
    d.resetAllowed();
    d.forgetMessages();
    d.chooseNudges();
  });
  EXPECT_EQ(file(SETTINGS()), before);
  const auto shown = platform::sim::shown_alerts();
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[2].message_text, "Tell me before I ask");
  ASSERT_TRUE(shown[2].accessory);
  EXPECT_EQ(shown[2].accessory->frame().width, 380);
  EXPECT_EQ(shown[2].accessory->frame().height, 24 * 8);
}

TEST_F(LivePages, TheNudgeKindsSaveEveryBoxAtOnceAndCancelKeepsThem) {
  ASSERT_TRUE(open());
  platform::sim::answer_alert(0, [](platform::View& accessory) {
    auto box = std::dynamic_pointer_cast<platform::Button>(accessory.subviews()[2]);
    box->perform_click();  // "Offer to record an online meeting" off
  });
  edit([](SettingsWindow& d) { d.chooseNudges(); });
  close("Cancel");
  const auto kinds = core::load_config()["nudge_kinds"];
  EXPECT_EQ(kinds["record"], false);
  EXPECT_EQ(kinds["leave"], true);
}

TEST_F(LivePages, DebugOnTwiceMakesThePrivateLogOnceAndOpensConsoleEachTime) {
  const bool was = core::debug_on();
  core::set_debug(false);
  std::filesystem::remove(core::DEBUG_PATH());
  ASSERT_TRUE(open());
  edit([](SettingsWindow& d) { d.debug_box->perform_click(); });
  ASSERT_TRUE(base::files::exists(core::DEBUG_PATH()));
  struct stat st {};
  ::stat(core::DEBUG_PATH().c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  base::files::write_atomic(core::DEBUG_PATH(), "kept\n", 0600);
  edit([](SettingsWindow& d) { d.debug_box->perform_click(); });
  EXPECT_FALSE(core::debug_on());
  edit([](SettingsWindow& d) { d.debug_box->perform_click(); });
  EXPECT_TRUE(core::debug_on());
  EXPECT_EQ(*base::files::read(core::DEBUG_PATH()), "kept\n") << "made once, never emptied";
  const auto runs = platform::sim::program_runs("open");
  ASSERT_EQ(runs.size(), 2u) << "turning it off opens nothing";
  EXPECT_EQ(runs[0], (std::vector<std::string>{"-a", "Console", core::DEBUG_PATH().string()}));
  close("Cancel");
  core::set_debug(was);
}

TEST_F(LivePages, ClearHistoryEmptiesTheHistoryAndKeepsThePinned) {
  on_main([] {
    _load_clips() = {{"pinned", {{{"text", "keep me"}}}}, {"history", {{{"text", "old"}}}}};
    _save_clips();
  });
  ASSERT_TRUE(open());
  edit([](SettingsWindow& d) { d.clearClipboard(); });
  close("Cancel");
  const auto stored = base::Json::parse(*base::files::read(CLIPBOARD_DIR() / "history.json"));
  EXPECT_EQ(stored["history"], base::Json::array());
  EXPECT_EQ(stored["pinned"].size(), 1u);
  on_main([] { _forget_clips(); });
}

// ---- Pictures of every page, in English and in Hebrew, into pictures/ of the build folder.

class SettingsGallery : public SettingsDialog, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    core::save_config({{"language", GetParam()}, {"vendor", "anthropic"}});
    SettingsDialog::SetUp();
  }
  void TearDown() override {
    SettingsDialog::TearDown();
    core::save_config({{"language", "en"}});
  }
};

TEST_P(SettingsGallery, EveryPage) {
  _save_details({{{"name", "addr"}, {"value", "1 Main St"}}});
  ASSERT_TRUE(open());
  const bool he = std::string(GetParam()) == "he";
  for (std::size_t i = 0; i < SETTINGS_PAGES.size(); ++i) {
    SCOPED_TRACE(std::string(SETTINGS_PAGES[i]));
    platform::pictures::Picture picture;
    platform::Rect sidebar, save, card;
    edit([&](SettingsWindow& d) {
      d.pickTab(*d.settings_sidebar[i]);
      picture = platform::pictures::draw_window(*d.panel, 2);
      sidebar = d.settings_sidebar[i]->frame();
      save = platform::sim::find_button(d.panel, tr("Save"))->frame();
      card = d.settings_tabs->superview()->frame();
    });
    std::string name = base::text::lower(std::string(SETTINGS_PAGES[i]));
    ::testing::add_to_gallery("settings-" + name + "-" + GetParam() + ".png", picture);
    EXPECT_EQ(picture.pixels_wide, 2 * 1056);
    EXPECT_EQ(picture.pixels_high, 2 * 794);
    EXPECT_EQ(sidebar.y, 80 + 564 - 32 - 36.0 * double(i));
    EXPECT_EQ(sidebar.x, he ? 868 : 28);
    EXPECT_EQ(save.x, he ? 28 : 888);
    EXPECT_EQ(card.x, he ? 28 : 204);
    bool page_title = false;
    for (const auto& line : picture.record.lines)
      page_title = page_title || line.text == tr(std::string(SETTINGS_PAGES[i]));
    EXPECT_TRUE(page_title);
  }
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, SettingsGallery, ::testing::Values("en", "he"));

}  // namespace
}  // namespace ui
