#include "memory/browser_sessions.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include "base/files.h"
#include "base/process.h"
#include "base/regex.h"
#include "platform/bundle.h"
#include "platform/process_info.h"
#include "testing/error_text.h"
#include "testing/eventually.h"
#include "testing/temp_home.h"
#include "testing/web_server.h"

namespace memory {
namespace {

namespace files = base::files;
using base::Json;

std::string error_of(const std::function<void()>& action) {
  return testing::error_text<BrowserError>(action);
}

const std::string FORM_PAGE = R"(<!doctype html><html><head><title>Orders</title></head><body>
<h1>Orders</h1>
<label>Note <input type="text" value="private note text"></label>
<label>Search <input type="search" value="hidden query"></label>
<label>Password <input type="password" value="hunter2"></label>
<label>Size <select><option>Small</option><option selected>Large</option></select></label>
<button type="button">Send</button>
<iframe src="/frame"></iframe>
<a id="report" href="/report.txt" download="report.txt">Download report</a>
<a id="other" href="/other.txt" download="other.txt">Download other</a>
</body></html>)";

std::string long_page() {
  std::string page = "<!doctype html><html><body>";
  for (int i = 1; i <= 150; ++i) page += "<button>Item " + std::to_string(i) + "</button>";
  return page + "</body></html>";
}

// The processes of every Chrome started on a folder, ended by their ids.
void end_chromes(const fs::path& data) {
  const std::string flag = "--user-data-dir=" + fs::weakly_canonical(data).string();
  for (const auto& process : platform::running_processes()) {
    const auto& args = process.arguments;
    if (std::find(args.begin(), args.end(), flag) == args.end() || getpgid(process.pid) != process.pid)
      continue;
    kill(-process.pid, SIGKILL);
    waitpid(process.pid, nullptr, 0);
  }
}

std::vector<pid_t> owners(const fs::path& data) {
  std::vector<pid_t> found;
  const std::string flag = "--user-data-dir=" + fs::weakly_canonical(data).string();
  for (const auto& process : platform::running_processes()) {
    const auto& args = process.arguments;
    if (std::find(args.begin(), args.end(), flag) != args.end() &&
        std::find(args.begin(), args.end(), "--remote-debugging-port=0") != args.end() &&
        getpgid(process.pid) == process.pid)
      found.push_back(process.pid);
  }
  return found;
}

// Answers the profile picker with one label and allows or refuses everything else.
struct User {
  std::string profile = "New profile (no sign-ins)";
  bool allow = true;
  std::vector<core::ConfirmRequest> asked = {};

  Confirm confirm() {
    return [this](const core::ConfirmRequest& request) -> core::ConfirmAnswer {
      asked.push_back(request);
      if (!request.choices.empty()) return profile;
      return allow;
    };
  }
};

// One real headless Chromium for the whole suite: its start takes seconds.
class RealChromium : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    binary_ = platform::application_executable(CHROME);
    if (!fs::exists(binary_)) return;
    home_ = new ::testing::TempHome();
    server_ = new testing::WebServer();
    server_->answer("/", {.body = FORM_PAGE, .contentType = "text/html"});
    server_->answer("/frame", {.body = "<p>inner frame</p>", .contentType = "text/html"});
    server_->answer("/long", {.body = long_page(), .contentType = "text/html"});
    server_->answer("/report.txt", {.body = "report body", .contentType = "application/octet-stream"});
    server_->answer("/other.txt", {.body = "other body", .contentType = "application/octet-stream"});
    server_->answer("/cookie", {.body = "<p>set</p>", .contentType = "text/html",
                                .headers = {{"Set-Cookie", "session=abc; Max-Age=86400; Path=/"}}});
    server_->answer("/echo", {.body = "<p>echo</p>", .contentType = "text/html"});
    pool_ = new Pool(Pool::Options{home_->path() / "Browser", home_->path() / "Chrome", binary_, true});
  }
  static void TearDownTestSuite() {
    if (home_ == nullptr) return;
    std::error_code none;
    for (const auto& entry : fs::directory_iterator(home_->path() / "Browser", none))
      end_chromes(entry.path());
    end_chromes(home_->path() / "plain");
    delete pool_;
    delete server_;
    delete home_;
  }
  void SetUp() override {
    if (home_ == nullptr) GTEST_SKIP() << "chromium is not installed (" << binary_ << ")";
  }

  // Reads the bound tab until the page shows the text: a navigation returns before the
  // document is complete.
  static Json snapshot_showing(Session& session, const std::string& text, long long offset = 0) {
    Json shown;
    User user;
    bool seen = testing::eventually([&] {
      shown = session.run("browserSnapshot", {{"offset", offset}}, user.confirm());
      return shown["content"].get<std::string>().find(text) != std::string::npos;
    });
    EXPECT_TRUE(seen) << shown.dump();
    return shown;
  }
  static fs::path fresh_copy() { return home_->path() / "Browser" / "fresh"; }

  static inline std::string binary_;
  static inline ::testing::TempHome* home_ = nullptr;
  static inline testing::WebServer* server_ = nullptr;
  static inline Pool* pool_ = nullptr;
};

