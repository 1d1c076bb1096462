#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>

#include "agent/mcp.h"
#include "agent/mcp_sign_in.h"
#include "agent/skills.h"
#include "base/digest.h"
#include "base/files.h"
#include "base/process.h"
#include "base/text.h"
#include "build_paths.h"
#include "core/settings.h"
#include "platform/kit/open_panel.h"
#include "platform/pictures/window_picture.h"
#include "testing/fixtures/temp_home.h"
#include "testing/gallery.h"
#include "testing/mcp_peer.h"
#include "testing/zip_file.h"
#include "ui/clipboard_store.h"
#include "ui/mcp_list.h"
#include "ui/settings_lists.h"
#include "ui/settings_test_fixture.h"
#include "ui/snippets.h"
#include "ui/tray.h"

namespace ui {
namespace {

namespace fs = std::filesystem;
using namespace testing_settings;
namespace app = platform::application;
using base::Json;
using platform::sim::on_main;

// The text of a cell as its table shows it.
std::string cell(const platform::TableView& table, const std::string& column, long row) {
  auto view = table.view_at_column_row(table.column_with_identifier(column), row);
  auto field = std::dynamic_pointer_cast<platform::TextField>(view);
  return field ? field->string_value() : "(none)";
}

// Types into the cell being edited and moves the first responder on, as a click elsewhere does.
void type_into_edited_cell(SettingsWindow& d, platform::TableView& table, const std::string& text) {
  auto field = std::dynamic_pointer_cast<platform::TextField>(
      table.view_at_column_row(table.edited_column(), table.edited_row()));
  ASSERT_TRUE(field && field->current_editor());
  field->set_string_value(text);
  d.panel->make_first_responder(nullptr);
}

// ---- Exceptions and AI commands

TEST_F(SettingsDialog, SeveralAlwaysEnglishRowsAreRemovedAtOnceAndPlusEditsANewRow) {
  core::save_config({{"english_apps", {"Terminal", "Xcode", "iTerm2", "Code"}}});
  ASSERT_TRUE(open("Exceptions"));
  edit([](SettingsWindow& d) {
    auto& t = *d.apps_table.table;
    t.sim_click_row(0);
    t.sim_click_row(2, platform::EventModifierCommand);
    d.apps_table.add_or_remove(1);
    EXPECT_EQ(d.apps, Json({"Xcode", "Code"}));
    EXPECT_TRUE(t.selected_row_indexes().empty());
    d.apps_table.add_or_remove(1);  // nothing selected: nothing removed
    EXPECT_EQ(d.apps.size(), 2u);
    d.apps_table.add_or_remove(0);
    EXPECT_EQ(t.edited_row(), 2);
    type_into_edited_cell(d, t, "  Ghostty ");
    EXPECT_EQ(cell(t, "app", 2), "  Ghostty ");
  });
  close("Save");
  EXPECT_EQ(core::load_config()["english_apps"], Json({"Xcode", "Code", "Ghostty"}));
}

TEST_F(SettingsDialog, BuiltInCommandsComeFirstReadOnlyAndRemovingOneBeeps) {
  core::save_config({{"commands", {{{"name", "Formal"}, {"prompt", "Make it formal"}, {"key", "alt_r"}}}}});
  ASSERT_TRUE(open("AI"));
  const long built_in = long(BUILT_IN.size());
  edit([&](SettingsWindow& d) {
    auto& t = *d.commands_table.table;
    ASSERT_EQ(t.number_of_rows(), built_in + 1);
    EXPECT_EQ(cell(t, "name", 0), "Summarize");
    EXPECT_EQ(cell(t, "prompt", 0), std::string(BUILT_IN[0].note));
    EXPECT_EQ(cell(t, "prompt", built_in), "Make it formal");
    EXPECT_FALSE(d.command_list->row(0));
    t.edit_column_row(0, 1);
    EXPECT_EQ(t.edited_row(), -1) << "a built-in command is not edited";
    const int beeps = app::sim::beeps();
    t.sim_click_row(1);
    d.commands_table.add_or_remove(1);
    EXPECT_EQ(app::sim::beeps(), beeps + 1);
    EXPECT_EQ(t.number_of_rows(), built_in + 1);
    d.commands_table.add_or_remove(0);
    EXPECT_EQ(t.edited_row(), built_in + 1) << "below the built-ins and the user's rows";
    EXPECT_EQ(t.edited_column(), 0);
    type_into_edited_cell(d, t, "Shorter");
    t.edit_column_row(1, built_in + 1);
    type_into_edited_cell(d, t, "Make it shorter");
    t.sim_click_row(built_in);
    d.commands_table.add_or_remove(1);
  });
  close("Save");
  EXPECT_EQ(core::load_config()["commands"],
            Json::parse(R"([{"name": "Shorter", "prompt": "Make it shorter", "key": null}])"));
}

// ---- Snippets

class Snippets : public SettingsDialog {
 protected:
  void SetUp() override {
    SettingsDialog::SetUp();
    fs::create_directories(home / "pictures");
    picture = home / "pictures" / "Logo.PNG";
    base::files::write_atomic(picture, std::string("\x89PNG\r\n\x1a\n fake logo", 18));
  }
  void TearDown() override {
    SettingsDialog::TearDown();
    platform::sim::reset_open_panels();
  }
  // The copy's name: the first 16 hexadecimal digits of the SHA-1 and the lower-cased extension.
  std::string content_name(const fs::path& file) {
    return base::digest::sha1_hex(*base::files::read(file)).substr(0, 16) + ".png";
  }
  fs::path picture;
};

TEST_F(Snippets, PlusTwiceGivesOneBlankRowAndMinusSelectsTheRowInItsPlace) {
  _save_details({{{"name", "addr"}, {"text", "1 Main St"}}, {{"name", "mail"}, {"text", "a@b.c"}}});
  ASSERT_TRUE(open("Clipboard"));
  edit([](SettingsWindow& d) {
    auto& t = *d.details_table.table;
    d.details_table.add_or_remove(0);
    d.details_table.add_or_remove(0);
    EXPECT_EQ(d.details.size(), 3u);
    EXPECT_EQ(t.edited_row(), 2);
    EXPECT_EQ(t.selected_row(), 2);
    t.sim_click_row(1);
    d.details_table.add_or_remove(1);
    EXPECT_EQ(t.selected_row(), 1) << "the blank row, now where the removed one was";
    d.details_table.add_or_remove(1);
    EXPECT_EQ(t.selected_row(), 0) << "the last row removed: the one before it";
    EXPECT_EQ(d.details, Json::parse(R"([{"name": "addr", "text": "1 Main St"}])"));
  });
}

TEST_F(Snippets, DraggingTheFirstRowOntoTheThirdsUpperEdgeLeavesItSecond) {
  _save_details({{{"name", "a"}, {"text", "1"}}, {{"name", "b"}, {"text", "2"}}, {{"name", "c"}, {"text", "3"}}});
  ASSERT_TRUE(open("Clipboard"));
  edit([](SettingsWindow& d) {
    auto t = d.details_table.table;
    EXPECT_TRUE(t->sim_drop_rows(t, {0}, 2, platform::DropOperation::Above));
    std::vector<std::string> names;
    for (const auto& row : d.details) names.push_back(row["name"]);
    EXPECT_EQ(names, (std::vector<std::string>{"b", "a", "c"}));
    EXPECT_EQ(t->selected_row(), 1);
    // Onto a row is taken as above it; from below, the row lands at the drop row.
    EXPECT_TRUE(t->sim_drop_rows(t, {2}, 0, platform::DropOperation::On));
    names.clear();
    for (const auto& row : d.details) names.push_back(row["name"]);
    EXPECT_EQ(names, (std::vector<std::string>{"c", "b", "a"}));
    // Rows of another table are not taken.
    platform::pasteboard::Item elsewhere;
    elsewhere.set_data(std::string(SNIPPET_ROW_TYPE), "0");
    EXPECT_FALSE(t->sim_drop_rows(nullptr, {}, 2, platform::DropOperation::Above, elsewhere));
    EXPECT_FALSE(t->sim_drop_rows(d.apps_table.table, {0}, 2, platform::DropOperation::Above));
  });
}

TEST_F(Snippets, ChooseImageCopiesAtOnceAndThePlaceholderIsNeverStored) {
  _save_details({{{"name", "logo"}, {"trigger", ";logo"}, {"run", true}, {"text", "old"}},
                 {{"name", "sig"}, {"text", "Regards"}}});
  ASSERT_TRUE(open("Clipboard"));
  platform::sim::answer_open_panel(std::vector<std::string>{picture.string()});
  const std::string copy = content_name(picture);
  edit([&](SettingsWindow& d) {
    auto& t = *d.details_table.table;
    t.sim_click_row(0);
    d.details_table.buttons[0]->perform_click();
    EXPECT_TRUE(fs::exists(DETAILS_FILES() / copy)) << "copied before any Save";
    Json picture_row = Json::parse(R"({"name": "logo", "trigger": ";logo", "run": true})");
    picture_row["image"] = copy;
    EXPECT_EQ(d.details[0], picture_row);
    EXPECT_EQ(cell(t, "value", 0), "\U0001F5BC Image (Choose Image\u2026 replaces it)");
    EXPECT_EQ(std::dynamic_pointer_cast<platform::Button>(t.view_at_column_row(2, 0))->state, 1);
    // Leaving the placeholder as it is keeps the picture.
    t.edit_column_row(3, 0);
    d.panel->make_first_responder(nullptr);
    EXPECT_EQ(d.details[0]["image"], copy);
    // Typing over it makes a text row.
    t.edit_column_row(3, 0);
    type_into_edited_cell(d, t, "Just text");
    EXPECT_EQ(d.details[0], Json::parse(R"({"name": "logo", "trigger": ";logo", "run": true, "text": "Just text"})"));
  });
  const auto shown = platform::sim::shown_open_panels();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].allowed_content_types, (std::vector<std::string>{"public.image", "com.adobe.pdf"}));
  EXPECT_FALSE(shown[0].can_choose_directories);
  close("Save");
  EXPECT_FALSE(fs::exists(DETAILS_FILES() / copy)) << "no row names the copy: the save prunes it";
}

