#include "platform/pictures/window_screen.h"

#include <gtest/gtest.h>

#include "platform/kit/app_driver.h"
#include "platform/kit/fonts.h"
#include "platform/kit/panel.h"
#include "platform/kit/text_view.h"
#include "platform/sim/sim_desktop.h"

namespace platform {
namespace {

TEST(Fonts, MeasureLatinHebrewAndSymbolsWithThePinnedFonts) {
  const Font body{13, "regular"};
  for (const char* text : {"Orvessa", "\u05E9\u05DC\u05D5\u05DD", "\u2318\u21E7Z", "\U0001F600"})
    EXPECT_GT(fonts::width(text, body), 0) << text;
  double small = fonts::width("Settings", body);
  EXPECT_NEAR(fonts::width("Settings", {26, "regular"}), 2 * small, 1);
  EXPECT_GT(fonts::width("Settings", {13, "bold"}), small);
  EXPECT_EQ(fonts::width("", body), 0);
}

TEST(Fonts, TruncationCutsWholeCharactersAndEndsWithAnEllipsis) {
  const Font body{13, "regular"};
  EXPECT_EQ(fonts::truncated_tail("Short", body, 200), "Short");
  std::string cut = fonts::truncated_tail("A rather long title that cannot fit", body, 80);
  EXPECT_TRUE(cut.ends_with("\u2026"));
  EXPECT_LE(fonts::width(cut, body), 80);
  EXPECT_GT(cut.size(), std::string("\u2026").size());
  // A family emoji is one character: never split.
  std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467 family";
  std::string kept = fonts::truncated_tail(family, body, fonts::width(family, body) - 1);
  EXPECT_TRUE(kept.starts_with("\U0001F468\u200D\U0001F469\u200D\U0001F467") ||
              kept == "\u2026");
}

TEST(Fonts, MiddleTruncationKeepsBothEnds) {
  const Font body{12, "regular"};
  const std::string name = "Quarterly plan for the northern region, final.docx";
  EXPECT_EQ(fonts::truncated_middle("plan.txt", body, 200), "plan.txt");
  const std::string cut = fonts::truncated_middle(name, body, 120);
  EXPECT_LE(fonts::width(cut, body), 120);
  EXPECT_TRUE(cut.starts_with("Quar")) << cut;
  EXPECT_TRUE(cut.ends_with(".docx")) << cut;
  EXPECT_NE(cut.find("\u2026"), std::string::npos) << cut;
  EXPECT_EQ(fonts::truncated_middle(name, body, 1), "\u2026");
}

class WindowScreen : public ::testing::Test {
 protected:
  void SetUp() override { sim::reset_desktop(); }
};

TEST_F(WindowScreen, AWindowIsAPanelOfItsViewsWithNumberedButtons) {
  std::vector<std::string> pressed;
  std::shared_ptr<TextField> field;
  sim::on_main([&] {
    auto w = Window::make(Rect{0, 0, 300, 200}, StyleTitled);
    w->title = "Save Snippet";
    auto content = w->content_view();
    content->add_subview(TextField::label("Name"));
    content->subviews().back()->set_frame({10, 160, 200, 20});
    field = TextField::make({10, 120, 200, 22});
    field->placeholder_string = "Home address";
    content->add_subview(field);
    for (auto [title, x] : {std::pair{"Cancel", 10.0}, std::pair{"Save", 150.0}}) {
      auto b = Button::make({x, 10, 100, 30});
      b->title = title;
      b->action = [&pressed](Button& b) { pressed.push_back(b.title); };
      content->add_subview(b);
    }
    w->make_key_and_order_front();
    w->make_first_responder(field);
  });
  sim::type_text("Ho");
  std::string drawn;
  sim::on_main([&] { drawn = terminal::draw_windows(); });
  EXPECT_NE(drawn.find("\u250C Save Snippet  (keys go here)"), std::string::npos) << drawn;
  EXPECT_NE(drawn.find("\u2502 Name\r\n  \u2502 [Ho\u258F]"), std::string::npos) << drawn;
  EXPECT_NE(drawn.find("(1) Cancel"), std::string::npos);
  EXPECT_NE(drawn.find("(2) Save"), std::string::npos);
  sim::on_main([&] { EXPECT_TRUE(terminal::press_numbered_button(2)); });
  sim::on_main([&] { EXPECT_FALSE(terminal::press_numbered_button(3)); });
  EXPECT_EQ(pressed, std::vector<std::string>{"Save"});
}

TEST_F(WindowScreen, PopUpsAndHiddenViewsAreLeftOut) {
  sim::on_main([&] {
    auto pop = Panel::make(Rect{0, 0, 100, 50}, StyleBorderless | StyleNonactivatingPanel);
    pop->order_front_regardless();
    auto w = Window::make(Rect{0, 0, 100, 50}, StyleTitled);
    w->identifier = "chat";
    auto secret = TextField::label("secret");
    secret->hidden = true;
    w->content_view()->add_subview(secret);
    w->order_front();
    std::string drawn = terminal::draw_windows();
    EXPECT_NE(drawn.find("\u250C chat"), std::string::npos);
    EXPECT_EQ(drawn.find("secret"), std::string::npos);
    EXPECT_EQ(drawn.find("NSPanel"), std::string::npos);
  });
}

}  // namespace
}  // namespace platform
