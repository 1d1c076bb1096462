#include "ui/clip_actions.h"

#include <gtest/gtest.h>

#include "base/url.h"
#include "mac/chrome_menus.h"
#include "mac/test_desktop.h"
#include "platform/desktop/accessibility_trees.h"
#include "platform/system/sim_dir.h"
#include "platform/system/system_programs.h"
#include "platform/system/test_sim_dir.h"
#include "base/files.h"
#include "platform/desktop/workspace.h"
#include "testing/eventually.h"
#include "testing/fixtures/time_zone.h"

namespace ui {
namespace {

namespace axsim = platform::ax::sim;

class ClipActions : public mac::testing::DesktopTest {
 protected:
  std::vector<std::string> titles(const std::string& text) {
    std::vector<std::string> out;
    for (const auto& a : _clip_actions(text)) out.push_back(a.fill.empty() ? a.title : a.title + "=" + a.fill);
    return out;
  }
  // The links each action opens, in order.
  std::vector<std::string> links(const std::string& text) {
    platform::sim::reset_workspace();
    for (const auto& a : _clip_actions(text))
      if (a.title != "Travel Time") a.act();
    return platform::sim::opened_urls();
  }
  ::testing::ScopedTimeZone zone{"Asia/Jerusalem"};
};

struct Case {
  std::string text;
  std::vector<std::string> titles;
  std::vector<std::string> links;
};

TEST_F(ClipActions, EachKindOfClipOffersItsActionsAndTheirLinks) {
  const std::string address = "רחוב הרצל 12, תל אביב";
  const std::string encoded = base::url::percent_encoded(address, "/_.-~");
  const std::vector<Case> cases{
      {"  050-123-4567 ", {"WhatsApp", "Call"}, {"https://wa.me/972501234567", "tel:0501234567"}},
      {"+1 (212) 736-5000", {"WhatsApp", "Call"}, {"https://wa.me/12127365000", "tel:+12127365000"}},
      {"dana@example.com", {"Compose Email"}, {"mailto:dana@example.com"}},
      {address,
       {"Travel Time", "Open in Maps", "Open in Waze"},
       {"https://maps.apple.com/?q=" + encoded, "https://waze.com/ul?navigate=yes&q=" + encoded}},
      {"Dizengoff 50/2, Tel Aviv", {"Travel Time", "Open in Maps", "Open in Waze"}, {}},
      {"RR123456785IL", {"Track Parcel"}, {"https://t.17track.net/en#nums=RR123456785IL"}},
      {"#ff8800", {}, {}},
      {"December 18, 2026 at 14:30", {"Add to Calendar"}, {}},
      {"just a sentence", {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(titles(c.text), c.titles);
    if (!c.links.empty()) EXPECT_EQ(links(c.text), c.links);
  }
  EXPECT_EQ(links("Dizengoff 50/2, Tel Aviv")[0],
            "https://maps.apple.com/?q=Dizengoff%2050/2%2C%20Tel%20Aviv")
      << "a slash stays as it is";
}

TEST_F(ClipActions, DetectionTellsColoursDatesAndLongTextsAndRemembersWhatItFound) {
  EXPECT_EQ(_detected("#0af"), (Detection{"color", "rgb(0, 170, 255)", 0}));
  EXPECT_EQ(_detected("cafe12"), (Detection{"color", "rgb(202, 254, 18)", 0}));
  EXPECT_FALSE(_detected("123456")) << "digits alone are no colour";
  auto date = _detected(" 18/12/2026 ");
  ASSERT_TRUE(date);
  EXPECT_EQ(date->kind, "date");
  EXPECT_EQ(date->value, "18/12/2026");
  EXPECT_EQ(_detected("Call me at 050-123-4567"), std::nullopt) << "a number inside a sentence";
  EXPECT_EQ(_detected("050-123-4567.")->kind, "phone") << "all but one unit";
  const std::string long_text = std::string(301, 'a');
  EXPECT_FALSE(_detected(long_text));
  EXPECT_FALSE(_detected(""));
  // Seen before: what was found then, even once the rules would answer otherwise.
  base::files::make_dirs(platform::sim_dir());
  base::files::write_atomic(platform::sim_dir() / "locale.json", R"({"region": "US"})");
  EXPECT_EQ(_detected("050-123-4567.")->kind, "phone");
}

TEST_F(ClipActions, AWebAddressOffersEachChromeProfileWhileChromeRuns) {
  EXPECT_TRUE(titles("https://example.com/a b").empty());
  EXPECT_TRUE(titles("https://example.com/page").empty()) << "Chrome is not running";
  const pid_t chrome =
      platform::sim::launch({0, "Google Chrome", "com.google.Chrome", "/Applications/Google Chrome.app"});
  axsim::attach_menu_bar(
      chrome, {{.title = "Profiles",
                .items = {{.title = "Work", .identifier = std::string(mac::PROFILE_ITEM_ACTION)},
                          {.title = "Home", .identifier = std::string(mac::PROFILE_ITEM_ACTION)}}}});
  EXPECT_EQ(titles("https://example.com/page"),
            (std::vector<std::string>{"Open in Chrome as {}=Work", "Open in Chrome as {}=Home"}));
}

TEST(TravelNote, TheTitleShowsTheWayAndTheTextLosesTheClosingSentenceInEitherLanguage) {
  const std::string address(70, 'a');
  auto [title, text] = detail::_travel_note(address, "transit", " Home: 20 min, 5 km. Maps was not opened.\n");
  EXPECT_EQ(title, "\U0001F68C " + std::string(50, 'a'));
  EXPECT_EQ(text, "Home: 20 min, 5 km");
  auto hebrew = detail::_travel_note("הרצל 12", "walking", "הביתה: 20 דקות. המפות לא נפתחו.");
  EXPECT_EQ(hebrew.first, "\U0001F6B6 הרצל 12");
  EXPECT_EQ(hebrew.second, "הביתה: 20 דקות");
  EXPECT_EQ(detail::_travel_note("x", "driving", "Failed: no route").second, "Failed: no route");
  EXPECT_TRUE(detail::_travel_note("x", "driving", "").first.starts_with("\U0001F697"));
}

}  // namespace
}  // namespace ui