TEST_F(Snippets, TheRunBoxSetsAndRemovesRun) {
  _save_details({{{"name", "ls"}, {"text", "ls -la"}}});
  ASSERT_TRUE(open("Clipboard"));
  edit([](SettingsWindow& d) {
    auto box = [&] {
      return std::dynamic_pointer_cast<platform::Button>(d.details_table.table->view_at_column_row(2, 0));
    };
    box()->perform_click();
    EXPECT_EQ(d.details[0]["run"], true);
    box()->perform_click();
    EXPECT_FALSE(d.details[0].contains("run"));
  });
}

// ---- MCP servers

class McpServers : public SettingsDialog {
 protected:
  void TearDown() override {
    SettingsDialog::TearDown();
    for (const auto& url : used) agent::mcp::forget(url);
  }
  std::string status_of(const std::string& url) {
    std::string text;
    edit([&](SettingsWindow& d) {
      auto it = d.mcp_list->status.find(url);
      text = it == d.mcp_list->status.end() ? "" : it->second;
    });
    return text;
  }
  // Waits until the server's status is no longer a check under way.
  std::string settled_status(const std::string& url) {
    std::string text;
    auto settled = [&] {
      text = status_of(url);
      return !text.empty() && !text.starts_with("Checking") && !text.starts_with("Connecting");
    };
    // A server started on a loaded machine may take a while: a few waits in a row.
    bool done = false;
    for (int i = 0; i < 6 && !done; ++i) done = ::testing::eventually(settled);
    EXPECT_TRUE(done) << url;
    return text;
  }
  void list(const std::vector<std::pair<std::string, std::string>>& servers) {
    Json rows = Json::array();
    for (const auto& [name, url] : servers) {
      rows.push_back({{"name", name}, {"url", url}});
      used.push_back(url);
    }
    core::save_config({{"mcp_servers", rows}});
  }
  std::vector<std::string> used;
};

