// The simulated Accessibility interface: element trees, errors, the text field's UTF-16 units.
#include "platform/desktop/accessibility.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/desktop/accessibility_sim.h"
#include "platform/desktop/workspace.h"
#include "platform/sim/sim_desktop.h"

namespace platform::ax {
namespace {

class Accessibility : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::sim::reset_desktop();
    pid = platform::sim::launch({0, "Mail", "com.apple.mail", "/Applications/Mail.app"});
    platform::workspace::activate(pid);
    window = sim::Node::make("AXWindow");
    window->frame(0, 0, 800, 600).attr("AXTitle", "Inbox");
    button = window->add(sim::Node::make("AXButton"));
    button->frame(10, 10, 80, 20).action("AXPress");
    field = sim::TextField::make("a😀ב", "AXTextArea");
    field->frame(100, 100, 300, 100);
    window->add(field);
    sim::attach(pid, window);
    sim::focus(pid, field);
  }
  void TearDown() override { platform::sim::reset_desktop(); }
  pid_t pid = 0;
  std::shared_ptr<sim::Node> window, button;
  std::shared_ptr<sim::TextField> field;
};

TEST_F(Accessibility, AttributesOfATreeAndTheFocusedElement) {
  Element app = create_application(pid);
  Value focused;
  ASSERT_EQ(copy_attribute_value(app, "AXFocusedUIElement", focused), Success);
  EXPECT_EQ(*focused.get<Element>(), field->element());
  Value through_system;
  ASSERT_EQ(copy_attribute_value(create_system_wide(), "AXFocusedUIElement", through_system),
            Success);
  EXPECT_EQ(*through_system.get<Element>(), field->element());

  Value parent, title, missing;
  ASSERT_EQ(copy_attribute_value(field->element(), "AXParent", parent), Success);
  ASSERT_EQ(copy_attribute_value(*parent.get<Element>(), "AXTitle", title), Success);
  EXPECT_EQ(*title.get<std::string>(), "Inbox");
  EXPECT_EQ(copy_attribute_value(window->element(), "AXHelp", missing), AttributeUnsupported);

  pid_t got = 0;
  EXPECT_EQ(get_pid(field->element(), got), Success);
  EXPECT_EQ(got, pid);
}

TEST_F(Accessibility, TheTextFieldCountsUtf16Units) {
  Element e = field->element();
  Value count, range, text;
  copy_attribute_value(e, "AXNumberOfCharacters", count);
  EXPECT_EQ(*count.get<double>(), 4);
  ASSERT_EQ(set_attribute_value(e, "AXSelectedTextRange", Range{1, 2}), Success);
  copy_attribute_value(e, "AXSelectedText", text);
  EXPECT_EQ(*text.get<std::string>(), "😀");
  ASSERT_EQ(set_attribute_value(e, "AXSelectedText", "ok"), Success);
  EXPECT_EQ(field->text(), "aokב");
  copy_attribute_value(e, "AXSelectedTextRange", range);
  EXPECT_EQ(*range.get<Range>(), (Range{3, 0}));
  Value piece;
  EXPECT_EQ(copy_parameterized_attribute_value(e, "AXStringForRange", Range{3, 1}, piece), Success);
  EXPECT_EQ(*piece.get<std::string>(), "ב");
  EXPECT_EQ(copy_parameterized_attribute_value(e, "AXStringForRange", Range{4, 1}, piece),
            IllegalArgument);
  bool settable = false;
  EXPECT_EQ(is_attribute_settable(e, "AXValue", settable), Success);
  EXPECT_TRUE(settable);
}

TEST_F(Accessibility, ActionsAndTheElementAtAPoint) {
  Element hit;
  ASSERT_EQ(copy_element_at_position(create_system_wide(), 20, 15, hit), Success);
  EXPECT_EQ(hit, button->element());
  ASSERT_EQ(copy_element_at_position(create_application(pid), 150, 150, hit), Success);
  EXPECT_EQ(hit, field->element());
  std::vector<std::string> actions;
  copy_action_names(hit = button->element(), actions);
  EXPECT_EQ(actions, std::vector<std::string>{"AXPress"});
  EXPECT_EQ(perform_action(button->element(), "AXPress"), Success);
  EXPECT_EQ(perform_action(button->element(), "AXShowMenu"), ActionUnsupported);
  EXPECT_EQ(button->performed, std::vector<std::string>{"AXPress"});
}

TEST_F(Accessibility, ErrorsOfStaleBusyAndUntrustedCalls) {
  Value v;
  field->stale = true;
  EXPECT_EQ(copy_attribute_value(field->element(), "AXValue", v), InvalidUIElement);
  sim::set_unresponsive(pid, true);
  EXPECT_EQ(set_messaging_timeout(create_application(pid), 0.5), Success);
  EXPECT_EQ(copy_attribute_value(window->element(), "AXTitle", v), CannotComplete);
  EXPECT_EQ(sim::messaging_timeouts(), (std::vector<std::pair<pid_t, double>>{{pid, 0.5}}));
  sim::set_trusted(false);
  EXPECT_FALSE(is_process_trusted());
  EXPECT_EQ(copy_attribute_value(window->element(), "AXTitle", v), APIDisabled);
  sim::set_trusted(true);
  EXPECT_EQ(sim::own_process_calls(), 0);
  copy_attribute_value(create_application(::getpid()), "AXRole", v);
  EXPECT_EQ(sim::own_process_calls(), 1);
}

}  // namespace
}  // namespace platform::ax
