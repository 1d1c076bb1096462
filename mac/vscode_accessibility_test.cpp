#include "mac/vscode_accessibility.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <thread>

#include "base/files.h"
#include "base/log.h"
#include "memory/sqlite.h"
#include "testing/fixtures/temp_home.h"

namespace mac {
namespace {

namespace fs = std::filesystem;

constexpr const char* HIDDEN = "workbench.statusbar.hidden";

class VsCode : public ::testing::TempHomeTest {
 protected:
  void SetUp() override {
    base::log::set_sink([this](std::string_view line) {
      std::lock_guard lock(log_mutex);
      log.emplace_back(line);
    });
  }
  void TearDown() override { base::log::set_sink(nullptr); }

  void write_settings(const std::string& text) {
    base::files::make_dirs(VSCODE_SETTINGS().parent_path());
    base::files::write_atomic(VSCODE_SETTINGS(), text, 0644);
  }
  std::optional<std::string> settings() { return base::files::read(VSCODE_SETTINGS()); }

  // VS Code's state database with its key-value table, and optionally the hidden list.
  void make_state(const std::optional<std::string>& hidden) {
    base::files::make_dirs(VSCODE_STATE().parent_path());
    base::files::write_atomic(VSCODE_STATE(), "", 0644);
    memory::Database db(VSCODE_STATE(), 1000);
    db.exec("CREATE TABLE ItemTable (key TEXT UNIQUE ON CONFLICT REPLACE, value BLOB)");
    db.prepare("INSERT INTO ItemTable VALUES ('other.key', '{\"x\": 1}')").run();
    if (hidden) db.prepare("INSERT INTO ItemTable VALUES (?, ?)").bind(1, HIDDEN).bind(2, *hidden).run();
  }
  std::optional<std::string> hidden_items() {
    memory::Database db(VSCODE_STATE(), 1000);
    auto read = db.prepare("SELECT value FROM ItemTable WHERE key = ?");
    read.bind(1, HIDDEN);
    if (!read.step()) return std::nullopt;
    return read.text(0);
  }