TEST(McpStatusText, SaysWhatTheCheckFoundCutTo200Characters) {
  EXPECT_EQ(mcp_status_text(true, "12 tools"), "Connected: 12 tools");
  EXPECT_EQ(mcp_status_text(false, "Needs sign in: Connect"), "Needs sign in: Connect");
  EXPECT_EQ(mcp_status_text(false, "Needs sign in, and more"), "Needs sign in: Connect");
  const std::string long_words(300, 'x');
  const std::string failed = mcp_status_text(false, "\u05e9" + long_words);
  EXPECT_EQ(base::text::length(failed), 200u);
  EXPECT_TRUE(failed.starts_with("Failed: \u05e9xx"));
}

class McpStatusWords : public ::testing::TempHomeTest {};

TEST_F(McpStatusWords, AKeyHeldBackIsSaidAsItselfInBothLanguages) {
  const std::string withheld(agent::mcp::KEY_WITHHELD);
  EXPECT_EQ(mcp_status_text(false, withheld), "Key not sent: only over https or to this Mac");
  core::save_config({{"language", "he"}});
  EXPECT_EQ(mcp_status_text(false, withheld), "המפתח לא נשלח: רק ב-https או ל-Mac הזה");
}

TEST_F(McpServers, RealServersOverStdioAndHttpReadConnectedOrFailedOrNeedsSignIn) {
  if (!base::find_program("node")) GTEST_SKIP() << "node is not installed: the MCP peers cannot run";
  if (auto why = ::testing::mcp_peers_missing()) FAIL() << *why;
  ::testing::BashLoginShell shell;
  const fs::path record = home / "record.jsonl";
  ::testing::McpHttpPeer::Options http_options;
  http_options.record = record;
  ::testing::McpHttpPeer http(::testing::McpHttpPeer::Kind::Fixture, http_options);
  ::testing::McpHttpPeer::Options guarded_options;
  guarded_options.token = "letmein";
  ::testing::McpHttpPeer guarded(::testing::McpHttpPeer::Kind::Fixture, guarded_options);
  const std::string stdio = ::testing::fixture_command(record);
  const std::string unreachable = "http://127.0.0.1:9/mcp";
  list({{"Local", stdio}, {"Remote", http.url()}, {"Closed", unreachable}, {"Guarded", guarded.url()}});
  ASSERT_TRUE(open("Assistant"));
  EXPECT_TRUE(settled_status(stdio).starts_with("Connected: ")) << status_of(stdio);
  EXPECT_TRUE(settled_status(http.url()).starts_with("Connected: ")) << status_of(http.url());
  const std::string failed = settled_status(unreachable);
  EXPECT_TRUE(failed.starts_with("Failed: ")) << failed;
  EXPECT_LE(base::text::length(failed), 200u);
  EXPECT_EQ(settled_status(guarded.url()), "Needs sign in: Connect");
  edit([&](SettingsWindow& d) { EXPECT_EQ(cell(*d.mcp_table.table, "status", 3), "Needs sign in: Connect"); });
  close("Cancel");
}

