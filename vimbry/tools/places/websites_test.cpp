// openWebsite, openApp and listOpenApps against a fake open that logs its arguments.
#include "vimbry/tools/places/websites.h"

#include <gtest/gtest.h>

#include <optional>

#include "base/files.h"
#include "base/json.h"
#include "base/text.h"
#include "platform/desktop/workspace.h"
#include "testing/fake_programs.h"
#include "vimbry/message_reset.h"
#include "vimbry/state.h"
#include "vimbry/test_home.h"
#include "vimbry/test_pipes.h"
#include "vimbry/tools/places/apps.h"

namespace vimbry::places {
namespace {

namespace fm = platform::fm;
using Argv = std::vector<std::string>;

class OpeningTest : public TestHome {
 protected:
  void SetUp() override {
    TestHome::SetUp();
    reset();
  }
  void TearDown() override {
    reset();
    TestHome::TearDown();
  }
  static void reset() {
    resetMessage();
    inHebrew = false;
  }

  // open answers every run alike.
  void openAnswers(int status = 0, const std::string& err = "") {
    fakes().add("/usr/bin/open", {{.err = err, .status = status}});
  }
  std::vector<Argv> opened() {
    std::vector<Argv> runs;
    for (const auto& run : fakes().runs()) runs.push_back(run.argv);
    return runs;
  }
  std::string website(const base::Json& arguments) { return makeOpenWebsite()->call(fm::GeneratedContent(arguments)); }

  // A browser's "Local State" in its folder under ~/Library/Application Support/.
  void localState(const std::string& folder, const std::string& text) {
    auto dir = root / "Library" / "Application Support" / folder;
    std::filesystem::create_directories(dir);
    base::files::write_atomic(dir / "Local State", text);
  }
  static std::string profiles(const base::Json& names) {
    base::Json cache = base::Json::object();
    for (const auto& [folder, name] : names.items()) cache[folder] = {{"name", name}, {"avatar_icon", "x"}};
    return base::dump(base::Json{{"profile", {{"info_cache", cache}, {"last_used", "Default"}}}});
  }