TEST_F(RealChromium, AFirstToolAsksForTheProfileCopiesItAndStartsChrome) {
  EXPECT_EQ(error_of([&] { pool_->session("unattended")->run("browserTabs", {}, nullptr); }),
            "Choose a Chrome profile in an attended chat before using the browser.");
  User nobody{.profile = "Someone else (Profile 9)"};
  EXPECT_EQ(error_of([&] { pool_->session("undecided")->run("browserTabs", {}, nobody.confirm()); }),
            "No profile selected. Nothing was copied or opened.");
  EXPECT_FALSE(fs::exists(fresh_copy()));

  User user;
  Json tabs = pool_->session("chat-1")->run("browserTabs", {}, user.confirm());
  ASSERT_EQ(user.asked.size(), 1u);
  EXPECT_EQ(user.asked[0].title, "Which Chrome profile should this task use?");
  EXPECT_EQ(user.asked[0].choices, std::vector<std::string>{"New profile (no sign-ins)"});
  EXPECT_TRUE(tabs.is_array());
  EXPECT_TRUE(fs::exists(fresh_copy() / "DevToolsActivePort"));
  EXPECT_EQ(owners(fresh_copy()).size(), 1u);

  EXPECT_EQ(pool_->session("chat-1")->run("browserProfile", {}, user.confirm()),
            Json::parse(R"({"profile": "New profile", "status": "selected", "session_reuse": "best_effort"})"));
  EXPECT_EQ(error_of([&] { pool_->session("chat-1")->run("browserSnapshot", {}, user.confirm()); }),
            "Open or select a browser tab first.");
  EXPECT_EQ(error_of([&] { pool_->session("chat-1")->run("browserClick", {}, user.confirm()); }),
            "Unknown browser tool.");
}

TEST_F(RealChromium, TwoChatsOnOneProfileShareOneChromeWithTheirOwnTabs) {
  User user;
  auto first = pool_->session("chat-1");
  auto second = pool_->session("chat-2");
  Json opened = first->run("browserOpen", {{"url", server_->url("/")}}, user.confirm());
  EXPECT_EQ(user.asked.back().title, "Open this page in the selected profile?");
  EXPECT_EQ(user.asked.back().details, server_->url("/"));
  EXPECT_EQ(user.asked.back().button, "Open");
  EXPECT_EQ(opened["status"], "performed_unverified");
  EXPECT_EQ(opened["mechanism"], "cdp");
  EXPECT_EQ(opened["background_only"], true);
  EXPECT_TRUE(opened["disturbances"].is_null());
  EXPECT_EQ(opened["read_again"], "browserSnapshot");
  EXPECT_EQ(opened["target"]["profile"], "New profile");
  EXPECT_EQ(opened["tab"], *first->target());

  second->run("browserOpen", {{"url", server_->url("/long")}}, user.confirm());
  EXPECT_EQ(first->browser(), second->browser());
  EXPECT_NE(*first->target(), *second->target());
  EXPECT_EQ(owners(fresh_copy()).size(), 1u);
  Json tabs = second->run("browserTabs", {}, user.confirm());
  std::vector<std::string> ids;
  for (const auto& tab : tabs) ids.push_back(tab["id"]);
  EXPECT_NE(std::find(ids.begin(), ids.end(), *first->target()), ids.end());
  EXPECT_NE(std::find(ids.begin(), ids.end(), *second->target()), ids.end());

  User refusing{.allow = false};
  EXPECT_EQ(first->run("browserOpen", {{"url", server_->url("/long")}}, refusing.confirm()),
            Json::parse(R"({"status": "blocked", "reason": "The user did not allow navigation."})"));
  EXPECT_EQ(error_of([&] { first->run("browserOpen", {{"url", "file:///etc/passwd"}}, user.confirm()); }),
            "Use a complete http:// or https:// page address without embedded credentials.");
}