TEST_F(McpServers, AddPopularSelectsAndConnectsAListedServerWhateverItsTrailingSlash) {
  const std::string github = std::string(agent::mcp::POPULAR[0].endpoint);  // ends in "/"
  list({{"Mine", github.substr(0, github.size() - 1)}});
  ASSERT_TRUE(open());  // the Assistant page is not shown: nothing is checked yet
  std::mutex mu;
  std::vector<std::string> connected;
  edit([&](SettingsWindow& d) {
    EXPECT_TRUE(d.mcp_list->status.empty());
    d.mcp_list->connect_how = [&mu, &connected](const std::string& url) {
      std::lock_guard lock(mu);
      connected.push_back(url);
      return std::pair<bool, std::string>{true, "3 tools"};
    };
    d.mcp_list->status_how = d.mcp_list->connect_how;
    auto pull_down = std::static_pointer_cast<platform::PopUpButton>(d.mcp_table.buttons[3]);
    EXPECT_EQ(pull_down->item_titles().size(), agent::mcp::POPULAR.size() + 1);
    pull_down->sim_pick(1);
    EXPECT_EQ(d.mcp.size(), 1u);
    EXPECT_EQ(d.mcp_table.table->selected_row(), 0);
    EXPECT_EQ(d.mcp_list->status[github.substr(0, github.size() - 1)],
              "Connecting\u2026 (sign in in your browser if it opens)");
    pull_down->sim_pick(6);  // Notion
    EXPECT_EQ(d.mcp.size(), 2u);
    EXPECT_EQ(d.mcp[1], Json({{"name", "Notion"}, {"url", "https://mcp.notion.com/mcp"}}));
    EXPECT_EQ(d.mcp_table.table->selected_row(), 1);
  });
  used.push_back("https://mcp.notion.com/mcp");
  EXPECT_EQ(settled_status("https://mcp.notion.com/mcp"), "Connected: 3 tools");
  EXPECT_EQ(settled_status(github.substr(0, github.size() - 1)), "Connected: 3 tools");
  std::lock_guard lock(mu);
  std::sort(connected.begin(), connected.end());
  EXPECT_EQ(connected, (std::vector<std::string>{github.substr(0, github.size() - 1),
                                                 "https://mcp.notion.com/mcp"}));
}