  ::testing::FakePrograms& fakes() {
    if (!fakes_) fakes_.emplace(root / "sim", root / "fakes");
    return *fakes_;
  }
  std::optional<::testing::FakePrograms> fakes_;
};

struct WebsiteAddressCase {
  const char* name;
  const char* address;
  const char* result;
  std::vector<Argv> runs;
};

class WebsiteAddresses : public OpeningTest, public ::testing::WithParamInterface<WebsiteAddressCase> {};

TEST_P(WebsiteAddresses, OnlyWebAddressesOpen) {
  const WebsiteAddressCase& c = GetParam();
  openAnswers();
  EXPECT_EQ(website({{"address", c.address}}), c.result);
  EXPECT_EQ(opened(), c.runs);
}

INSTANTIATE_TEST_SUITE_P(
    Table, WebsiteAddresses,
    ::testing::Values(
        WebsiteAddressCase{"NoSchemeIsHttps", "bbc.com/news", "Opened https://bbc.com/news", {{"https://bbc.com/news"}}},
        WebsiteAddressCase{"TrimmedOfSpacesAndTabs", " \thttp://example.com/a?b=1 ", "Opened http://example.com/a?b=1",
                    {{"http://example.com/a?b=1"}}},
        WebsiteAddressCase{"SchemeInCapitals", "HTTPS://Example.com", "Opened HTTPS://Example.com", {{"HTTPS://Example.com"}}},
        WebsiteAddressCase{"Ftp", " ftp://files.example.com/a.zip ", "Not a website's address: ftp://files.example.com/a.zip", {}},
        WebsiteAddressCase{"File", "file:///etc/passwd", "Not a website's address: file:///etc/passwd", {}},
        WebsiteAddressCase{"NoHost", "https://", "Not a website's address: https://", {}},
        WebsiteAddressCase{"NotAnAddress", "two words", "Not a website's address: two words", {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OpeningTest, AfterOutsideContentTheUserIsAskedFirst) {
  LinePipes pipes;
  arguments({"--chat", "--stream"});
  openAnswers();
  EXPECT_EQ(website({{"address", "bbc.com"}}), "Opened https://bbc.com");
  EXPECT_EQ(pipes.written(), R"({"status":"Opening the website…"})" "\n") << "nothing asked before reading";

  fetched = true;
  pipes.give("yes\n");
  EXPECT_EQ(website({{"address", "bbc.com"}}), "Opened https://bbc.com");
  auto lines = base::text::split(base::text::strip(pipes.written()), "\n");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(base::parse_json(lines[1]),
            (base::Json{{"confirm", {{"title", "Orvessa: open this website?"}, {"details", "https://bbc.com"}, {"button", "Open"}}}}));

  pipes.give("no\n");
  EXPECT_EQ(website({{"address", "bbc.com"}}), "Not opened: the user did not let it.");
  inHebrew = true;
  pipes.give("\n");
  EXPECT_EQ(website({{"address", "bbc.com"}}), "לא נפתח: המשתמש לא אישר.");
  EXPECT_NE(pipes.written().find(R"("title":"לפתוח את האתר?")"), std::string::npos);
  EXPECT_EQ(opened().size(), 2u) << "a refusal runs nothing";

  EXPECT_EQ(website({{"address", "ftp://x.example"}}), "Not a website's address: ftp://x.example");
  EXPECT_EQ(pipes.written().find("confirm"), std::string::npos) << "an unusable address asks nothing";
}

struct BrowserCase {
  const char* name;
  base::Json arguments;
  const char* result;
  Argv run;
};

class WebsiteBrowsers : public OpeningTest, public ::testing::WithParamInterface<BrowserCase> {};

TEST_P(WebsiteBrowsers, TheBrowserAndProfileAskedFor) {
  const BrowserCase& c = GetParam();
  openAnswers();
  localState("Google/Chrome", profiles({{"Default", "Personal"}, {"Profile 1", "Work"}, {"Profile 2", "Team work"},
                                        {"Profile 3", "alpha"}}));
  localState("BraveSoftware/Brave-Browser", profiles({{"Default", "Home"}, {"Profile 4", "Work"}}));
  base::Json arguments = c.arguments;
  arguments["address"] = "bbc.com";
  EXPECT_EQ(website(arguments), c.result);
  EXPECT_EQ(opened(), c.run.empty() ? std::vector<Argv>{} : std::vector<Argv>{c.run});
}

INSTANTIATE_TEST_SUITE_P(
    Table, WebsiteBrowsers,
    ::testing::Values(
        BrowserCase{"GoogleChrome", {{"browser", "Google Chrome"}}, "Opened https://bbc.com in Google Chrome",
                    {"-a", "Google Chrome", "https://bbc.com"}},
        BrowserCase{"BraveBrowser", {{"browser", "Brave Browser"}}, "Opened https://bbc.com in Brave Browser",
                    {"-a", "Brave Browser", "https://bbc.com"}},
        BrowserCase{"EdgeInSmallLetters", {{"browser", "microsoft edge"}}, "Opened https://bbc.com in Microsoft Edge",
                    {"-a", "Microsoft Edge", "https://bbc.com"}},
        BrowserCase{"SafariPassedOn", {{"browser", "Safari"}}, "Opened https://bbc.com in Safari",
                    {"-a", "Safari", "https://bbc.com"}},
        BrowserCase{"ExactNameBeforeContainedOne", {{"profile", " work\t"}},
                    "Opened https://bbc.com in Google Chrome, Work's profile",
                    {"-na", "Google Chrome", "--args", "--profile-directory=Profile 1", "https://bbc.com"}},
        BrowserCase{"ContainedName", {{"browser", "Chrome"}, {"profile", "PERS"}},
                    "Opened https://bbc.com in Google Chrome, Personal's profile",
                    {"-na", "Google Chrome", "--args", "--profile-directory=Default", "https://bbc.com"}},
        BrowserCase{"BravesOwnProfiles", {{"browser", "Brave"}, {"profile", "home"}},
                    "Opened https://bbc.com in Brave Browser, Home's profile",
                    {"-na", "Brave Browser", "--args", "--profile-directory=Default", "https://bbc.com"}},
        BrowserCase{"NoSuchProfileListsTheNamesInCodePointOrder", {{"profile", "Gaming"}},
                    "Google Chrome has no Gaming profile. Its profiles: Personal, Team work, Work, alpha", {}},
        BrowserCase{"AProfileOfSafari", {{"browser", "Safari"}, {"profile", "Work"}},
                    "Opened https://bbc.com in Safari, but without the Work profile: only Chrome, Edge and Brave can be "
                    "told one",
                    {"-a", "Safari", "https://bbc.com"}},
        BrowserCase{"EdgeWithoutItsProfiles", {{"browser", "Edge"}, {"profile", "Work"}},
                    "Opened https://bbc.com in Microsoft Edge, but in its last profile: Orvessa may not read Microsoft "
                    "Edge's profiles (System Settings, Privacy & Security)",
                    {"-a", "Microsoft Edge", "https://bbc.com"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OpeningTest, APartOfANameFindsItsProfile) {
  openAnswers();
  localState("Google/Chrome", profiles({{"Default", "Personal"}, {"Profile 1", "Work"}}));
  EXPECT_EQ(website({{"address", "bbc.com"}, {"profile", "wor"}}), "Opened https://bbc.com in Google Chrome, Work's profile");
}

TEST_F(OpeningTest, ProfilesThatCannotBeReadOrUnderstood) {
  openAnswers();
  // A folder where the file should be cannot be read: the address opens in the last profile.
  std::filesystem::create_directories(root / "Library" / "Application Support" / "Google" / "Chrome" / "Local State");
  EXPECT_EQ(website({{"address", "bbc.com"}, {"profile", "Work"}}),
            "Opened https://bbc.com in Google Chrome, but in its last profile: Orvessa may not read Google Chrome's "
            "profiles (System Settings, Privacy & Security)");
  EXPECT_EQ(opened(), (std::vector<Argv>{{"-a", "Google Chrome", "https://bbc.com"}}));

  for (const char* text : {"not json", R"({"profile": []})", R"({"profile": {"info_cache": "x"}})", "[1]"}) {
    localState("Microsoft Edge", text);
    EXPECT_EQ(website({{"address", "bbc.com"}, {"browser", "Edge"}, {"profile", "Work"}}),
              "Microsoft Edge has no Work profile. Its profiles: ")
        << text;
  }
  EXPECT_EQ(opened().size(), 1u) << "nothing more opened";
}

TEST(BrowserProfiles, EntriesWithoutATextNameHaveAnEmptyOne) {
  EXPECT_EQ(browserProfiles(R"({"profile": {"info_cache": {"A": {}, "B": {"name": 3}, "C": 1, "D": {"name": "Dee"}}}})"),
            (std::map<std::string, std::string>{{"A", ""}, {"B", ""}, {"C", ""}, {"D", "Dee"}}));
}

TEST_F(OpeningTest, AFailingOpenGivesItsErrorWithTheTail) {
  openAnswers(1, "  Unable to find application named 'Safary'\n");
  EXPECT_EQ(website({{"address", "bbc.com"}}), "Unable to find application named 'Safary'");
  EXPECT_EQ(website({{"address", "bbc.com"}, {"browser", "Safary"}, {"profile", "Work"}}),
            "Unable to find application named 'Safary', but without the Work profile: only Chrome, Edge and Brave can "
            "be told one");
  localState("Google/Chrome", profiles({{"Profile 1", "Work"}}));
  EXPECT_EQ(website({{"address", "bbc.com"}, {"profile", "Work"}}), "Unable to find application named 'Safary'");
}

TEST_F(OpeningTest, OpenAppPassesTheNameAsGiven) {
  openAnswers();
  EXPECT_EQ(makeOpenApp()->call(fm::GeneratedContent(base::Json{{"app", "Notes"}})), "Opened Notes");
  EXPECT_EQ(opened(), (std::vector<Argv>{{"-a", "Notes"}}));

  fakes_.reset();
  std::filesystem::remove_all(root / "fakes");
  openAnswers(1, "Unable to find application named ' Spotfy '");
  EXPECT_EQ(makeOpenApp()->call(fm::GeneratedContent(base::Json{{"app", " Spotfy "}})), "No app called  Spotfy ");
  EXPECT_EQ(opened(), (std::vector<Argv>{{"-a", " Spotfy "}}));
}

class OpenApps : public OpeningTest {
 protected:
  void SetUp() override {
    OpeningTest::SetUp();
    platform::sim::reset_workspace();
  }
  void TearDown() override {
    platform::sim::reset_workspace();
    OpeningTest::TearDown();
  }
  static pid_t launched(const std::string& name, platform::ActivationPolicy policy = platform::ActivationPolicy::regular) {
    return platform::sim::launch({0, name, "com.example." + name, "/Applications/" + name + ".app", policy});
  }
  static std::string listed() { return makeOpenApps()->call(fm::GeneratedContent(base::Json::object())); }
};

TEST_F(OpenApps, TheAppsWithADockIconAndTheOneInFront) {
  EXPECT_EQ(listed(), "All the open apps:\n") << "the program itself lives in the menu bar";

  launched("Finder");
  pid_t mail = launched("Mail");
  launched("Dropbox", platform::ActivationPolicy::accessory);
  launched("Spotlight", platform::ActivationPolicy::prohibited);
  launched("");
  platform::workspace::activate(mail);
  EXPECT_EQ(listed(), "All the open apps:\n- Finder\n- Mail (in front)");

  inHebrew = true;
  EXPECT_EQ(listed(), "כל האפליקציות הפתוחות (השמות באנגלית, כמו שהם):\n- Finder\n- Mail (בחזית)");
}

TEST_F(OpenApps, ABackgroundAppInFrontMarksNothing) {
  launched("Finder");
  pid_t dropbox = launched("Dropbox", platform::ActivationPolicy::accessory);
  platform::workspace::activate(dropbox);
  EXPECT_EQ(listed(), "All the open apps:\n- Finder");
}

}  // namespace
}  // namespace vimbry::places