TEST_F(RealChromium, ASnapshotNeverShowsFieldContentsAndMarksThePasswordField) {
  auto session = pool_->session("chat-1");
  Json shown = snapshot_showing(*session, "Send");
  const std::string content = shown["content"];
  EXPECT_EQ(shown["status"], "observed");
  EXPECT_EQ(shown["url"], server_->url("/"));
  EXPECT_TRUE(shown["next_offset"].is_null());
  for (const char* secret : {"private note text", "hidden query", "hunter2"})
    EXPECT_EQ(content.find(secret), std::string::npos) << secret;
  EXPECT_TRUE(base::Regex(R"re((?m)^\[[0-9a-f]{8}-\d+\] button: Send$)re").contains(content)) << content;
  EXPECT_TRUE(base::Regex(R"re((?m)^\[\] StaticText: Orders$)re").contains(content)) << content;

  int protected_fields = 0;
  for (const auto& [ref, element] : session->refs())
    if (element.protected_field) {
      ++protected_fields;
      EXPECT_EQ(element.role, "textbox");
    }
  EXPECT_EQ(protected_fields, 1);
}

TEST_F(RealChromium, ReadingALongPageByOffsetSpendsTheEarlierReferences) {
  auto session = pool_->session("chat-2");
  Json first = snapshot_showing(*session, "Item 1");
  EXPECT_EQ(first["next_offset"], 250);
  const auto first_refs = session->refs();
  ASSERT_FALSE(first_refs.empty());

  Json next = session->run("browserSnapshot", {{"offset", 250}}, nullptr);
  EXPECT_TRUE(next["next_offset"].is_null());
  EXPECT_NE(next["content"].get<std::string>().find("Item 150"), std::string::npos);
  for (const auto& [ref, element] : first_refs) EXPECT_FALSE(session->refs().contains(ref)) << ref;
}

TEST_F(RealChromium, OnlyDownloadsFromTabsTheChatReadAreListed) {
  auto session = pool_->session("chat-1");
  auto browser = session->browser();
  // The same page in a tab of its own that the chat never read, driven from outside the chat.
  auto click_in = [&](const std::string& target, const std::string& link) {
    std::string id = browser->call("Target.attachToTarget", {{"targetId", target}, {"flatten", true}})["sessionId"];
    browser->call("Runtime.evaluate", {{"expression", "document.getElementById('" + link + "').click()"}}, id);
  };
  std::string stranger = browser->call("Target.createTarget", {{"url", server_->url("/")}, {"background", true}})["targetId"];
  ASSERT_TRUE(testing::eventually([&] {
    for (const auto& request : server_->requests()) if (request.path == "/frame") return true;
    return false;
  }));
  snapshot_showing(*session, "Download report");
  click_in(*session->target(), "report");
  auto downloaded = [&](const std::string& name) {
    browser->call("Browser.getVersion");  // lets the download events in
    for (const auto& record : browser->downloads())
      if (record.name == name && record.status == "completed") return true;
    return false;
  };
  ASSERT_TRUE(testing::eventually([&] {
    if (downloaded("other.txt")) return downloaded("report.txt");
    click_in(stranger, "other");  // its page may not have been ready for the first click
    return false;
  })) << [&] { std::string all; for (auto& r : browser->downloads()) all += r.to_json().dump() + " "; return all; }();
  Json listed = session->run("browserDownloads", {}, nullptr);
  ASSERT_EQ(listed.size(), 1u) << listed.dump();
  EXPECT_EQ(listed[0]["name"], "report.txt");
  EXPECT_EQ(listed[0]["status"], "completed");
  EXPECT_EQ(files::read(listed[0]["path"].get<std::string>()), "report body");
}

TEST_F(RealChromium, ATabThatLeftThePublicWebIsNeitherBoundNorRead) {
  auto session = pool_->session("chat-1");
  auto browser = session->browser();
  std::string away = browser->call("Target.createTarget", {{"url", "data:text/html,<p>local</p>"}})["targetId"];
  const std::string refusal =
      "Use a complete http:// or https:// page address without embedded credentials.";
  EXPECT_EQ(error_of([&] { session->run("browserSelectTab", {{"tab", away}}, nullptr); }), refusal);

  // The chat's own tab, moved off the web behind its back.
  std::string id = browser->call("Target.attachToTarget", {{"targetId", *session->target()}, {"flatten", true}})["sessionId"];
  browser->call("Page.navigate", {{"url", "data:text/html,<p>moved</p>"}}, id);
  EXPECT_TRUE(testing::eventually(
      [&] { return error_of([&] { session->run("browserSnapshot", {}, nullptr); }) == refusal; }));
  EXPECT_EQ(error_of([&] { session->run("browserSelectTab", {{"tab", "no-such-target"}}, nullptr); }),
            "No target with given id found");
}