TEST_F(McpServers, AuthKeepsItsValuesInTheKeychainAndTheServerIsCheckedAgain) {
  const std::string url = "https://tools.example.com/mcp";
  list({{"Tools", url}, {"Local", "npx some-server"}});
  agent::mcp::save_credentials(url, {{"client_id", "kept-id"}});
  ASSERT_TRUE(open());
  std::atomic<int> checks = 0;
  edit([&](SettingsWindow& d) {
    d.mcp_list->status_how = [&checks, url](const std::string& checked) {
      if (checked == url) ++checks;
      return std::pair<bool, std::string>{true, "1 tool"};
    };
    d.mcp_list->status[url] = "Failed: before";
    d.mcp_table.table->select_row_indexes({1});
  });
  const int beeps = app::sim::beeps();
  edit([](SettingsWindow& d) {
    d.mcp_list->auth();  // a local command has no sign-in
    d.mcp_list->signOut();
  });
  EXPECT_EQ(app::sim::beeps(), beeps + 2);
  EXPECT_TRUE(platform::sim::shown_alerts().empty());
  std::string shown_id;
  platform::sim::answer_alert(0, [&](platform::View& accessory) {
    auto field = [&](std::size_t i) {
      return std::dynamic_pointer_cast<platform::TextField>(accessory.subviews().at(i));
    };
    shown_id = field(3)->string_value();
    EXPECT_TRUE(std::dynamic_pointer_cast<platform::SecureTextField>(accessory.subviews().at(1)));
    EXPECT_EQ(field(1)->placeholder_string, "Authorization: Bearer \u2026");
    field(1)->set_string_value("X-Api-Key: abc");
    field(3)->set_string_value("");
    field(5)->set_string_value(" s3cret ");
  });
  edit([](SettingsWindow& d) {
    d.pickTab(*d.settings_sidebar[4]);
    d.mcp_table.table->select_row_indexes({0});
    d.mcp_list->auth();
  });
  EXPECT_EQ(shown_id, "kept-id");
  const auto alerts = platform::sim::shown_alerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].message_text, "Sign in to this server");
  EXPECT_EQ(alerts[0].buttons, (std::vector<std::string>{"Save", "Cancel"}));
  EXPECT_EQ(alerts[0].accessory->frame(), (platform::Rect{0, 0, 420, 196}));
  EXPECT_EQ(agent::mcp::credentials(url), Json({{"header", "X-Api-Key: abc"}, {"client_secret", "s3cret"}}));
  EXPECT_EQ(settled_status(url), "Connected: 1 tool") << "forgotten, so checked again";
  EXPECT_EQ(checks, 1);
}

