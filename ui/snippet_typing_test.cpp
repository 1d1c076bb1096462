#include "platform/desktop/key_codes.h"
#include "ui/snippet_typing.h"

#include <gtest/gtest.h>

#include <thread>

#include "mac/key_desktop.h"
#include "platform/desktop/pasteboard.h"
#include "platform/desktop/workspace.h"
#include "platform/kit/alert.h"
#include "platform/kit/controls.h"

namespace ui {
namespace {

namespace q = platform::quartz;
namespace keyboard = platform::quartz::sim;

class SnippetTyping : public mac::testing::KeyDesktopTest {
 protected:
  void SetUp() override {
    KeyDesktopTest::SetUp();
    platform::sim::reset_alerts();
    field = front_field("To: ");
    editor = pid;
    listen();
  }
  void TearDown() override {
    platform::sim::reset_alerts();
    KeyDesktopTest::TearDown();
  }
  // The snippet picked while another application (the clipboard window's own) is in front.
  void type(const std::string& snippet) {
    platform::sim::launch({0, "Orvessa clipboard", "com.example.other", ""});
    std::thread worker([&] { _type_snippet(snippet, editor); });
    worker.join();
  }
  int left_presses() {
    int count = 0;
    for (const auto& e : keyboard::delivered())
      if (e.type == q::KeyDown && e.keycode == platform::KEY_LEFT) ++count;
    return count;
  }
  // The accessory's text fields, top first.
  static std::vector<platform::TextField*> fields(platform::View& accessory) {
    std::vector<platform::TextField*> out;
    for (const auto& v : accessory.subviews())
      if (auto* f = dynamic_cast<platform::TextField*>(v.get())) out.push_back(f);
    std::sort(out.begin(), out.end(), [](auto* a, auto* b) { return a->frame().y > b->frame().y; });
    return out;
  }

  std::shared_ptr<platform::ax::sim::TextField> field;
  pid_t editor = 0;
};

TEST_F(SnippetTyping, AFieldUsedTwiceIsAskedOnceAndTheCaretEndsAtTheCursorMark) {
  platform::pasteboard::set_string("copied");
  platform::sim::answer_alert(0, [](platform::View& accessory) {
    auto f = fields(accessory);
    ASSERT_EQ(f.size(), 2u);
    EXPECT_EQ(f[0]->placeholder_string, "Name");
    EXPECT_EQ(f[1]->placeholder_string, "Day");
    f[0]->set_string_value("Dana");
    f[1]->set_string_value("");
  });
  type("Hi {field:Name} ({clipboard}){field:Day}, {field:Name}{cursor} thanks");
  EXPECT_EQ(field->text(), "To: Hi Dana (copied), Dana thanks");
  EXPECT_EQ(left_presses(), 7);
  EXPECT_EQ(field->selection().location, long(std::string("To: Hi Dana (copied), Dana").size()));
  const auto alerts = platform::sim::shown_alerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].message_text, "Fill in the snippet");
  EXPECT_EQ(alerts[0].buttons, (std::vector<std::string>{"Insert", "Cancel"}));
  EXPECT_EQ(alerts[0].accessory->frame().width, 280);
  EXPECT_EQ(alerts[0].accessory->frame().height, 60);
  EXPECT_EQ(platform::workspace::frontmost_application()->pid, editor);
}

TEST_F(SnippetTyping, CancellingTheFieldsTypesNothing) {
  platform::sim::answer_alert(1);
  type("Dear {field:Name}{cursor}");
  EXPECT_EQ(field->text(), "To: ");
  EXPECT_EQ(left_presses(), 0);
}

TEST_F(SnippetTyping, TheClipboardsTextIsItsPlainString) {
  platform::pasteboard::clear_contents();
  EXPECT_EQ(clipboard_text(), "");
  platform::pasteboard::set_string("שלום");
  EXPECT_EQ(clipboard_text(), "שלום");
}

}  // namespace
}  // namespace ui
