// The user's browsers driven by script, against a real Chromium behind the simulated Chrome
// and Safari.
#include "mac/browser_control.h"

#include "base/text.h"
#include "mac/user_browser_fixture.h"
#include "platform/system/system_programs.h"

namespace mac::testing {
namespace {

using base::Json;
using detail::_js;

const std::string FORM = R"html(<!doctype html><html><head><title>Form</title></head><body>
<a href="/next">Next page</a>
<button>Save</button>
<button disabled>Off</button>
<button style="visibility: hidden">Hidden</button>
<input aria-label="Name">
<input aria-label="Shout" oninput="this.value = this.value.toUpperCase()">
<select aria-label="Color"><option>Red</option><option> Green </option></select>
<input type="checkbox" aria-label="Agree" checked>
<form onsubmit="event.preventDefault(); setTimeout(() => document.body.insertAdjacentHTML('beforeend', '<p>Thanks for writing</p>'), 2000)">
<input aria-label="Message"><button type="submit">Send</button></form>
<textarea aria-label="Note"></textarea>
<p>)html" + std::string(9000, 'x') + "</p></body></html>";

class UsersBrowser : public UserBrowserTest {
 protected:
  void SetUp() override {
    UserBrowserTest::SetUp();
    if (IsSkipped()) return;
    serve("/form", FORM);
  }
  // A page opened in Chrome, read once it has loaded.
  BrowserTab opened_in_chrome(const std::string& path) {
    launch_browser(CHROME_NAME);
    platform::sim::set_default_browser("/Applications/Google Chrome.app");
    BrowserTab tab = page_open(url(path), false);
    page_read(tab);
    return tab;
  }
};

TEST_F(UsersBrowser, TheFrontTabIsTheRunningBrowsersWhenTheDefaultIsNot) {
  launch_browser(CHROME_NAME);
  EXPECT_EQ(page_tab(), std::nullopt) << "Chrome has no window yet";
  platform::sim::set_default_browser("/Applications/Google Chrome.app");
  BrowserTab opened = page_open(url("/form"), false);
  EXPECT_EQ(opened.browser, CHROME_NAME);
  platform::sim::set_default_browser("/Applications/Safari.app");

  auto front = page_tab();
  ASSERT_TRUE(front);
  EXPECT_EQ(front->browser, CHROME_NAME) << "Safari, the default, is not running";
  EXPECT_EQ(front->window, opened.window);
  EXPECT_NE(front->tab, opened.tab) << "opened without showing: the user's tab stays in front";

  platform::sim::set_default_browser("/Applications/Google Chrome.app");
  BrowserTab shown = page_open(url("/form?again"), true);
  platform::sim::set_default_browser("/Applications/Safari.app");
  EXPECT_EQ(page_tab(), shown);
  EXPECT_EQ(platform::browsers::sim::activations(CHROME_NAME), 1);
}

TEST_F(UsersBrowser, AFindTextFiltersTheControlsButKeepsTheirNumbers) {
  BrowserTab tab = opened_in_chrome("/form");
  Json read = page_read(tab);
  EXPECT_EQ(read["title"], "Form");
  EXPECT_EQ(read["url"], url("/form"));
  EXPECT_EQ(read["next_offset"], 8000);
  EXPECT_EQ(base::text::length(read["text"].get<std::string>()), 8000u);
  std::vector<std::string> names;
  for (const Json& control : read["controls"]) names.push_back(control["ref"].get<std::string>() + " " + control["name"].get<std::string>());
  EXPECT_EQ(names, (std::vector<std::string>{"1 Next page", "2 Save", "3 Name", "4 Shout", "5 Color",
                                             "6 Agree", "7 Message", "8 Send", "9 Note"}))
      << "neither the disabled nor the hidden button is numbered";
  EXPECT_EQ(read["controls"][0]["link"], url("/next"));
  EXPECT_EQ(read["controls"][5]["checked"], true);
  EXPECT_EQ(read["controls"][5]["tag"], "checkbox");
  EXPECT_EQ(read["controls_more"], false);

  Json found = page_read(tab, 0, "SEND");
  ASSERT_EQ(found["controls"].size(), 1u);
  EXPECT_EQ(found["controls"][0]["ref"], "8");
  EXPECT_EQ(page_read(tab, 0, "/next")["controls"][0]["ref"], "1") << "the link is searched too";

  Json later = page_read(tab, 8000);
  EXPECT_EQ(later["controls"], Json::array());
  EXPECT_EQ(later["controls_more"], false);
  EXPECT_EQ(later["next_offset"], nullptr);
}

TEST_F(UsersBrowser, ActionsSayWhetherTheyTook) {
  BrowserTab tab = opened_in_chrome("/form");
  page_read(tab);
  EXPECT_EQ(page_act(tab, "type", "3", "Dana")["status"], "verified");
  EXPECT_EQ(_js(tab, "document.querySelector('[aria-label=Name]').value"), "Dana");
  EXPECT_EQ(page_act(tab, "type", "4", "quiet")["status"], "performed_unverified")
      << "the page rewrote what was typed";

  EXPECT_EQ(page_act(tab, "select", "5", "Green")["status"], "verified");
  Json missing = page_act(tab, "select", "5", "Blue");
  EXPECT_EQ(missing["status"], "failed");
  EXPECT_EQ(missing["reason"], "No such option");
  EXPECT_EQ(missing["options"], Json::array({"Red", "Green"}));

  Json gone = page_act(tab, "click", "99");
  EXPECT_EQ(gone, Json({{"status", "failed"}, {"reason", "No such ref now: pageRead again"}}));
  EXPECT_EQ(page_act(tab, "hover", "2")["reason"], "Unknown action");

  Json expected = page_act(tab, "type", "3", "Noa", {{"ref", "3"}, {"field", "value"}, {"equals", "Noa"}});
  EXPECT_EQ(expected["status"], "verified");
  EXPECT_EQ(expected["expect"]["equals"], "Noa");
}

TEST_F(UsersBrowser, AnExpectationIsWaitedForSixSecondsAtMost) {
  BrowserTab tab = opened_in_chrome("/form");
  page_read(tab);
  Json met = page_act(tab, "submit", "7", "", {{"contains", "Thanks for writing"}});
  EXPECT_EQ(met["status"], "verified") << met.dump();
  EXPECT_EQ(met["expect"], Json({{"contains", "Thanks for writing"}}));

  const double began = base::clock().monotonic();
  Json never = page_act(tab, "click", "2", "", {{"contains", "Never shown"}});
  EXPECT_GE(base::clock().monotonic() - began, 6.0);
  EXPECT_EQ(never["status"], "performed_unverified");
  EXPECT_EQ(never["expect_failed"], Json({{"contains", "Never shown"}}));
  EXPECT_EQ(never["observed"], url("/form"));
}

TEST_F(UsersBrowser, OutsideTextArrivesIntactAndRunsNothing) {
  BrowserTab tab = opened_in_chrome("/form");
  page_read(tab);
  const std::string text = "\"'); window.pwned = 1; //\\ `${window.pwned = 2}`\n\u2028</script> \u05e9\u05dc\u05d5\u05dd";
  Json typed = page_act(tab, "type", "9", text);
  EXPECT_EQ(typed["status"], "verified");
  EXPECT_EQ(_js(tab, "document.querySelector('[aria-label=Note]').value"), text)
      << "every character arrived";
  EXPECT_TRUE(page_read(tab, 0, text)["controls"].empty());
  EXPECT_EQ(_js(tab, "String(window.pwned)"), "undefined");
  // The same text as a script's argument reaches the browser unchanged.
  auto runs = platform::sim::program_runs("osascript");
  ASSERT_FALSE(runs.empty());
  EXPECT_EQ(runs.back().size(), 5u) << "the script and its three arguments, nothing else";
}

TEST_F(UsersBrowser, RefusedPageScriptsAreAnErrorNamingJavaScript) {
  BrowserTab tab = opened_in_chrome("/form");
  platform::browsers::sim::set_allow_javascript(CHROME_NAME, false);
  try {
    page_read(tab);
    ADD_FAILURE() << "read a page while scripts are refused";
  } catch (const ScriptFailed& error) {
    EXPECT_NE(std::string(error.what()).find("JavaScript"), std::string::npos) << error.what();
  }

  launch_browser(SAFARI_NAME, false);
  platform::sim::set_default_browser("/Applications/Safari.app");
  BrowserTab safari = page_open(url("/form"), true);
  EXPECT_EQ(safari.browser, SAFARI_NAME);
  EXPECT_THROW(page_read(safari), ScriptFailed);
  platform::browsers::sim::set_allow_javascript(SAFARI_NAME, true);
  EXPECT_EQ(page_read(safari)["title"], "Form");
}

TEST_F(UsersBrowser, TheMenuItemTurnsPageScriptsOn) {
  launch_chrome_with_menus(false);
  platform::sim::set_default_browser("/Applications/Google Chrome.app");
  BrowserTab tab = page_open(url("/form"), true);
  EXPECT_THROW(page_read(tab), ScriptFailed);
  EXPECT_TRUE(allow_chrome_js());
  EXPECT_EQ(page_read(tab)["title"], "Form");
  EXPECT_TRUE(allow_chrome_js()) << "pressed again it would turn them off";
  EXPECT_EQ(page_read(tab)["title"], "Form");
}

TEST_F(UsersBrowser, OpenTabsListsEveryTabOfTheRunningBrowsers) {
  EXPECT_TRUE(open_tabs().empty());
  BrowserTab tab = opened_in_chrome("/form");
  launch_browser(SAFARI_NAME);
  platform::sim::set_default_browser("/Applications/Safari.app");
  BrowserTab safari = page_open(url("/form?s"), false);
  page_read(safari);
  auto lines = open_tabs();
  ASSERT_EQ(lines.size(), 4u) << base::text::join(lines, "\n");
  EXPECT_EQ(lines[1], "Google Chrome \u00b7 Form \u00b7 " + url("/form"));
  EXPECT_EQ(lines[3], "Safari \u00b7 Form \u00b7 " + url("/form?s"));
  (void)tab;
}

}  // namespace
}  // namespace mac::testing
