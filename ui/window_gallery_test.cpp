// The gallery: every window of the program drawn in English and in Hebrew into pictures/ of the
// build folder, for a person to look at, with the checks that hold for any window's picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <stdexcept>

#include "base/files.h"
#include "build_paths.h"
#include "core/settings.h"
#include "mac/input_sources.h"
#include "mac/sim_mac.h"
#include "platform/desktop/input_sources.h"
#include "platform/desktop/quartz_events.h"
#include "platform/kit/app_driver.h"
#include "platform/kit/text_view.h"
#include "platform/pictures/window_picture.h"
#include "platform/sim/sim_desktop.h"
#include "testing/fixtures/temp_home.h"
#include "testing/gallery.h"
#include "ui/chat_window.h"
#include "ui/hebrew.h"
#include "ui/interface_language.h"
#include "ui/markdown_text.h"
#include "ui/window_behaviour.h"
#include "ui/window_look.h"

namespace ui {
namespace {

using namespace platform;
using namespace ui::detail;
namespace fs = std::filesystem;

// One window drawn in one language, and the frame each named view was laid out at before
// mirroring.
struct Drawn {
  pictures::Picture picture;
  double width = 0;
  std::map<std::string, Rect> laid_out;
};

class WindowGallery : public ::testing::TempHomeTest,
                      public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    core::save_config({{"language", GetParam()}});
    sim::reset_desktop();
    mac::testing::use_fresh_keyboard();
    // A Hebrew interface is used with a Hebrew keyboard.
    tis::sim::select_by_hand(rtl() ? mac::testing::HEBREW_LAYOUT : tis::US_LAYOUT);
  }
  void TearDown() override {
    quartz::sim::reset();
    mac::reset_input_sources();
    core::save_config({{"language", "en"}});
  }

  // Mirrors the content in the Hebrew interface, draws the window at 2x and adds it to the
  // gallery.
  Drawn finish(const std::string& name, const std::shared_ptr<Panel>& panel,
               const std::shared_ptr<View>& content, bool grip) {
    Drawn drawn;
    drawn.width = content->frame().width;
    for (const auto& view : content->subviews())
      if (!view->identifier.empty()) drawn.laid_out[view->identifier] = view->frame();
    if (rtl()) mirror(content);
    if (grip) _add_grip(content, drawn.width);
    drawn.picture = pictures::draw_window(*panel, 2);
    ::testing::add_to_gallery(name + "-" + GetParam() + ".png", drawn.picture);
    return drawn;
  }

  Drawn brand_panel() {
    Drawn drawn;
    sim::on_main([&] {
      auto [panel, content] = _brand_panel(560, 380, tr("How to Use Orvessa"), 64);
      _label(content, tr("Orvessa is ready"), 20, 224, 520, {22, "semibold", WHITE, true});
      auto text =
          _label(content,
                 tr("It lives in the menu bar, under the keyboard icon. Tap a key twice, quickly:"),
                 20, 186, 520, {13});
      text->identifier = "text";
      auto ok = _brand_button(content, tr("Got it"), nullptr, {360, 24, 180, 44});
      ok->identifier = "primary";
      auto later = _brand_button(content, tr("Not Now"), nullptr, {20, 24, 180, 44}, "", false);
      later->identifier = "secondary";
      drawn = finish("brand-panel", panel, content, false);
    });
    return drawn;
  }

  Drawn dark_panel() {
    Drawn drawn;
    sim::on_main([&] {
      auto [panel, content] = _dark_panel(nullptr, 600, 420);
      auto scroll = ScrollView::make({20, 100, 560, 300});
      scroll->identifier = "page";
      auto page = _PageText::make();
      page->set_frame({0, 0, 560, 300});
      page->set_attributed_string(_markdown_page(
          rtl()
              ? "## \u05E1\u05D9\u05DB\u05D5\u05DD\n\n- \u05E4\u05D2\u05D9\u05E9\u05D4 "
                "\u05E2\u05DD Orvessa\n\n"
                "| \u05E9\u05DD | \u05E9\u05E2\u05D4 |\n|---|---|\n| \u05D3\u05E0\u05D4 | 9:00 |\n"
              : "## Summary\n\n- A meeting with the team\n\n| Name | Time |\n|---|---|\n| Dana | "
                "9:00 |\n"));
      scroll->set_document_view(page);
      content->add_subview(scroll);
      auto well = _box(content, 20, 40, 560, 40, 0, INPUT_WELL);
      well->identifier = "well";
      auto field = _input_field(well, 560);
      mac::watch_layout();
      _follow_keyboard(field, "Message Orva\u2026");
      _label(content, tr("\u21A9 send   hold \U0001F310 speak   \u2318N new chat   esc close"), 20,
             12, 560, {11, "regular", PLACEHOLDER_GREY});
      auto spinner = ProgressIndicator::make({560, 405, 12, 12});
      spinner->identifier = "spinner";
      spinner->start_animation();
      content->add_subview(spinner);
      drawn = finish("dark-panel", panel, content, true);
    });
    return drawn;
  }

