#include "memory/browser_sessions.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <set>
#include <tuple>

#include "base/clock.h"
#include "base/files.h"
#include "base/process.h"
#include "base/regex.h"
#include "base/text.h"
#include "memory/browser_test_errors.h"
#include "platform/system/bundle.h"
#include "platform/system/process_info.h"
#include "platform/system/temporary_directory.h"
#include "testing/chrome_processes.h"
#include "testing/eventually.h"
#include "testing/fixtures/temp_home.h"
#include "testing/fixtures/web_server.h"

namespace memory {
namespace {

namespace files = base::files;
using base::Json;

using testing_browser::error_of;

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

// A corner pixel that keeps changing: headless Chrome paints an idle page no more, and a
// screenshot waits for a fresh frame.
const std::string PULSE = R"(<div style="position: absolute; left: 0; top: 0; width: 2px; height: 2px;
background: #000; animation: pulse 0.2s infinite alternate"></div>
<style>@keyframes pulse { from { opacity: 0.2; } to { opacity: 1; } }</style>)";

const std::string ACT_PAGE = R"(<!doctype html><html><head><title>Act</title></head><body>
<form onsubmit="event.preventDefault(); document.getElementById('state').textContent = 'Submitted'">
<label>City <input type="text"></label>
<label>Secret <input type="password"></label>
<label>Size <select><option value="s">Small</option><option value="l">Large</option></select></label>
<div contenteditable="true" role="textbox" aria-label="Notes"></div>
<h2 id="state">Pending</h2>
<button type="button" onclick="document.getElementById('state').textContent = 'Clicked'">Mark</button>
<button type="submit">Save</button>
</form>
<div style="height: 3000px"></div>)" + PULSE + "</body></html>";

// Logs the mouse and key events it receives, in page coordinates, for the test to read.
const std::string EVENTS_PAGE = R"(<!doctype html><html><head><title>Events</title><style>
body { margin: 0; height: 2000px; }
#target { position: absolute; left: 300px; top: 200px; width: 80px; height: 40px; }
#field { position: absolute; left: 20px; top: 20px; }
#secret { position: absolute; left: 20px; top: 60px; }
</style></head><body>
<button id="target">Target</button>
<input id="field" aria-label="Field">
<input id="secret" type="password" aria-label="Secret">
<script>
window.seen = [];
for (const type of ['mousemove', 'mousedown', 'mouseup', 'click', 'keydown'])
  document.addEventListener(type, e => seen.push({type, x: e.clientX, y: e.clientY,
      target: e.target.id || e.target.tagName, key: e.key || ''}), true);
</script>)" + PULSE + "</body></html>";

