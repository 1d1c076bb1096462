#include "memory/browser.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <thread>

#include "base/clock.h"
#include "base/digest.h"
#include "base/files.h"
#include "base/process.h"
#include "memory/browser_test_errors.h"
#include "testing/eventually.h"
#include "testing/fixtures/devtools_peer.h"
#include "testing/fixtures/temp_home.h"

namespace memory {
namespace {

namespace files = base::files;

using testing_browser::error_of;

mode_t mode(const fs::path& p) {
  struct stat info {};
  lstat(p.c_str(), &info);
  return info.st_mode & 07777;
}

// A database left in write-ahead mode with its last commit still in the -wal file: the
// connection stays open and never checkpoints, as a running Chrome's would.
class WalDatabase {
 public:
  explicit WalDatabase(const fs::path& file) {
    sqlite3_open(file.c_str(), &db_);
    exec("PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;"
         "CREATE TABLE cookies(name TEXT, value TEXT);"
         "INSERT INTO cookies VALUES('session', 'abc');");
  }
  ~WalDatabase() {
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_close(db_);
  }
  void exec(const char* sql) { ASSERT_EQ(sqlite3_exec(db_, sql, nullptr, nullptr, nullptr), SQLITE_OK); }

 private:
  sqlite3* db_ = nullptr;
};

std::string cookie_value(const fs::path& file) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* statement = nullptr;
  std::string value = "(none)";
  if (sqlite3_prepare_v2(db, "SELECT value FROM cookies WHERE name='session'", -1, &statement,
                         nullptr) == SQLITE_OK &&
      sqlite3_step(statement) == SQLITE_ROW)
    value = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return value;
}

class ChromeProfiles : public ::testing::Test {
 protected:
  fs::path chrome() { return home.path() / "Chrome"; }
  ProfileChoice make_profile(const std::string& folder, const std::string& name) {
    files::make_dirs(chrome() / folder);
    return ProfileChoice{base::digest::sha256_hex((chrome() / folder).string()).substr(0, 20), name,
                         name + " (" + folder + ")", (chrome() / folder).string(), false};
  }
  void local_state(const std::string& text) { files::write_atomic(chrome() / "Local State", text); }
  std::vector<fs::path> leftovers() {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(home.path() / "Browser"))
      if (entry.path().filename().string().find(".import-") != std::string::npos)
        found.push_back(entry.path());
    return found;
  }

  ::testing::TempHome home;
};

TEST_F(ChromeProfiles, OnlyRealFoldersDirectlyInTheDataFolderAreOffered) {
  ProfileChoice work = make_profile("Profile 1", "Work");
  ProfileChoice personal = make_profile("Default", "Person 1");
  files::make_dirs(home.path() / "elsewhere");
  fs::create_directory_symlink(home.path() / "elsewhere", chrome() / "Linked");
  local_state(R"({"profile": {"info_cache": {
      "Profile 1": {"name": "Work"}, "Default": {"name": "Person 1"},
      "Gone": {"name": "Deleted"}, "Linked": {"name": "Link"}, "../Chrome/Default": {"name": "Up"},
      "..": {"name": "Parent"}}}})");
  EXPECT_EQ(profiles(chrome()), (std::vector<ProfileChoice>{personal, work}));

  for (const char* broken : {"not json", "[]", R"({"profile": {}})", R"({"profile": {"info_cache": 3}})"}) {
    local_state(broken);
    EXPECT_TRUE(profiles(chrome()).empty()) << broken;
  }
  EXPECT_TRUE(profiles(home.path() / "no such folder").empty());
}

