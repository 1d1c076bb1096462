// The front window's page laid out as a reader sees it: lines joined as drawn, paragraphs
// apart, headings in Markdown, the page's chrome and comments left out, the article alone when
// it holds the page.
#include "mac/page_text.h"

#include <gtest/gtest.h>

#include "mac/test_desktop.h"
#include "platform/desktop/accessibility_trees.h"
#include "platform/desktop/workspace.h"

namespace mac {
namespace {

namespace ax = platform::ax;
namespace sim = ax::sim;
using detail::_lay_out;
using detail::_page_pieces;
using detail::PagePiece;

PagePiece at(std::string text, double x, double y, double w, int block, double h = 20,
             int level = 0) {
  return {std::move(text), ax::Rect{x, y, w, h}, level, block};
}
PagePiece loose(std::string text, std::optional<int> block, int level = 0) {
  return {std::move(text), std::nullopt, level, block};
}

struct LayOutCase {
  const char* name;
  std::vector<PagePiece> pieces;
  std::string want;
};

TEST(LayOut, JoinsWhatIsDrawnOnOneLineAndSeparatesParagraphsAndHeadings) {
  const std::vector<LayOutCase> cases = {
      {"a paragraph's texts and link on one line: a space only where one is drawn",
       {at("Read the ", 0, 100, 72, 1), at("manual", 72, 100, 48, 1), at("now.", 126, 100, 30, 2)},
       "Read the manual now."},
      {"a gap wider than half the line height is a space",
       {at("Price", 0, 100, 40, 1), at("list", 52, 100, 30, 2)},
       "Price list"},
      {"a gap of half the line height or less is none",
       {at("Price", 0, 100, 40, 1), at("less", 44, 100, 30, 2)},
       "Priceless"},
      {"a footnote number joins the word with no space",
       {at("Water boils", 0, 100, 90, 1), at("[3]", 90, 100, 16, 2), at("at 100.", 113, 100, 50, 3)},
       "Water boils[3] at 100."},
      {"a reference mark without rectangles still joins with no space",
       {loose("As shown", 1), loose("[12]", 2)},
       "As shown[12]"},
      {"a level-3 heading after a paragraph: a blank line and ###",
       {at("Intro text.", 0, 100, 90, 1), at("Details", 0, 140, 80, 2, 24, 3),
        at("More text.", 0, 180, 90, 3)},
       "Intro text.\n\n### Details\n\nMore text."},
      {"a heading first has no blank line before it",
       {at("Title", 0, 10, 80, 1, 30, 1), at("Body.", 0, 60, 50, 2)},
       "# Title\n\nBody."},
      {"the next line of the same paragraph stays close: no blank line",
       {at("first line", 0, 100, 80, 1), at("second line", 0, 120, 90, 2)},
       "first line\nsecond line"},
      {"white space alone adds a space to the text before it",
       {at("New", 0, 100, 30, 1), at(" ", 30, 100, 4, 1), at("York", 32, 100, 30, 2)},
       "New York"},
      {"a text box's content stands on its own line, apart",
       {loose("Subject", 1), loose("Draft text", std::nullopt), loose("Send", 3)},
       "Subject\n\nDraft text\n\nSend"},
      {"without rectangles, punctuation takes no space",
       {loose("Hello", 1), loose(", world", 1), loose("(", 1), loose("aside", 1)},
       "Hello, world (aside"},
  };
  for (const auto& c : cases) EXPECT_EQ(_lay_out(c.pieces), c.want) << c.name;
}

class PageText : public testing::DesktopTest {
 protected:
  // A browser in front whose window holds the web area.
  std::shared_ptr<sim::Node> browser(const std::string& app = "Safari") {
    pid = platform::sim::launch({0, app, "com.example." + app, "/Applications/" + app + ".app"});
    platform::workspace::activate(pid);
    window = sim::window("Recipes");
    auto web = window->add(sim::web_area("Recipes", "https://example.com/recipes"));
    sim::attach(pid, window);
    return web;
  }
};

TEST_F(PageText, AParagraphListAndHeadingReadInOrderWithoutTheChrome) {
  std::lock_guard lock(sim::tree_lock());
  auto web = browser();
  web->add(sim::group("AXGroup", "AXLandmarkNavigation"))->add(sim::link("Home", ax::Rect{0, 0, 40, 20}));
  web->add(sim::heading(1, "Bread", ax::Rect{0, 40, 100, 30}));
  auto p = web->add(sim::group());
  p->add(sim::static_text("Mix the ", ax::Rect{0, 80, 64, 20}));
  p->add(sim::link("flour", ax::Rect{64, 80, 40, 20}));
  p->add(sim::static_text(" well.", ax::Rect{104, 80, 40, 20}));
  auto list = web->add(sim::group("AXList"));
  list->add(sim::list_marker("1. ", ax::Rect{0, 120, 16, 20}));
  list->add(sim::group())->add(sim::static_text("Knead", ax::Rect{20, 120, 50, 20}));
  web->add(sim::comments_frame())->add(sim::static_text("First!", ax::Rect{0, 200, 40, 20}));
  EXPECT_EQ(window_text(), "# Bread\n\nMix the flour well.\n\n1. Knead");
}

TEST_F(PageText, TheArticleAloneWhenItHoldsAQuarterOfThePage) {
  std::lock_guard lock(sim::tree_lock());
  auto web = browser();
  auto sidebar = web->add(sim::group());
  sidebar->add(sim::static_text(std::string(90, 's'), ax::Rect{0, 0, 300, 20}));
  auto article = web->add(sim::group("AXGroup", "AXDocumentArticle"));
  auto words = article->add(sim::static_text(std::string(30, 'a'), ax::Rect{0, 40, 300, 20}));
  // 30 of 122 characters: under a quarter, the whole page.
  EXPECT_EQ(window_text(), std::string(90, 's') + "\n\n" + std::string(30, 'a'));
  // 31 of 123: the article alone.
  words->attr("AXValue", std::string(31, 'a'));
  EXPECT_EQ(window_text(), std::string(31, 'a'));
}

TEST_F(PageText, APageOfChromeOnlyFallsBackToEveryPiece) {
  std::lock_guard lock(sim::tree_lock());
  auto web = browser();
  web->add(sim::group("AXGroup", "AXLandmarkBanner"))->add(sim::static_text("Sign in"));
  EXPECT_EQ(window_text(), "Sign in");
}

TEST_F(PageText, NothingWhileThisProgramIsInFrontOrNoWindowIsFocused) {
  EXPECT_EQ(window_text(), "") << "this process is in front at start";
  pid = platform::sim::launch({0, "Finder", "com.apple.finder", "/System/Finder.app"});
  platform::workspace::activate(pid);
  EXPECT_EQ(window_text(), "");
}

TEST_F(PageText, PiecesCarryHeadingLevelsAndAListMarkerJoinsTheNextBlock) {
  std::lock_guard lock(sim::tree_lock());
  auto web = browser();
  auto h = web->add(sim::heading(7, "Odd level"));
  auto list = web->add(sim::group("AXList"));
  list->add(sim::list_marker("\u2022"));
  list->add(sim::group())->add(sim::static_text("item"));
  web->add(sim::password_box("hunter2"));
  auto pieces = _page_pieces(web->element());
  ASSERT_EQ(pieces.size(), 3u);
  EXPECT_EQ(pieces[0].level, 2) << "a level outside 1 to 6 reads as 2";
  EXPECT_EQ(pieces[1].block, pieces[2].block) << "the bullet joins its item";
  EXPECT_EQ(_lay_out(pieces), "## Odd level\n\n\u2022 item");
}

}  // namespace
}  // namespace mac