TEST_F(McpServers, PlusEditsANewServersNameAndEditsAreKeptTrimmed) {
  ASSERT_TRUE(open("Assistant"));
  edit([](SettingsWindow& d) {
    d.mcp_list->status_how = [](const std::string&) { return std::pair<bool, std::string>{false, "no"}; };
    auto& t = *d.mcp_table.table;
    d.mcp_table.add_or_remove(0);
    EXPECT_EQ(t.edited_row(), 0);
    EXPECT_EQ(t.edited_column(), 0);
    type_into_edited_cell(d, t, " Mine ");
    t.edit_column_row(2, 0);
    EXPECT_EQ(t.edited_row(), -1) << "the status is not edited";
    t.edit_column_row(1, 0);
    type_into_edited_cell(d, t, " npx tool ");
    EXPECT_EQ(d.mcp, Json::parse(R"([{"name": "Mine", "url": "npx tool"}])"));
    d.mcp_table.add_or_remove(1);
    EXPECT_TRUE(d.mcp.empty());
  });
  used.push_back("npx tool");
}

// ---- Skills

class SkillsTable : public SettingsDialog {
 protected:
  fs::path skill_folder(const std::string& name) {
    const fs::path p = home / "sources" / name;
    fs::create_directories(p);
    base::files::write_atomic(p / "SKILL.md", skill_md(name));
    return p;
  }
  static std::string skill_md(const std::string& name) {
    return "---\nname: " + name + "\ndescription: Helps with " + name + "\n---\n# " + name + "\n";
  }
  // Add Skill… answered with the path.
  void add(const fs::path& path) {
    platform::sim::answer_open_panel(std::vector<std::string>{path.string()});
    edit([](SettingsWindow& d) { d.skills.buttons[0]->perform_click(); });
  }
  std::vector<std::string> rows() {
    std::vector<std::string> names;
    edit([&](SettingsWindow& d) {
      for (long i = 0; i < d.skills.table->number_of_rows(); ++i)
        names.push_back(cell(*d.skills.table, "name", i) + ": " + cell(*d.skills.table, "description", i));
    });
    return names;
  }
};

TEST_F(SkillsTable, SkillsComeFromFoldersAndZipsAndAZipWithoutOneIsReported) {
  ASSERT_TRUE(open("Assistant"));
  add(skill_folder("pdf-forms"));
  ::testing::write_zip(home / "notes.zip", {{"notes/SKILL.md", skill_md("notes")}});
  add(home / "notes.zip");
  EXPECT_EQ(rows(), (std::vector<std::string>{"notes: Helps with notes", "pdf-forms: Helps with pdf-forms"}));
  EXPECT_TRUE(platform::sim::shown_alerts().empty());
  ::testing::write_zip(home / "empty.zip", {{"readme.txt", "nothing here"}});
  platform::sim::answer_alert(0);
  add(home / "empty.zip");
  const auto alerts = platform::sim::shown_alerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].message_text, "That isn't a skill");
  EXPECT_EQ(alerts[0].informative_text, "No SKILL.md with a name and description in it");
  EXPECT_EQ(alerts[0].buttons, std::vector<std::string>{"OK"});
  EXPECT_EQ(rows().size(), 2u);
  EXPECT_EQ(agent::skills::listed().size(), 2u) << "nothing kept of it";
  const auto panel = platform::sim::shown_open_panels().front();
  EXPECT_TRUE(panel.can_choose_directories);
  EXPECT_EQ(panel.allowed_content_types, (std::vector<std::string>{"zip", "skill", "public.folder"}));
  EXPECT_EQ(panel.message, "A skill's folder (with its SKILL.md), or its .zip or .skill file");
  close("Cancel");
  EXPECT_EQ(agent::skills::listed().size(), 2u) << "skills change at once, whatever ends the dialog";
}