TEST_F(ChromeProfiles, TheCopyTakesSignInStateAndCommittedDataButNoLogsCachesOrLinks) {
  ProfileChoice profile = make_profile("Default", "Person 1");
  const fs::path source = chrome() / "Default";
  local_state(R"({"profile": {"info_cache": {"Default": {"name": "Person 1"}}}})");
  WalDatabase cookies(source / "Cookies");
  ASSERT_TRUE(fs::exists(source / "Cookies-wal"));
  files::write_atomic(source / "Preferences", "{\"kept\": true}", 0644);
  files::make_dirs(source / "Local Storage" / "leveldb");
  files::write_atomic(source / "Local Storage" / "leveldb" / "000003.log", "site data", 0644);
  files::write_atomic(source / "Local Storage" / "leveldb" / "LOCK", "");
  files::write_atomic(source / "Local Storage" / "leveldb" / "old-wal", "x");
  fs::create_symlink(source / "Preferences", source / "Local Storage" / "leveldb" / "link");
  files::make_dirs(source / "Cache");
  files::write_atomic(source / "History", "visits");
  files::write_atomic(source / "Favicons", "icons");
  files::make_dirs(source / "Network" / "Code Cache");

  const fs::path copy = home.path() / "Browser" / profile.id;
  import_profile(profile, copy);

  EXPECT_EQ(files::read(copy / "Default" / "Preferences"), "{\"kept\": true}");
  EXPECT_EQ(files::read(copy / "Default" / "Local Storage" / "leveldb" / "000003.log"), "site data");
  EXPECT_EQ(base::parse_json(*files::read(copy / "orvessa-profile.json")),
            base::Json::parse(R"({"directory": "Default", "name": "Person 1"})"));
  EXPECT_TRUE(fs::exists(copy / "Local State"));
  for (const char* absent : {"Default/Cookies-wal", "Default/Cookies-shm", "Default/Cache",
                             "Default/History", "Default/Favicons", "Default/Network/Code Cache",
                             "Default/Local Storage/leveldb/LOCK",
                             "Default/Local Storage/leveldb/old-wal",
                             "Default/Local Storage/leveldb/link"})
    EXPECT_FALSE(fs::exists(fs::symlink_status(copy / absent))) << absent;
  EXPECT_EQ(mode(copy), 0700u);
  EXPECT_EQ(mode(copy / "Default" / "Local Storage"), 0700u);
  EXPECT_EQ(mode(copy / "Default" / "Preferences"), 0600u);
  EXPECT_EQ(mode(copy / "Default" / "Cookies"), 0600u);
  EXPECT_EQ(mode(home.path() / "Browser"), 0700u);
  EXPECT_TRUE(leftovers().empty());
  // Read last: reading a database in write-ahead mode makes its -wal and -shm files.
  EXPECT_EQ(cookie_value(copy / "Default" / "Cookies"), "abc");

  // Chosen again later, the profile is not copied again, whatever changed since.
  files::write_atomic(source / "Preferences", "{\"kept\": false}", 0644);
  import_profile(profile, copy);
  EXPECT_EQ(files::read(copy / "Default" / "Preferences"), "{\"kept\": true}");
}

TEST_F(ChromeProfiles, AFailedImportLeavesNeitherStagingNorCopy) {
  ProfileChoice profile = make_profile("Default", "Person 1");
  local_state("{}");
  files::write_atomic(chrome() / "Default" / "Preferences", "{}");
  // A database header over garbage: SQLite fails half-way through the copy.
  files::write_atomic(chrome() / "Default" / "Web Data",
                      std::string("SQLite format 3\0", 16) + std::string(4096, '\x7f'));
  const fs::path copy = home.path() / "Browser" / profile.id;
  EXPECT_EQ(error_of([&] { import_profile(profile, copy); }),
            "Chrome's profile database could not be copied. Try again when Chrome is idle.");
  EXPECT_FALSE(fs::exists(copy));
  EXPECT_TRUE(leftovers().empty());

  fs::remove(chrome() / "Default" / "Web Data");
  fs::remove(chrome() / "Local State");
  fs::create_symlink(chrome() / "Default" / "Preferences", chrome() / "Local State");
  EXPECT_EQ(error_of([&] { import_profile(profile, copy); }),
            "A profile contains a symbolic link; it was not imported.");
  EXPECT_FALSE(fs::exists(copy));
  EXPECT_TRUE(leftovers().empty());
}

TEST_F(ChromeProfiles, TheNewProfileIsAnEmptyPrivateFolder) {
  const fs::path copy = home.path() / "Browser" / "fresh";
  import_profile(FRESH, copy);
  EXPECT_TRUE(fs::is_empty(copy));
  EXPECT_EQ(mode(copy), 0700u);
  EXPECT_EQ(FRESH.label, "New profile (no sign-ins)");
}

