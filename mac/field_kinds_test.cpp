// Search boxes, message boxes and name pickers, told apart by the labels fields show.
#include "mac/field_kinds.h"

#include <gtest/gtest.h>

#include "core/focused_field.h"
#include "mac/backend.h"
#include "mac/test_desktop.h"

namespace mac {
namespace {

namespace ax = platform::ax;
using ax::sim::Node;

struct Labelled {
  std::string name;
  std::string app = "TextEdit";
  std::string role = "AXTextField";
  std::string subrole = "";
  std::map<std::string, std::string> labels;  // attribute → text, on the field
  std::string parent_label = "";              // AXDescription of the field's parent
  std::string page = "";                      // the address of the web area above
  bool search = false, message = false, names = false;
};

class Kinds : public testing::DesktopTest, public ::testing::WithParamInterface<Labelled> {};

TEST_P(Kinds, OfTheFocusedField) {
  const auto& c = GetParam();
  front_field("", c.app, c.role);
  auto area = Node::make(c.page.empty() ? "AXGroup" : "AXWebArea");
  if (!c.page.empty()) area->attr("AXURL", ax::Url{c.page});
  auto group = Node::make("AXGroup");
  if (!c.parent_label.empty()) group->attr("AXDescription", c.parent_label);
  auto field = Node::make(c.role, c.subrole);
  for (const auto& [attr, text] : c.labels) field->attr(attr, text);
  window->add(area)->add(group)->add(field);
  ax::sim::focus(pid, field);

  core::Backend& b = *load_backend();
  auto ref = b.field().focused_text().first;
  ASSERT_TRUE(ref);
  EXPECT_EQ(b.field().search_field(ref), c.search);
  EXPECT_EQ(b.field().message_box(ref), c.message);
  EXPECT_EQ(b.field().name_selection_field(ref), c.names);
}

INSTANTIATE_TEST_SUITE_P(
    Labels, Kinds,
    ::testing::Values(
        Labelled{.name = "SearchSubrole", .subrole = "AXSearchField", .search = true},
        Labelled{.name = "ComboBox", .role = "AXComboBox", .search = true},
        Labelled{.name = "AddressBar",
                 .labels = {{"AXDescription", "Address and search bar"}},
                 .search = true},
        Labelled{.name = "HebrewSearch",
                 .labels = {{"AXPlaceholderValue", "חפש בדואר"}},
                 .search = true},
        Labelled{.name = "Plain", .labels = {{"AXTitle", "Subject"}}},
        Labelled{.name = "MessagePlaceholder",
                 .labels = {{"AXPlaceholderValue", "Message #general"}},
                 .message = true},
        Labelled{.name = "WordThatBeginsSo",
                 .labels = {{"AXDescription", "Write a Messages reply"}},
                 .message = true},
        Labelled{.name = "InsideAWordIsNot", .labels = {{"AXDescription", "Submessage count"}}},
        Labelled{
            .name = "IMessage", .labels = {{"AXPlaceholderValue", "iMessage"}}, .message = true},
        Labelled{.name = "Messenger", .labels = {{"AXPlaceholderValue", " Aa "}}, .message = true},
        Labelled{
            .name = "HebrewReply", .labels = {{"AXDescription", "כתוב תגובה"}}, .message = true},
        Labelled{
            .name = "SlackTo", .app = "Slack", .labels = {{"AXDescription", "To:"}}, .names = true},
        Labelled{.name = "SlackToWithMarks",
                 .app = "\u200FSlack",
                 .labels = {{"AXTitle", " to : "}},
                 .names = true},
        Labelled{.name = "ToElsewhere", .app = "Notes", .labels = {{"AXDescription", "To:"}}},
        Labelled{.name = "MessageNeverNames",
                 .app = "Slack",
                 .labels = {{"AXPlaceholderValue", "Message Dana"}, {"AXDescription", "To:"}},
                 .message = true},
        Labelled{.name = "CalendarGuests",
                 .app = "Calendar",
                 .labels = {{"AXPlaceholderValue", "Add guests"}},
                 .names = true},
        Labelled{.name = "CalendarHebrewLabelAbove",
                 .app = "Calendar",
                 .parent_label = "הוספת אורחים",
                 .names = true},
        Labelled{.name = "CalendarPlainTitle",
                 .app = "Calendar",
                 .labels = {{"AXPlaceholderValue", "Add title"}}},
        Labelled{.name = "SlackWebClient",
                 .app = "Google Chrome",
                 .labels = {{"AXIdentifier", "dm-search-input"}},
                 .page = "https://acme.app.slack.com/client/T1",
                 .names = true},
        Labelled{.name = "CalendarWebClient",
                 .app = "Safari",
                 .labels = {{"AXDescription", "Search for a person"}},
                 .page = "https://calendar.google.com/calendar/r",
                 .search = true,
                 .names = true},
        Labelled{.name = "OtherPage",
                 .app = "Safari",
                 .labels = {{"AXDescription", "Search for a person"}},
                 .page = "https://example.com/slack.com",
                 .search = true},
        Labelled{
            .name = "SlackTokenField", .app = "Slack", .subrole = "AXTokenField", .names = true},
        Labelled{.name = "SlackHebrewTo",
                 .app = "Slack",
                 .labels = {{"AXDescription", "אל:"}},
                 .names = true},
        Labelled{.name = "SlackJumpTo",
                 .app = "Slack",
                 .labels = {{"AXPlaceholderValue", "Jump to…"}},
                 .names = true}),
    [](const auto& info) { return info.param.name; });

TEST(NameWords, TheWordsOfEachForm) {
  using detail::_names_labels;
  struct Case {
    std::string label;
    bool names;
  };
  for (const auto& c : std::vector<Case>{
           {"Recipients", true},   {"attendee", true},       {"Invitees", true},
           {"people", true},       {"members", true},        {"Participants", true},
           {"CC with :", true},    {"Find a user", true},    {"invite for a name", true},
           {"add person", true},   {"Direct message", true}, {"Start a conversation", true},
           {"guest_picker", true}, {"member-search", true},  {"אורחים", true},
           {"משתתפים", true},      {"נמענים", true},         {"חיפוש אנשים", true},
           {"Total", false},       {"Peoples", false},       {"Search users", false},
           {"Together", false},    {"towards:", false},      {"ל:", true},
       })
    EXPECT_EQ(_names_labels("AXTextField", "", {c.label}), c.names) << c.label;
}

}  // namespace
}  // namespace mac