TEST_F(RealChromium, AConnectionDroppedOrTimedOutIsReplacedByTheNextStart) {
  auto session = pool_->session("chat-2");
  auto browser = session->browser();
  const pid_t chrome = owners(fresh_copy()).at(0);

  browser->connection()->close();
  Json shown = session->run("browserSnapshot", {}, nullptr);  // attaches anew, binds the tab again
  EXPECT_EQ(shown["status"], "observed");

  auto before = browser->connection();
  EXPECT_NE(error_of([&] { before->call("Browser.getVersion", Json::object(), {}, 1e-9); }), "(no error)");
  EXPECT_FALSE(before->is_open());
  browser->start();
  EXPECT_NE(browser->connection(), before);
  EXPECT_TRUE(browser->connection()->is_open());

  // A program started again finds the same Chrome through its arguments and its port file.
  Browser again(fresh_copy(), FRESH, binary_, true);
  again.start();
  EXPECT_EQ(owners(fresh_copy()), std::vector<pid_t>{chrome});
  EXPECT_FALSE(again.call("Browser.getVersion").value("product", "").empty());
}

TEST_F(RealChromium, AChromeOpenedOnTheCopyWithoutDebuggingIsNeverAttached) {
  const fs::path plain = home_->path() / "plain";
  files::make_private_dir(plain);
  std::vector<std::string> argv = {binary_, "--user-data-dir=" + fs::weakly_canonical(plain).string(),
                                   "--headless=new", "--no-sandbox", "--password-store=basic",
                                   "about:blank"};
  base::ProcessOptions options;
  options.argv = argv;
  options.discard_stderr = true;
  base::Child chrome(options);
  ASSERT_TRUE(testing::eventually([&] { return fs::is_symlink(fs::symlink_status(plain / "SingletonLock")); }));
  Browser automation(plain, FRESH, binary_, true);
  EXPECT_EQ(error_of([&] { automation.start(); }),
            "The automation profile is already open without a verified CDP connection. Close that "
            "copy and retry.");
}

// Last: it closes the suite's Chrome, whose profile then serves as the user's own.
TEST_F(RealChromium, ACopyOfAProfileChromeMadeKeepsItsCookies) {
  auto session = pool_->session("chat-3");
  User user;
  session->run("browserOpen", {{"url", server_->url("/cookie")}}, user.confirm());
  snapshot_showing(*session, "set");
  // Closing Chrome writes its cookies out.
  const pid_t chrome = owners(fresh_copy()).at(0);
  try {
    session->browser()->call("Browser.close");
  } catch (const BrowserError&) {
    // Chrome may close the connection before it answers.
  }
  waitpid(chrome, nullptr, 0);
  auto listed = profiles(fresh_copy());
  ASSERT_EQ(listed.size(), 1u);

  Pool users(Pool::Options{home_->path() / "Browser", fresh_copy(), binary_, true});
  User picker{.profile = listed[0].label};
  auto copied = users.session("chat-4");
  copied->run("browserOpen", {{"url", server_->url("/echo")}}, picker.confirm());
  snapshot_showing(*copied, "echo");
  std::string cookie;
  for (const auto& request : server_->requests())
    if (request.path == "/echo") cookie = request.header("Cookie");
  EXPECT_EQ(cookie, "session=abc");
}

TEST(BrowserPool, ASixtyFifthChatDropsTheFirstSession) {
  ::testing::TempHome home;
  Pool pool(Pool::Options{home.path() / "Browser", home.path() / "Chrome", "/nonexistent", true});
  auto first = pool.session("chat-1");
  for (int i = 2; i <= 64; ++i) pool.session("chat-" + std::to_string(i));
  EXPECT_TRUE(pool.has_session("chat-1"));
  EXPECT_EQ(pool.session("chat-1"), first);
  pool.session("chat-65");
  EXPECT_FALSE(pool.has_session("chat-1"));
  EXPECT_TRUE(pool.has_session("chat-2"));
  EXPECT_TRUE(pool.has_session("chat-65"));
  EXPECT_NE(pool.session("chat-1"), first);
}

}  // namespace
}  // namespace memory