TEST(PublicAddresses, OnlyCompleteWebAddressesWithoutCredentials) {
  const std::string refusal =
      "Use a complete http:// or https:// page address without embedded credentials.";
  struct Case {
    const char* url;
    bool accepted;
  };
  const Case cases[] = {
      {"https://example.com/a?b=c", true},
      {"HTTPS://Example.com/Path", true},
      {"http://127.0.0.1:8080/", true},
      {"file:///etc/passwd", false},
      {"chrome://settings", false},
      {"javascript:alert(1)", false},
      {"https://user@example.com/", false},
      {"https://user:secret@example.com/", false},
      {"https://:secret@example.com/", false},
      {"ftp://example.com/", false},
      {"example.com", false},
      {"", false},
  };
  for (const auto& c : cases) {
    if (c.accepted) {
      EXPECT_EQ(public_url(c.url), c.url);
    } else {
      EXPECT_EQ(error_of([&] { public_url(c.url); }), refusal) << c.url;
    }
  }
}

// A process that passes for the copy's own Chrome: the program given as the browser's binary,
// started with the copy's folder and the debugging flag. It ends with the test.
class StandInOwner {
 public:
  explicit StandInOwner(const fs::path& data)
      : child_(base::ProcessOptions{{"/usr/bin/python3", "-c", "import sys; sys.stdin.read()",
                                     "--user-data-dir=" + data.string(),
                                     "--remote-debugging-port=0"}}) {}

 private:
  base::Child child_;
};

class BrowserStart : public ::testing::Test {
 protected:
  void SetUp() override {
    data = fs::weakly_canonical(home.path() / "copy");
    files::make_private_dir(data);
  }
  void TearDown() override { base::set_clock(nullptr); }
  void port_file(const std::string& text) { files::write_atomic(data / "DevToolsActivePort", text); }
  Browser browser() { return Browser(data, FRESH, "/usr/bin/python3", true); }

  ::testing::TempHome home;
  fs::path data;
};

TEST_F(BrowserStart, APortFileIsReadAgainUntilChromeCompletesIt) {
  auto clock = std::make_shared<base::TestClock>();
  base::set_clock(clock);
  testing::DevToolsPeer peer;
  StandInOwner owner(data);
  port_file(std::to_string(peer.port()) + "\n");
  Browser automation = browser();
  std::string failure;
  std::thread starting([&] { failure = error_of([&] { automation.start(); }); });
  ASSERT_TRUE(testing::eventually([&] { return clock->waiters() > 0; }));
  port_file(std::to_string(peer.port()) + "\n/devtools/browser/peer\n");
  clock->advance(0.1);
  starting.join();
  EXPECT_EQ(failure, "(no error)");
  auto commands = peer.commands();
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0]["method"], "Browser.setDownloadBehavior");
  EXPECT_EQ(commands[0]["params"],
            base::Json({{"behavior", "allowAndName"},
                        {"downloadPath", (data / "Orvessa Downloads").string()},
                        {"eventsEnabled", true}}));
  EXPECT_EQ(mode(data / "Orvessa Downloads"), 0700u);

  // A later start only probes the live connection.
  automation.start();
  EXPECT_EQ(peer.commands().back()["method"], "Browser.getVersion");
}

TEST_F(BrowserStart, APortOutsideTheValidRangeEndsTheStart) {
  StandInOwner owner(data);
  for (const char* text : {"0\n/devtools/browser/x\n", "70000\n/devtools/browser/x\n",
                           "9222\n/devtools/page/x\n"}) {
    port_file(text);
    Browser automation = browser();
    EXPECT_EQ(error_of([&] { automation.start(); }), "Chrome wrote an invalid debugging endpoint.")
        << text;
  }
}

TEST_F(BrowserStart, ACopyOpenInAnotherChromeOrAMissingChromeIsRefused) {
  fs::create_symlink("otherhost-12345", data / "SingletonLock");
  Browser automation = browser();
  EXPECT_EQ(error_of([&] { automation.start(); }),
            "The automation profile is already open without a verified CDP connection. Close "
            "that copy and retry.");
  Browser missing(data, FRESH, home.path() / "no-chrome", true);
  EXPECT_EQ(error_of([&] { missing.start(); }),
            "Google Chrome is not installed in /Applications. Install Chrome to use CDP.");
  EXPECT_EQ(error_of([&] { automation.call("Browser.getVersion"); }), "Open a browser page first.");
}

}  // namespace
}  // namespace memory