  // The chat window over a conversation in both languages, with a card: laid out and mirrored
  // by the window itself.
  Drawn chat_window() {
    Drawn drawn;
    const std::string cards = agent::cards_block(std::vector<agent::Card>{
        {"\u05DE\u05DC\u05D5\u05DF \u05D3\u05DF \u00B7 \u05EA\u05DC \u05D0\u05D1\u05D9\u05D1",
         "\u05DC\u05D9\u05D3 \u05D4\u05D9\u05DD \u00B7 4.5 \u05DB\u05D5\u05DB\u05D1\u05D9\u05DD",
         "\u20AA1,250", "", "https://example.com", {"\u05D4\u05D6\u05DE\u05DF"}}});
    base::Json history = base::Json::array(
        {base::Json::array({"Find me a hotel by the sea",
                            "Here is one by the sea, **close to the beach**."}),
         base::Json::array({"\u05D5\u05D1\u05EA\u05DC \u05D0\u05D1\u05D9\u05D1?",
                            "\u05D4\u05E0\u05D4 \u05DE\u05DC\u05D5\u05DF \u05DC\u05D9\u05D3 "
                            "\u05D4\u05D9\u05DD.\n\n" + cards})});
    sim::on_main([&] {
      mac::watch_layout();
      auto chat = std::make_shared<ChatPanel>();
      chat->open(history, nullptr, nullptr);
      drawn.width = chat->panel->frame().width;
      drawn.picture = pictures::draw_window(*chat->panel, 2);
      chat->close();
    });
    ::testing::add_to_gallery(std::string("chat-window-") + GetParam() + ".png", drawn.picture);
    return drawn;
  }
};

const pictures::DrawnView& view_named(const pictures::Picture& picture, const std::string& id) {
  for (const auto& view : picture.record.views)
    if (view.identifier == id) return view;
  throw std::runtime_error("no view " + id);
}

TEST_P(WindowGallery, EveryTextIsInTheInterfaceLanguageAndRunsItsWay) {
  TrMisses misses;
  for (const auto& drawn : {brand_panel(), dark_panel()}) {
    EXPECT_EQ(drawn.picture.png.substr(1, 3), "PNG");
    EXPECT_EQ(drawn.picture.pixels_wide, int(drawn.width * 2));
    ASSERT_FALSE(drawn.picture.record.lines.empty());
    for (const auto& line : drawn.picture.record.lines) {
      if (line.character_x.size() < 2 || !detail::_is_hebrew(line.text)) continue;
      SCOPED_TRACE(line.text);
      EXPECT_EQ(line.direction, WritingDirection::RightToLeft);
      EXPECT_GT(line.first_x(), line.last_x());
    }
  }
  EXPECT_EQ(misses.texts(), std::vector<std::string>{});
}

TEST_P(WindowGallery, TheInputFieldsPlaceholderFollowsTheKeyboard) {
  const std::string shown =
      rtl() ? "\u05D4\u05D5\u05D3\u05E2\u05D4 \u05DC\u05D0\u05D5\u05E8\u05D1\u05D4\u2026"
            : "Message Orva\u2026";
  const auto drawn = dark_panel();
  const auto& lines = drawn.picture.record.lines;
  auto line =
      std::find_if(lines.begin(), lines.end(), [&](const auto& l) { return l.text == shown; });
  ASSERT_NE(line, lines.end());
  EXPECT_EQ(line->direction, rtl() ? WritingDirection::RightToLeft : WritingDirection::LeftToRight);
  const Rect well = view_named(drawn.picture, "well").frame;
  // Aligned at the well's leading edge, the right one in Hebrew.
  if (rtl())
    EXPECT_NEAR(line->box.x + line->box.width, well.x + well.width - 14, 4);
  else
    EXPECT_NEAR(line->box.x, well.x + 14, 4);
}