  std::mutex log_mutex;
  std::vector<std::string> log;
};

struct Edit {
  const char* name;
  std::optional<std::string> before;  // none: no settings file
  bool on;
  std::optional<std::string> after;   // none: still no file
};

const Edit EDITS[] = {
    {"NoFileGetsTheEntryFirstInANewObject", std::nullopt, true,
     "{\n    \"editor.accessibilitySupport\": \"on\",}"},
    {"AnEmptyObjectGetsTheEntryAndItsComma", "{}", true,
     "{\n    \"editor.accessibilitySupport\": \"on\",}"},
    {"OffBecomesOn", "{\n  \"editor.accessibilitySupport\": \"off\",\n  \"a\": 1\n}", true,
     "{\n  \"editor.accessibilitySupport\": \"on\",\n  \"a\": 1\n}"},
    {"EveryEntryBecomesOn",
     "{\"editor.accessibilitySupport\" :\"auto\", \"editor.accessibilitySupport\":  \"off\"}",
     true, "{\"editor.accessibilitySupport\": \"on\", \"editor.accessibilitySupport\": \"on\"}"},
    {"OnIsInsertedAfterTheFirstBrace", "// mine\n{\n  \"a\": {\"b\": 2}\n}\n", true,
     "// mine\n{\n    \"editor.accessibilitySupport\": \"on\",\n  \"a\": {\"b\": 2}\n}\n"},
    {"OffRemovesTheEntryItsSpaceAndOneComma",
     "{\n    \"editor.accessibilitySupport\": \"on\",\n    \"a\": 1\n}", false,
     "{\n    \"a\": 1\n}"},
    {"OffRemovesEveryEntry",
     "{\"editor.accessibilitySupport\": \"on\", \"b\": 2, \"editor.accessibilitySupport\": \"on\"}",
     false, "{ \"b\": 2,}"},
    {"OffWithoutAnEntryLeavesTheBytes", "{\n\t\"a\": \"ü\" ,\r\n}", false,
     "{\n\t\"a\": \"ü\" ,\r\n}"},
    {"OffWithoutAFileMakesNone", std::nullopt, false, std::nullopt},
};

class VsCodeEdits : public VsCode, public ::testing::WithParamInterface<Edit> {};

TEST_P(VsCodeEdits, ChangeOnlyTheEntry) {
  const Edit& edit = GetParam();
  if (edit.before) write_settings(*edit.before);
  set_vscode_accessible(edit.on);
  EXPECT_EQ(settings(), edit.after);
  EXPECT_EQ(vscode_accessible(), edit.on && edit.after.has_value());
}

INSTANTIATE_TEST_SUITE_P(Table, VsCodeEdits, ::testing::ValuesIn(EDITS),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(VsCode, OnlyAFirstEntrySayingOnIsOn) {
  const std::pair<std::optional<std::string>, bool> cases[] = {
      {std::nullopt, false},
      {"{}", false},
      {R"({"editor.accessibilitySupport": "on"})", true},
      {R"({"editor.accessibilitySupport":"auto"})", false},
      {R"({"editor.accessibilitySupport": "off", "editor.accessibilitySupport": "on"})", false},
      {"{\"editor.accessibilitySupport\"\n:\n\"on\"}", true},
  };
  for (const auto& [text, on] : cases) {
    fs::remove(VSCODE_SETTINGS());
    if (text) write_settings(*text);
    EXPECT_EQ(vscode_accessible(), on) << text.value_or("(no file)");
  }
}

// The file belongs to VS Code and its user: a link to it stays a link, the file keeps its
// mode, and the change goes through a whole new file.
TEST_F(VsCode, TheUsersLinkAndModeAreKept) {
  const fs::path dotfiles = home / "dotfiles" / "vscode.json";
  base::files::make_dirs(dotfiles.parent_path());
  base::files::write_atomic(dotfiles, "{\"a\": 1}", 0640);
  base::files::make_dirs(VSCODE_SETTINGS().parent_path());
  fs::create_symlink("../../../../dotfiles/vscode.json", VSCODE_SETTINGS());

  set_vscode_accessible(true);
  EXPECT_TRUE(fs::is_symlink(VSCODE_SETTINGS()));
  EXPECT_EQ(base::files::read(dotfiles), "{\n    \"editor.accessibilitySupport\": \"on\",\"a\": 1}");
  struct stat st{};
  ASSERT_EQ(::stat(dotfiles.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_TRUE(vscode_accessible());
}

// A settings file that cannot be read (here a folder in its place) is never replaced by a new
// one; nor is a file that holds no object.
TEST_F(VsCode, AFileThatCannotBeReadIsLeftAndLogged) {
  make_state(std::nullopt);
  base::files::make_dirs(VSCODE_SETTINGS());
  set_vscode_accessible(true);
  EXPECT_TRUE(fs::is_directory(VSCODE_SETTINGS()));
  EXPECT_EQ(hidden_items(), std::nullopt);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find("cannot be read"), std::string::npos) << log[0];

  fs::remove(VSCODE_SETTINGS());
  write_settings("[1, 2]");
  set_vscode_accessible(true);
  EXPECT_EQ(settings(), "[1, 2]");
  EXPECT_EQ(log.size(), 2u);
}

TEST_F(VsCode, TurningOnHidesTheStatusItemOnce) {
  make_state(R"(["status.git", "status.x"])");
  set_vscode_accessible(true);
  EXPECT_EQ(hidden_items(), R"(["status.git","status.x","status.editor.screenReaderMode"])");
  set_vscode_accessible(true);
  EXPECT_EQ(hidden_items(), R"(["status.git","status.x","status.editor.screenReaderMode"])");
  set_vscode_accessible(false);
  EXPECT_EQ(hidden_items(), R"(["status.git","status.x","status.editor.screenReaderMode"])");
}

TEST_F(VsCode, TheStatusListIsStartedOrLeftAlone) {
  make_state(std::nullopt);
  set_vscode_accessible(true);
  EXPECT_EQ(hidden_items(), R"(["status.editor.screenReaderMode"])");

  make_state("not json");
  set_vscode_accessible(true);
  EXPECT_EQ(hidden_items(), "not json");
  EXPECT_TRUE(vscode_accessible());

  fs::remove(VSCODE_STATE());
  set_vscode_accessible(true);  // no database: none is made
  EXPECT_FALSE(base::files::exists(VSCODE_STATE()));
}

// VS Code holds its database locked longer than the 2 s busy time-out: the list is left as it
// is and the settings change all the same.
TEST_F(VsCode, ADatabaseLockedPastTheTimeOutIsLeftAlone) {
  make_state(R"(["status.git"])");
  memory::Database holder(VSCODE_STATE(), 0);
  holder.exec("BEGIN EXCLUSIVE");
  set_vscode_accessible(true);
  holder.exec("ROLLBACK");
  EXPECT_EQ(hidden_items(), R"(["status.git"])");
  EXPECT_TRUE(vscode_accessible());
}

}  // namespace
}  // namespace mac