std::string long_page() {
  std::string page = "<!doctype html><html><body>";
  for (int i = 1; i <= 150; ++i) page += "<button>Item " + std::to_string(i) + "</button>";
  return page + "</body></html>";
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

// The reference a snapshot gave the element shown as "<role>: <name>".
std::string ref_to(const Json& shown, const std::string& element) {
  for (const std::string& line : base::text::split(shown["content"].get<std::string>(), "\n")) {
    const std::size_t end = line.find("] ");
    if (line.starts_with("[") && end != std::string::npos && end > 1 &&
        line.substr(end + 2).starts_with(element))
      return line.substr(1, end - 1);
  }
  ADD_FAILURE() << element << " is not in " << shown["content"];
  return "";
}

// A DevTools session of the test's own on a chat's tab: to look into the page, or move it,
// behind the chat's back.
struct SideView {
  std::shared_ptr<Browser> browser;
  std::string id;

  SideView(const Session& chat)
      : browser(chat.browser()),
        id(browser->call("Target.attachToTarget", {{"targetId", *chat.target()}, {"flatten", true}})["sessionId"]) {}
  Json call(const std::string& method, const Json& params = Json::object()) {
    return browser->call(method, params, id);
  }
  Json evaluate(const std::string& expression) {
    return call("Runtime.evaluate", {{"expression", expression}, {"returnByValue", true}})["result"].value("value", Json());
  }
  std::string loader() { return call("Page.getFrameTree")["frameTree"]["frame"]["loaderId"]; }
  // The page's logged events of these types, emptied afterwards.
  Json events(const std::set<std::string>& types) {
    Json out = Json::array();
    for (const auto& event : evaluate("seen.splice(0)"))
      if (types.contains(event["type"].get<std::string>())) out.push_back(event);
    return out;
  }
  void settled(const std::string& path) {
    EXPECT_TRUE(testing::eventually([&] {
      return evaluate("document.readyState === 'complete' && location.pathname") == path;
    }));
  }
};

// The process clock moved on by some seconds, for as long as the object lives.
class AheadClock final : public base::Clock {
 public:
  explicit AheadClock(double ahead) : ahead_(ahead) {}
  double time() const override { return real_.time() + ahead_; }
  double monotonic() const override { return real_.monotonic() + ahead_; }
  bool wait_until(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, double deadline,
                  const std::function<bool()>& pred) override {
    return real_.wait_until(lock, cv, deadline - ahead_, pred);
  }

 private:
  base::SystemClock real_;
  double ahead_;
};

struct ClockAhead {
  explicit ClockAhead(double seconds) { base::set_clock(std::make_shared<AheadClock>(seconds)); }
  ~ClockAhead() { base::set_clock(nullptr); }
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
    server_->answer("/act", {.body = ACT_PAGE, .contentType = "text/html"});
    server_->answer("/events", {.body = EVENTS_PAGE, .contentType = "text/html"});
    pool_ = new Pool(Pool::Options{home_->path() / "Browser", home_->path() / "Chrome", binary_, true});
  }
  static void TearDownTestSuite() {
    if (home_ == nullptr) return;
    std::error_code none;
    for (const auto& entry : fs::directory_iterator(home_->path() / "Browser", none))
      testing::end_chromes(entry.path());
    testing::end_chromes(home_->path() / "plain");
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
  // Opens a page of the test server in the session's tab and reads it once it shows the text.
  static Json opened(Session& session, User& user, const std::string& path, const std::string& text) {
    session.run("browserOpen", {{"url", server_->url(path)}}, user.confirm());
    return snapshot_showing(session, text);
  }
  static fs::path fresh_copy() { return home_->path() / "Browser" / "fresh"; }

  static inline std::string binary_;
  static inline ::testing::TempHome* home_ = nullptr;
  static inline testing::WebServer* server_ = nullptr;
  static inline Pool* pool_ = nullptr;
};

Json ax_node(const char* id, const char* role, const char* name, const char* parent) {
  Json node = {{"nodeId", id}, {"role", {{"type", "role"}, {"value", role}}},
               {"name", {{"type", "computedString"}, {"value", name}}}};
  if (*parent) node["parentId"] = parent;
  return node;
}

// The tree as the browser sends it, read without a browser: what a text field holds is never a
// line, a field the browser calls a password input is marked, and only the elements the model
// can act on get references.
TEST(PageRead, ATreeIsReadIntoLinesWithoutTheFieldsContents) {
  Json email = ax_node("3", "textbox", "Email", "1");
  email["backendDOMNodeId"] = 11;
  Json typed = ax_node("4", "StaticText", "dana@example.com", "3");
  Json password = ax_node("5", "textbox", "Password", "1");
  password["backendDOMNodeId"] = 12;
  Json quantity = ax_node("6", "combobox", "Quantity", "1");
  quantity["backendDOMNodeId"] = 13;
  quantity["value"] = {{"type", "string"}, {"value", "2"}};
  Json label = ax_node("7", "StaticText", "Total", "1");
  label["backendDOMNodeId"] = 14;
  const Json tree = {{"nodes", Json::array({ax_node("1", "RootWebArea", "Shop", ""), email, typed,
                                            password, quantity, label})}};
  std::vector<long long> asked;
  const PageRead read = read_page(tree, 0, "p", [&](const Json& node) {
    asked.push_back(node["backendDOMNodeId"].get<long long>());
    return node["backendDOMNodeId"] == 12;
  });
  EXPECT_EQ(read.lines, (std::vector<std::string>{"[p-1] textbox: Email", "[p-2] textbox: Password",
                                                  "[p-3] combobox: Quantity \u00b7 value: 2",
                                                  "[] StaticText: Total"}));
  EXPECT_EQ(asked, (std::vector<long long>{11, 12}));
  ASSERT_EQ(read.refs.size(), 3u);
  EXPECT_FALSE(read.refs.at("p-1").protected_field);
  EXPECT_TRUE(read.refs.at("p-2").protected_field);
  EXPECT_EQ(read.refs.at("p-3").backend, 13);
  EXPECT_TRUE(read.next_offset.is_null());
  EXPECT_EQ(read_page(tree, 3, "p", [](const Json&) { return false; }).lines,
            (std::vector<std::string>{"[] StaticText: Total"}));
}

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

TEST_F(RealChromium, ActingOnAFormReadsTheFieldOrOptionBack) {
  auto session = pool_->session("act-1");
  User user;
  Json shown = opened(*session, user, "/act", "Pending");
  const std::size_t asked = user.asked.size();
  Json typed = session->run("browserAct", {{"action", "type"}, {"ref", ref_to(shown, "textbox: City")},
                                          {"text", "Paris"}}, user.confirm());
  EXPECT_EQ(user.asked.size(), asked);  // typing is not asked
  EXPECT_EQ(typed["status"], "verified") << typed.dump();
  EXPECT_EQ(typed["mechanism"], "cdp");
  EXPECT_EQ(typed["action"], "type");
  EXPECT_EQ(typed["verification_scope"], "field value only");
  EXPECT_EQ(typed["verification"], Json::parse(R"({"matched": true, "scope": "field value only"})"));
  EXPECT_EQ(typed["read_again"], "browserSnapshot");
  EXPECT_TRUE(typed["disturbances"].is_null());
  EXPECT_TRUE(session->refs().empty());

  // An expectation is read back too, and one that does not hold leaves the action unverified.
  for (const auto& [equals, status] : std::vector<std::pair<std::string, std::string>>{
           {"Lyon", "verified"}, {"Paris", "performed_unverified"}}) {
    shown = session->run("browserSnapshot", {}, nullptr);
    const std::string city = ref_to(shown, "textbox: City");
    Json expect = {{"ref", city}, {"field", "value"}, {"equals", equals}};
    Json checked = session->run("browserAct", {{"action", "type"}, {"ref", city}, {"text", "Lyon"},
                                               {"expect", expect.dump()}}, user.confirm());
    EXPECT_EQ(checked["status"], status) << equals;
    EXPECT_EQ(checked["verification"]["matched"], status == "verified");
  }

  // An editable block has no select method: the text may have gone somewhere.
  shown = session->run("browserSnapshot", {}, nullptr);
  Json block = session->run("browserAct", {{"action", "type"}, {"ref", ref_to(shown, "textbox: Notes")},
                                          {"text", "x"}}, user.confirm());
  EXPECT_EQ(block["status"], "performed_unverified");
  EXPECT_EQ(block["reason"], "The control could not be used. Inspect the page again.");
  EXPECT_TRUE(session->refs().empty());

  for (const char* option : {"Large", "s"}) {
    shown = session->run("browserSnapshot", {}, nullptr);
    Json selected = session->run("browserAct", {{"action", "select"}, {"ref", ref_to(shown, "combobox: Size")},
                                               {"text", option}}, user.confirm());
    EXPECT_EQ(user.asked.back().title, "Allow this browser action?");
    EXPECT_EQ(user.asked.back().button, "Allow");
    EXPECT_EQ(user.asked.back().details,
              "select: Size\nPage: " + server_->url("/act") + "\nOption: " + option);
    EXPECT_EQ(selected["status"], "verified") << option;
    EXPECT_EQ(selected["verification_scope"], "selected option only");
    EXPECT_EQ(selected["verification"]["scope"], "selected option only");
  }
  EXPECT_NE(session->run("browserSnapshot", {}, nullptr)["content"].get<std::string>().find(
                "combobox: Size \u00b7 value: Small"),
            std::string::npos);

  // Enter in the field submits the form; the key is asked by its name and checked by expect.
  shown = session->run("browserSnapshot", {}, nullptr);
  session->run("browserAct", {{"action", "type"}, {"ref", ref_to(shown, "textbox: City")}, {"text", "Rome"}},
               user.confirm());
  shown = session->run("browserSnapshot", {}, nullptr);
  Json expect = {{"ref", ref_to(shown, "heading: Pending")}, {"field", "text"}, {"equals", "Submitted"}};
  Json entered = session->run("browserAct", {{"action", "key"}, {"text", "Enter"}, {"expect", expect}},
                              user.confirm());
  EXPECT_EQ(user.asked.back().details, "key: Enter\nPage: " + server_->url("/act"));
  EXPECT_EQ(entered["status"], "verified") << entered.dump();
  EXPECT_EQ(entered["verification"],
            Json::parse(R"({"matched": true, "scope": "one final field, not the whole task"})"));

  // Failures after dispatch come back in the receipt, not as errors.
  for (const auto& [action, text, reason] : std::vector<std::tuple<std::string, std::string, std::string>>{
           {"key", "F5", "Supported keys: Enter, Tab, Escape, Backspace, ArrowDown, ArrowUp, ArrowLeft, ArrowRight"},
           {"scroll", "sideways", "Scroll text must be up or down."}}) {
    Json failed = session->run("browserAct", {{"action", action}, {"text", text}}, user.confirm());
    EXPECT_EQ(failed["status"], "performed_unverified");
    EXPECT_EQ(failed["reason"], reason);
  }
}

TEST_F(RealChromium, ActionsOnProtectedOrUnknownTargetsAreRefusedBeforeDispatch) {
  auto session = pool_->session("act-1");
  Json shown = session->run("browserSnapshot", {}, nullptr);
  const std::string city = ref_to(shown, "textbox: City"), secret = ref_to(shown, "textbox: Secret");
  const std::string mark = ref_to(shown, "button: Mark");
  const std::string stale_expect = "The verification reference is stale or protected. Inspect the page again.";
  const std::string shape = "expect requires a fresh ref, a supported field, and a scalar equals.";
  User user;
  struct Case {
    Json arguments;
    std::string error;
  };
  for (const Case& c : std::vector<Case>{
           {{{"action", "type"}, {"ref", secret}, {"text", "hunter2"}},
            "Sign in manually with browserShow; do not send passwords through the chat."},
           {{{"action", "click"}, {"ref", mark}, {"expect", Json{{"ref", secret}, {"field", "value"}, {"equals", "x"}}}},
            stale_expect},
           {{{"action", "click"}, {"ref", mark}, {"expect", Json{{"ref", "00000000-1"}, {"field", "text"}, {"equals", "x"}}}},
            stale_expect},
           {{{"action", "type"}, {"ref", city}, {"text", std::string(12001, 'a')}},
            "Text is too long for one browser action."},
           {{{"action", "type"}, {"ref", city}, {"text", "a"}, {"expect", "{ref"}},
            "expect must be JSON with ref, field and equals."},
           {{{"action", "type"}, {"ref", city}, {"expect", Json{{"ref", city}, {"field", "colour"}, {"equals", 1}}}}, shape},
           {{{"action", "type"}, {"ref", city}, {"expect", Json{{"ref", city}, {"field", "value"}, {"equals", {1}}}}}, shape},
           {{{"action", "type"}, {"ref", city}, {"expect", R"({"ref": "x", "field": "value"})"}}, shape},
           {{{"action", "drag"}, {"ref", city}}, "Use click, type, select, key, scroll or hover."},
           {{{"action", "click"}, {"ref", "00000000-1"}}, "Unknown or stale reference. Call browserSnapshot again."},
           {{{"action", "hover"}}, "Unknown or stale reference. Call browserSnapshot again."}})
    EXPECT_EQ(error_of([&] { session->run("browserAct", c.arguments, user.confirm()); }), c.error)
        << c.arguments.dump();
  EXPECT_TRUE(user.asked.empty());
  EXPECT_FALSE(session->refs().empty());  // nothing was dispatched

  User refusing{.allow = false};
  Json blocked = session->run("browserAct", {{"action", "click"}, {"ref", mark}}, refusing.confirm());
  EXPECT_EQ(blocked["status"], "blocked");
  EXPECT_EQ(blocked["reason"], "The user did not allow the action.");
  EXPECT_TRUE(blocked["disturbances"].is_null());
  EXPECT_EQ(refusing.asked.back().details, "click: Mark\nPage: " + server_->url("/act"));
}

TEST_F(RealChromium, AfterANavigationNothingActsUntilThePageIsReadAgain) {
  auto session = pool_->session("act-2");
  User user;
  Json shown = opened(*session, user, "/act", "Pending");
  SideView side(*session);
  // The page moves on while the user is asked.
  Confirm navigating = [&](const core::ConfirmRequest&) -> core::ConfirmAnswer {
    const std::string before = side.loader();
    side.call("Page.navigate", {{"url", server_->url("/act")}});
    EXPECT_TRUE(testing::eventually([&] { return side.loader() != before; }));
    return true;
  };
  EXPECT_EQ(error_of([&] {
              session->run("browserAct", {{"action", "click"}, {"ref", ref_to(shown, "button: Mark")}}, navigating);
            }),
            "The page changed while awaiting approval. Inspect it again.");
  EXPECT_TRUE(session->refs().empty());

  shown = snapshot_showing(*session, "Pending");
  const std::string mark = ref_to(shown, "button: Mark");
  session->run("browserOpen", {{"url", server_->url("/act")}}, user.confirm());
  side.settled("/act");
  EXPECT_EQ(error_of([&] { session->run("browserAct", {{"action", "key"}, {"text", "Tab"}}, user.confirm()); }),
            "The page changed. Call browserSnapshot and use a fresh reference.");

  // A screenshot renews the document: key and scroll work again, references wait for a snapshot.
  session->run("browserScreenshot", {}, nullptr);
  Json scrolled = session->run("browserAct", {{"action", "scroll"}, {"text", "down"}}, user.confirm());
  EXPECT_EQ(scrolled["status"], "performed_unverified");
  EXPECT_TRUE(scrolled["verification"].is_null());
  EXPECT_FALSE(scrolled.contains("reason"));
  EXPECT_EQ(side.evaluate("window.scrollY"), 600);
  Json tabbed = session->run("browserAct", {{"action", "key"}, {"text", "Tab"}}, user.confirm());
  EXPECT_FALSE(tabbed.contains("reason"));
  EXPECT_EQ(error_of([&] { session->run("browserAct", {{"action", "click"}, {"ref", mark}}, user.confirm()); }),
            "Unknown or stale reference. Call browserSnapshot again.");
}

TEST_F(RealChromium, VisualActionsLandWhereThePictureShowsAtDeviceScaleTwo) {
  auto session = pool_->session("visual-1");
  User user;
  Json shown = opened(*session, user, "/events", "Target");
  SideView side(*session);
  // On the chat's own attachment: Chrome applies a device override only to the session that
  // set it.
  session->browser()->call("Emulation.setDeviceMetricsOverride",
                           {{"width", 800}, {"height", 600}, {"deviceScaleFactor", 2}, {"mobile", false}},
                           *session->tab_session());
  auto screenshot = [&] {
    Json shot = session->run("browserScreenshot", {}, nullptr);
    const auto& png = shot["png"].get_binary();
    EXPECT_EQ(std::string(png.begin(), png.begin() + 8), std::string("\x89PNG\r\n\x1a\n", 8));
    side.events({});  // what came before is not this action's
    return Json::parse(shot["text"].get<std::string>());
  };
  auto visual = [&](const Json& arguments) { return session->run("browserVisual", arguments, user.confirm()); };

  Json shot = screenshot();
  EXPECT_EQ(shot["image_width"], 1600);
  EXPECT_EQ(shot["image_height"], 1200);
  EXPECT_EQ(shot["css_width"], 800);
  EXPECT_EQ(shot["url"], server_->url("/events"));
  EXPECT_EQ(shot["coordinates"], "Use image pixels with browserVisual; one action consumes this capture.");
  // The target's centre is (340, 220) in CSS pixels: (680, 440) in the picture.
  Json clicked = visual({{"action", "click"}, {"capture", shot["capture"]}, {"points", "[[680, 440]]"}});
  EXPECT_EQ(user.asked.back().title, "Allow this visual browser action?");
  EXPECT_EQ(user.asked.back().details, "click: [[680, 440]]\nPage: " + server_->url("/events") + "\n");
  EXPECT_EQ(clicked["status"], "performed_unverified");
  EXPECT_TRUE(clicked["verification"].is_null());
  EXPECT_EQ(clicked["read_again"], "browserScreenshot or browserSnapshot");
  Json events = side.events({"mousemove", "mousedown", "mouseup", "click"});
  ASSERT_EQ(events.size(), 4u) << events.dump();
  EXPECT_EQ(events[3]["type"], "click");
  EXPECT_EQ(events[3]["target"], "target");
  EXPECT_NEAR(events[3]["x"].get<double>(), 340, 1);
  EXPECT_NEAR(events[3]["y"].get<double>(), 220, 1);
  EXPECT_EQ(error_of([&] { visual({{"action", "click"}, {"capture", shot["capture"]}, {"points", "[[680, 440]]"}}); }),
            "Unknown, stale or different-tab capture. Call browserScreenshot again.");

  shot = screenshot();
  visual({{"action", "drag"}, {"capture", shot["capture"]}, {"points", Json::parse("[[100, 100], [700, 500]]")}});
  events = side.events({"mousemove", "mousedown", "mouseup"});
  std::vector<std::string> kinds;
  for (const auto& event : events) kinds.push_back(event["type"]);
  std::vector<std::string> drag = {"mousemove", "mousedown"};
  drag.insert(drag.end(), 12, "mousemove");
  drag.push_back("mouseup");
  EXPECT_EQ(kinds, drag) << events.dump();
  if (kinds == drag) {
    EXPECT_NEAR(events[0]["x"].get<double>(), 50, 1);   // the start, in CSS pixels
    EXPECT_NEAR(events[7]["x"].get<double>(), 200, 1);  // half way
    EXPECT_NEAR(events[13]["y"].get<double>(), 250, 1);  // the end
    EXPECT_NEAR(events[14]["y"].get<double>(), 250, 1);
  }

  // Hover is never asked, and a capture just short of two minutes old still serves.
  shot = screenshot();
  const std::size_t asked = user.asked.size();
  {
    ClockAhead later(119);
    Json hovered = visual({{"action", "hover"}, {"capture", shot["capture"]}, {"points", "[[680, 440]]"}});
    EXPECT_EQ(hovered["status"], "performed_unverified");
  }
  EXPECT_EQ(user.asked.size(), asked);
  events = side.events({"mousemove", "mousedown", "mouseup"});
  ASSERT_EQ(events.size(), 1u) << events.dump();
  EXPECT_EQ(events[0]["target"], "target");

  // Typing goes to the focused field and is read back through an expectation.
  side.evaluate("document.getElementById('field').focus()");
  shown = session->run("browserSnapshot", {}, nullptr);
  shot = screenshot();
  Json expect = {{"ref", ref_to(shown, "textbox: Field")}, {"field", "value"}, {"equals", "hello"}};
  Json typed = visual({{"action", "type"}, {"capture", shot["capture"]}, {"text", "hello"}, {"expect", expect}});
  EXPECT_EQ(typed["status"], "verified") << typed.dump();
  EXPECT_EQ(typed["verification"]["scope"], "one final field, not the whole task");
  side.evaluate("document.getElementById('secret').focus()");
  shot = screenshot();
  EXPECT_EQ(error_of([&] { visual({{"action", "type"}, {"capture", shot["capture"]}, {"text", "hunter2"}}); }),
            "Enter passwords manually through browserShow.");
  Json keyed = visual({{"action", "key"}, {"capture", shot["capture"]}, {"text", "F5"}});
  EXPECT_EQ(keyed["reason"], "Use Enter, Tab, Escape, Backspace or an Arrow key.");
  EXPECT_EQ(keyed["read_again"], "browserScreenshot");
}

TEST_F(RealChromium, AVisualActionNeedsAFreshCaptureOfItsOwnTabAndPointsInside) {
  auto session = pool_->session("visual-1");
  auto other = pool_->session("visual-2");
  User user;
  other->run("browserOpen", {{"url", server_->url("/events")}}, user.confirm());
  SideView(*other).settled("/events");
  Json foreign = Json::parse(other->run("browserScreenshot", {}, nullptr)["text"].get<std::string>());
  Json shot = Json::parse(session->run("browserScreenshot", {}, nullptr)["text"].get<std::string>());
  auto visual = [&](Json arguments) {
    if (!arguments.contains("capture")) arguments["capture"] = shot["capture"];
    return error_of([&] { session->run("browserVisual", arguments, user.confirm()); });
  };
  const std::string inside = "Coordinates must lie inside the captured image.";
  EXPECT_EQ(visual({{"action", "click"}, {"capture", foreign["capture"]}, {"points", "[[1, 1]]"}}),
            "Unknown, stale or different-tab capture. Call browserScreenshot again.");
  for (const auto& [arguments, error] : std::vector<std::pair<Json, std::string>>{
           {{{"action", "scroll"}}, "Visual actions: click, hover, drag, type or key."},
           {{{"action", "click"}, {"points", "[[1, 2]"}}, "points must be image-pixel pairs, e.g. [[100,200]]."},
           {{{"action", "click"}}, "This visual action has the wrong number of coordinate pairs."},
           {{{"action", "drag"}, {"points", "[[1, 2]]"}}, "This visual action has the wrong number of coordinate pairs."},
           {{{"action", "key"}, {"points", "[[1, 2]]"}, {"text", "Enter"}}, "This visual action has the wrong number of coordinate pairs."},
           {{{"action", "click"}, {"points", "[[1600, 5]]"}}, inside},
           {{{"action", "click"}, {"points", "[[5, 1200]]"}}, inside},
           {{{"action", "click"}, {"points", "[[-0.5, 5]]"}}, inside},
           {{{"action", "click"}, {"points", "[[true, 5]]"}}, inside},
           {{{"action", "click"}, {"points", "[[5]]"}}, inside},
           {{{"action", "type"}, {"text", std::string(12001, 'a')}}, "Text is too long for one browser action."}})
    EXPECT_EQ(visual(arguments), error) << arguments.dump();

  {
    ClockAhead later(121);
    EXPECT_EQ(visual({{"action", "hover"}, {"points", "[[1, 1]]"}}),
              "Unknown, stale or different-tab capture. Call browserScreenshot again.");
  }
  SideView(*session).evaluate("window.scrollTo(0, 300)");
  EXPECT_EQ(visual({{"action", "hover"}, {"points", "[[1, 1]]"}}),
            "The page or viewport changed after capture. Take a fresh screenshot.");
  EXPECT_EQ(visual({{"action", "hover"}, {"points", "[[1, 1]]"}}),
            "Unknown, stale or different-tab capture. Call browserScreenshot again.");
}

TEST_F(RealChromium, APageExportedAsPdfNeverReplacesAFile) {
  auto session = pool_->session("act-1");
  const fs::path folder = home_->path() / "Exports";
  files::make_private_dir(folder);
  files::write_atomic(folder / "Report.pdf", "mine");
  User user;
  Json exported = session->run("browserExportPDF", {{"path", (folder / "Report.pdf").string()}}, user.confirm());
  const fs::path written = folder / "Report (2).pdf";
  EXPECT_EQ(user.asked.back().title, "Export this browser page as PDF?");
  EXPECT_EQ(user.asked.back().button, "Export PDF");
  EXPECT_EQ(user.asked.back().details, server_->url("/act") + "\n\u2192 " + written.string());
  EXPECT_EQ(exported["status"], "verified") << exported.dump();
  EXPECT_EQ(exported["path"], written.string());
  EXPECT_EQ(exported["fingerprint"]["kind"], "file");
  EXPECT_EQ(exported["verification"],
            Json::parse(R"({"matched": true, "scope": "PDF file saved and read back for the selected page"})"));
  EXPECT_EQ(files::read(folder / "Report.pdf"), "mine");
  EXPECT_TRUE(files::read(written).value_or("").starts_with("%PDF-"));
  for (const auto& entry : fs::directory_iterator(platform::temporary_directory()))
    EXPECT_FALSE(entry.path().filename().string().starts_with("orvessa-pdf-")) << entry.path();

  for (const fs::path& wrong : {folder / "Report.txt", folder / "missing" / "Report.pdf"})
    EXPECT_EQ(error_of([&] { session->run("browserExportPDF", {{"path", wrong.string()}}, user.confirm()); }),
              "Choose a .pdf path in an existing folder.");
  User refusing{.allow = false};
  Json blocked = session->run("browserExportPDF", {{"path", (folder / "Other.PDF").string()}}, refusing.confirm());
  EXPECT_EQ(blocked["status"], "blocked");
  EXPECT_EQ(blocked["reason"], "The user did not allow exporting the PDF.");
  EXPECT_FALSE(fs::exists(folder / "Other.PDF"));
}

TEST_F(RealChromium, AChangedDesktopTurnsAMatchedActionUnverified) {
  auto session = pool_->session("act-1");
  User user;
  int changes = 0;
  pool_->set_observe([&] { return Json{{"foreground", 1}, {"cursor", {0, 0}}, {"clipboard", changes++}}; });
  Json shown = session->run("browserSnapshot", {}, nullptr);
  Json typed = session->run("browserAct", {{"action", "type"}, {"ref", ref_to(shown, "textbox: City")},
                                          {"text", "Oslo"}}, user.confirm());
  pool_->set_observe(nullptr);
  EXPECT_EQ(typed["status"], "performed_unverified");
  EXPECT_EQ(typed["verification"]["matched"], true);
  EXPECT_EQ(typed["disturbances"], Json::parse(R"({"foreground": false, "cursor": false, "clipboard": true})"));

  pool_->set_observe([]() -> Json { throw std::runtime_error("no desktop"); });
  shown = session->run("browserSnapshot", {}, nullptr);
  EXPECT_EQ(error_of([&] {
              session->run("browserAct", {{"action", "type"}, {"ref", ref_to(shown, "textbox: City")}, {"text", "x"}},
                           user.confirm());
            }),
            "Shared desktop state cannot be observed; no background action was dispatched.");
  pool_->set_observe(nullptr);
  EXPECT_FALSE(session->refs().empty());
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