TEST_F(SkillsTable, RemoveAsksFirstAndShowMakesTheFolder) {
  ASSERT_TRUE(open("Assistant"));
  edit([](SettingsWindow& d) { d.skills.buttons[2]->perform_click(); });
  EXPECT_TRUE(fs::is_directory(agent::skills::SKILLS_DIR()));
  EXPECT_EQ(platform::sim::opened_files(), std::vector<std::string>{agent::skills::SKILLS_DIR().string()});
  add(skill_folder("pdf-forms"));
  platform::sim::answer_alert(1);
  edit([](SettingsWindow& d) {
    d.skills.table->select_row_indexes({0});
    d.skills.buttons[1]->perform_click();
  });
  EXPECT_EQ(agent::skills::listed().size(), 1u);
  platform::sim::answer_alert(0);
  edit([](SettingsWindow& d) { d.skills.buttons[1]->perform_click(); });
  EXPECT_TRUE(agent::skills::listed().empty());
  EXPECT_TRUE(rows().empty());
  EXPECT_EQ(platform::sim::shown_alerts().back().message_text, "Remove pdf-forms?");
}

// ---- Pictures of the pages with tables, with rows, in English and in Hebrew, into pictures/ of
// the build folder.

class TablesGallery : public SettingsDialog, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    core::save_config({{"language", GetParam()}});
    SettingsDialog::SetUp();
  }
  void TearDown() override {
    SettingsDialog::TearDown();
    core::save_config({{"language", "en"}});
  }
};

TEST_P(TablesGallery, ShortcutsAssistantAndClipboardWithRows) {
  const std::string remote = "https://tools.example.com/mcp";
  core::save_config({{"chat_key", "combo:1179648:40:\u21e7\u2318K"},
                     {"mcp_servers", {{{"name", "Tools"}, {"url", remote}}, {{"name", "Files"}, {"url", "npx files"}}}}});
  const fs::path source = home / "sources" / "pdf-forms";
  fs::create_directories(source);
  base::files::write_atomic(source / "SKILL.md", "---\nname: pdf-forms\ndescription: Fills PDF forms\n---\n");
  agent::skills::add(source);
  _save_details({{{"name", "addr"}, {"trigger", ";addr"}, {"text", "1 Main St"}},
                 {{"name", "logo"}, {"image", "0123456789abcdef.png"}},
                 {{"name", "ls"}, {"run", true}, {"text", "ls -la"}}});
  ASSERT_TRUE(open());
  struct Page {
    const char* name;
    long index;
    std::string row_text;
  } pages[] = {{"shortcuts", 2, tr("Revise and complete in place")},
               {"assistant", 4, tr("Connected: {}").substr(0, tr("Connected: {}").find("{}")) + "2 tools"},
               {"clipboard", 5, tr(std::string(IMAGE_PLACEHOLDER))}};
  for (const auto& page : pages) {
    SCOPED_TRACE(page.name);
    platform::pictures::Picture picture;
    edit([&](SettingsWindow& d) {
      d.mcp_list->status[remote] = page.row_text;
      d.mcp_list->status["npx files"] = tr("Failed: {}").substr(0, tr("Failed: {}").find("{}")) + "exited";
      d.pickTab(*d.settings_sidebar[std::size_t(page.index)]);
      picture = platform::pictures::draw_window(*d.panel, 2);
    });
    ::testing::add_to_gallery(std::string("settings-tables-") + page.name + "-" + GetParam() + ".png",
                              picture);
    bool row_drawn = false;
    for (const auto& line : picture.record.lines) row_drawn = row_drawn || line.text == page.row_text;
    EXPECT_TRUE(row_drawn) << page.row_text;
  }
  for (const auto& skill : agent::skills::listed()) agent::skills::remove(skill.name);
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, TablesGallery, ::testing::Values("en", "he"));

}  // namespace
}  // namespace ui
