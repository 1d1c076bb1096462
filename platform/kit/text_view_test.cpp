#include "platform/kit/text_view.h"

#include <gtest/gtest.h>

#include "platform/desktop/pasteboard.h"
#include "platform/desktop/workspace.h"
#include "platform/kit/app_driver.h"
#include "platform/kit/rtf.h"
#include "platform/sim/sim_desktop.h"

namespace platform {
namespace {

class StyledTextView : public ::testing::Test {
 protected:
  void SetUp() override { sim::reset_desktop(); }

  static TextAttributes bold() {
    TextAttributes a;
    a.font = Font{13, "bold"};
    return a;
  }
};

TEST_F(StyledTextView, TypedTextTakesTheAttributesAroundOrTheTypingAttributes) {
  sim::on_main([&] {
    auto view = TextView::make();
    view->set_attributed_string(AttributedString("ab", bold()));
    view->insert_text("c");
    EXPECT_EQ(view->attributed_string().attributes_at(2), bold());
    view->typing_attributes = TextAttributes{};
    view->insert_text("d");
    EXPECT_EQ(view->attributed_string().attributes_at(3), TextAttributes{});
    EXPECT_EQ(view->string(), "abcd");
    // Undo gives back the styled text as it was.
    view->undo_manager()->undo();
    view->undo_manager()->undo();
    EXPECT_EQ(view->attributed_string(), AttributedString("ab", bold()));
  });
}

TEST_F(StyledTextView, CopyAndPasteCarryStylesBetweenRichViews) {
  sim::on_main([&] {
    auto from = TextView::make();
    from->rich_text = true;
    AttributedString text("plain ");
    text.append(std::string_view("\u05D1\u05D5\u05DC\u05D3"), bold());
    from->set_attributed_string(text);
    from->set_selected_range({6, 4});
    ASSERT_TRUE(from->try_to_perform("copy:"));
    EXPECT_EQ(pasteboard::string_for_type(), "\u05D1\u05D5\u05DC\u05D3");
    ASSERT_TRUE(pasteboard::data_for_type(pasteboard::TypeRTF));

    auto rich = TextView::make("x");
    rich->rich_text = true;
    rich->try_to_perform("paste:");
    EXPECT_EQ(rich->string(), "x\u05D1\u05D5\u05DC\u05D3");
    EXPECT_TRUE(rich->attributed_string().attributes_at(2).font->bold());

    auto plain = TextView::make("x");
    plain->try_to_perform("paste:");
    EXPECT_EQ(plain->string(), "x\u05D1\u05D5\u05DC\u05D3");
    EXPECT_EQ(plain->attributed_string().attributes_at(2), TextAttributes{});

    // Another application's HTML pastes styled, without the reader's closing line break.
    pasteboard::clear_contents();
    pasteboard::set_data("<p>a <b>b</b></p>", pasteboard::TypeHTML);
    pasteboard::set_data("a b", pasteboard::TypeString);
    auto page = TextView::make();
    page->rich_text = true;
    page->try_to_perform("paste:");
    EXPECT_EQ(page->string(), "a b");
    EXPECT_TRUE(page->attributed_string().attributes_at(2).font->bold());
  });
}

TEST_F(StyledTextView, HooksTakeCopyAndPasteFirst) {
  sim::on_main([&] {
    auto view = TextView::make("text");
    int copies = 0;
    view->copy_hook = [&](TextView&) { return ++copies == 1; };
    view->paste_hook = [](TextView& v) {
      v.insert_text("!");
      return true;
    };
    view->select_all();
    view->try_to_perform("copy:");
    EXPECT_EQ(pasteboard::change_count(), 0) << "the hook took the first copy";
    view->try_to_perform("copy:");
    EXPECT_EQ(pasteboard::string_for_type(), "text");
    view->try_to_perform("paste:");
    EXPECT_EQ(view->string(), "!");
  });
}

TEST_F(StyledTextView, LinkClicksGoToTheDelegateElseTheWorkspace) {
  sim::on_main([&] {
    auto view = TextView::make();
    TextAttributes link;
    link.link = "kelbrin-task:7";
    AttributedString text("go ");
    text.append(std::string_view("there"), link);
    view->set_attributed_string(text);
    std::vector<std::pair<std::string, long>> clicks;
    view->on_click_link = [&](const std::string& to, long at) {
      clicks.push_back({to, at});
      return to.starts_with("kelbrin-");
    };
    EXPECT_FALSE(view->sim_click_character(1));
    EXPECT_TRUE(view->sim_click_character(4));
    EXPECT_EQ(clicks, (std::vector<std::pair<std::string, long>>{{"kelbrin-task:7", 4}}));
    EXPECT_TRUE(sim::opened_urls().empty());

    link.link = "https://example.com";
    view->insert_attributed(AttributedString(" web", link));
    EXPECT_TRUE(view->sim_click_character(9));
    EXPECT_EQ(sim::opened_urls(), std::vector<std::string>{"https://example.com"});
  });
}

TEST_F(StyledTextView, AttachmentsStandOnOneCharacter) {
  sim::on_main([&] {
    auto view = TextView::make("ab");
    view->set_selected_range({1, 0});
    auto picture = std::make_shared<TextAttachment>();
    picture->file_name = "dot.png";
    view->insert_attachment(picture);
    EXPECT_EQ(view->attributed_string().string16(), u"a\uFFFCb");
    EXPECT_EQ(view->attributed_string().attributes_at(1).attachment, picture);
    EXPECT_EQ(view->selected_range(), (NSRange{2, 0}));
  });
}

}  // namespace
}  // namespace platform