TEST_P(WindowGallery, AMirroredPanelShowsEachControlAtTheOtherSide) {
  for (const auto& drawn : {brand_panel(), dark_panel()}) {
    for (const auto& [id, before] : drawn.laid_out) {
      SCOPED_TRACE(id);
      const Rect shown = view_named(drawn.picture, id).frame;
      const double x = rtl() ? drawn.width - before.x - before.width : before.x;
      EXPECT_DOUBLE_EQ(shown.x, x);
      EXPECT_DOUBLE_EQ(shown.y, before.y);
    }
  }
  // The grip stays at the bottom right in both directions.
  const auto dark = dark_panel();
  bool grip = false;
  for (const auto& view : dark.picture.record.views)
    if (view.class_name == "ResizeGrip") {
      grip = true;
      EXPECT_GT(view.frame.x, dark.width - 20);
    }
  EXPECT_TRUE(grip);
}

TEST_P(WindowGallery, TheChatRunsTheInterfacesWayAndEachAnswerItsOwn) {
  TrMisses misses;
  const auto drawn = chat_window();
  EXPECT_EQ(drawn.picture.pixels_wide, int(drawn.width * 2));
  bool hebrew_answer = false, english_answer = false;
  for (const auto& line : drawn.picture.record.lines) {
    if (line.character_x.size() < 2) continue;
    if (line.text.starts_with("\u05D4\u05E0\u05D4")) {
      hebrew_answer = true;
      EXPECT_EQ(line.direction, WritingDirection::RightToLeft);
      EXPECT_GT(line.first_x(), line.last_x());
    }
    if (line.text.starts_with("Here is one")) {
      english_answer = true;
      EXPECT_EQ(line.direction, WritingDirection::LeftToRight);
    }
  }
  EXPECT_TRUE(hebrew_answer);
  EXPECT_TRUE(english_answer);
  // The heading stands at the leading edge of the interface: the left, or the right in Hebrew.
  const std::string heading = rtl() ? std::string(*hebrew_text("Chat")) : "Chat";
  const auto& lines = drawn.picture.record.lines;
  auto line = std::find_if(lines.begin(), lines.end(), [&](const auto& l) { return l.text == heading; });
  ASSERT_NE(line, lines.end());
  if (rtl())
    EXPECT_GT(line->box.x, drawn.width / 2);
  else
    EXPECT_LT(line->box.x, drawn.width / 2);
  EXPECT_EQ(misses.texts(), std::vector<std::string>{});
}

TEST_P(WindowGallery, AChatAnswerHalfStreamedShowsWhatHasComeAndTheSpinner) {
  const std::string asked = rtl() ? "\u05EA\u05DB\u05E0\u05DF \u05DC\u05D9 \u05D0\u05EA "
                                    "\u05D4\u05E9\u05D1\u05D5\u05E2"
                                  : "Plan my week";
  const std::string so_far =
      rtl() ? "\u05D4\u05E0\u05D4 \u05D8\u05D9\u05D5\u05D8\u05D4 \u05E8\u05D0\u05E9\u05D5\u05E0"
              "\u05D4:\n\n- **\u05E8\u05D0\u05E9\u05D5\u05DF**: \u05E4\u05D2\u05D9\u05E9\u05EA "
              "\u05E6\u05D5\u05D5\u05EA"
            : "Here is a first draft:\n\n- **Monday**: the team meeting at 9:00\n- **Tuesday**: the";
  pictures::Picture picture;
  bool spinning = false;
  sim::on_main([&] {
    mac::watch_layout();
    auto chat = std::make_shared<ChatPanel>();
    chat->open(base::Json::array(), nullptr, nullptr);
    chat->add("You", asked);
    chat->working(true);
    chat->partial(so_far);
    spinning = !chat->spinner->hidden && chat->go->hidden;
    picture = pictures::draw_window(*chat->panel, 2);
    chat->working(false);
    chat->close();
  });
  ::testing::add_to_gallery(std::string("chat-streaming-") + GetParam() + ".png", picture);
  EXPECT_TRUE(spinning);
  bool asked_shown = false, first_line_shown = false;
  for (const auto& line : picture.record.lines) {
    asked_shown = asked_shown || line.text == asked;
    first_line_shown = first_line_shown || line.text.starts_with(so_far.substr(0, 12));
  }
  EXPECT_TRUE(asked_shown);
  EXPECT_TRUE(first_line_shown);
}

TEST_P(WindowGallery, AWindowDrawnTwiceGivesTheSameBytes) {
  EXPECT_EQ(brand_panel().picture.png, brand_panel().picture.png);
  EXPECT_EQ(dark_panel().picture.png, dark_panel().picture.png);
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, WindowGallery, ::testing::Values("en", "he"));

}  // namespace
}  // namespace ui
