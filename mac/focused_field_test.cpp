// The focused field of the front application, read and written through Accessibility on the
// simulated desktop, and the text views of the program's own windows.
#include "mac/focused_field.h"

#include <gtest/gtest.h>

#include <future>

#include "base/text.h"
#include "core/focused_field.h"
#include "mac/ax.h"
#include "mac/backend.h"
#include "mac/test_desktop.h"
#include "mac/test_interface.h"
#include "platform/kit/text_view.h"

namespace mac {
namespace {

namespace ax = platform::ax;
using ax::sim::Node;
using ax::sim::TextField;
using detail::_select_all;

class FocusedField : public testing::DesktopTest {
 protected:
  void TearDown() override {
    EXPECT_EQ(ax::sim::own_process_calls(), 0) << "Accessibility was aimed at this process";
    EXPECT_EQ(platform::sim::off_main_thread_calls(), 0) << "a text view was used off main";
    DesktopTest::TearDown();
  }
  core::FocusedField& focused() { return load_backend()->field(); }

  // (attribute, value as text) of every write the field recorded.
  static std::vector<std::string> writes(const TextField& f) {
    std::vector<std::string> out;
    for (const auto& [name, v] : f.writes) {
      if (const auto* r = v.get<ax::Range>())
        out.push_back(name + " " + std::to_string(r->location) + "," + std::to_string(r->length));
      else if (const auto* s = v.get<std::string>())
        out.push_back(name + " " + *s);
      else
        out.push_back(name);
    }
    return out;
  }
};

TEST_F(FocusedField, ReadsTheFrontApplicationsFocusedFieldAndItsText) {
  auto field = front_field("Hello there");
  EXPECT_EQ(focused().front_app(), "TextEdit");
  auto [ref, text] = focused().focused_text();
  ASSERT_TRUE(ref);
  EXPECT_EQ(text, "Hello there");
  EXPECT_EQ(focused().focused_text().first, ref) << "one element, one handle";
  EXPECT_EQ(focused().field_value(ref), "Hello there");
  EXPECT_TRUE(focused().focused_editable(ref));
  EXPECT_FALSE(focused().own_field(ref));
  EXPECT_FALSE(focused().private_field(ref));
}

TEST_F(FocusedField, TextsThatReadAsEmpty) {
  {
    auto field = front_field("", "Notes", "AXTextArea");
    field->value_missing = true;
    EXPECT_EQ(focused().focused_text().second, "") << "a text area without a value";
    EXPECT_EQ(focused().field_value(focused().focused_text().first), "");
  }
  {
    platform::sim::reset_desktop();
    auto field = front_field("Search mail");
    field->attr("AXPlaceholderValue", "Search mail");
    EXPECT_EQ(focused().focused_text().second, "") << "only the placeholder shows";
  }
  {
    // Chromium reports text a style sheet draws as the value of an empty box.
    platform::sim::reset_desktop();
    auto field = front_field("Write a message");
    auto drawn = Node::make("AXStaticText");
    drawn->attr("AXValue", "Write a message").attr("ChromeAXNodeId", "-12");
    field->add(Node::make("AXGroup"))->add(drawn);
    EXPECT_EQ(focused().focused_text().second, "");
    // One typed character: its node counts above zero, and the whole value is the text.
    auto typed = Node::make("AXStaticText");
    typed->attr("AXValue", "W").attr("ChromeAXNodeId", 31.0);
    field->add(typed);
    EXPECT_EQ(focused().focused_text().second, "Write a message");
  }
  {
    platform::sim::reset_desktop();
    front_field("");
    auto slider = Node::make("AXSlider");
    slider->attr("AXValue", 42.0);
    window->add(slider);
    ax::sim::focus(pid, slider);
    auto [ref, text] = focused().focused_text();
    EXPECT_TRUE(ref);
    EXPECT_EQ(text, std::nullopt) << "a number is no text";
  }
}

TEST_F(FocusedField, AnApplicationWithoutAFocusedElementIsWokenOnce) {
  auto field = front_field("Electron text");
  ax::sim::wakes_on(pid, "AXManualAccessibility");
  auto [ref, text] = focused().focused_text();
  EXPECT_TRUE(ref);
  EXPECT_EQ(text, "Electron text");
  auto app = ax::sim::application(pid);
  ASSERT_EQ(app->writes.size(), 2u);
  EXPECT_EQ(app->writes[0].first, "AXEnhancedUserInterface");
  EXPECT_EQ(app->writes[1].first, "AXManualAccessibility");

  ax::sim::focus(pid, nullptr);
  EXPECT_FALSE(focused().focused_text().first) << "still nothing focused: no field";
  platform::sim::quit(pid);
  EXPECT_FALSE(focused().focused_text().first) << "no front application";
  EXPECT_EQ(focused().front_app(), "");
}

TEST_F(FocusedField, AStaleHandleReadsAsGone) {
  auto field = front_field("Popup text");
  auto ref = focused().focused_text().first;
  field->stale = true;
  EXPECT_EQ(focused().field_value(ref), std::nullopt);
  EXPECT_EQ(focused().caret(ref), std::nullopt);
  EXPECT_FALSE(focused().caret_at_end(ref, "Popup text"));
  EXPECT_EQ(focused().field_selection(ref), std::nullopt);
  focused().set_text(ref, "Popup text", "Popup texts");  // fails softly
}

TEST_F(FocusedField, NamesAndLabelsLoseTheirDirectionMarks) {
  auto field = front_field("ls", "\u200EWhatsApp");
  EXPECT_EQ(focused().front_app(), "WhatsApp");
  field->attr("AXDescription", "\u200FTerminal 1, zsh\u200E ");
  EXPECT_EQ(focused().focused_label(), "Terminal 1, zsh");
  field->attr("AXSubrole", "AXSecureTextField");
  EXPECT_TRUE(focused().private_field(focused().focused_text().first));
}

// Replacing a stretch: where the text before the change holds characters outside the Basic
// Multilingual Plane or Hebrew, the field's UTF-16 positions differ from the core's, and the
// change must still land on the slip and the caret where it was.
struct Replacement {
  std::string name;
  std::string prefix;  // put before both texts
  long prefix_units;   // its UTF-16 length
};

class SetText : public FocusedField, public ::testing::WithParamInterface<Replacement> {};

TEST_P(SetText, ReplacesOnlyTheChangedStretchAndKeepsTheCaret) {
  const auto& p = GetParam();
  std::string old_text = p.prefix + "I cna go";
  std::string new_text = p.prefix + "I can go";
  long prefix_points = static_cast<long>(base::text::length(p.prefix));
  for (long caret_points : {8L, 1L}) {
    platform::sim::reset_desktop();
    auto field = front_field(old_text);
    long caret_units = caret_points == 8 ? p.prefix_units + 8 : p.prefix_units + 1;
    field->select(caret_units, 0);
    auto ref = focused().focused_text().first;
    EXPECT_EQ(focused().caret(ref), prefix_points + caret_points);
    focused().set_text(ref, old_text, new_text);
    EXPECT_EQ(field->text(), new_text);
    EXPECT_EQ(
        writes(*field),
        (std::vector<std::string>{
            "AXSelectedTextRange " + std::to_string(p.prefix_units + 3) + ",2", "AXSelectedText an",
            "AXSelectedTextRange " + std::to_string(caret_units) + ",0"}));
    EXPECT_EQ(focused().caret(ref), prefix_points + caret_points);
  }
}

INSTANTIATE_TEST_SUITE_P(Texts, SetText,
                         ::testing::Values(Replacement{"Plain", "", 0},
                                           Replacement{"Emoji", "😀👍 ", 5},
                                           Replacement{"Hebrew", "שלום 🙂 ", 8}),
                         [](const auto& info) { return info.param.name; });

TEST_F(FocusedField, AnEmojiInsideTheChangeIsReplacedWhole) {
  auto field = front_field("ok 😀 done");
  auto ref = focused().focused_text().first;
  focused().set_text(ref, "ok 😀 done", "ok 👍🏽 done");
  EXPECT_EQ(field->text(), "ok 👍🏽 done");
  EXPECT_EQ(focused().caret(ref), 10);
  EXPECT_EQ(field->selection(), (ax::Range{12, 0}));
}

TEST_F(FocusedField, AnApplicationThatRefusesTheStretchGetsTheWholeValue) {
  for (bool refuse_range : {true, false}) {
    platform::sim::reset_desktop();
    auto field = front_field("שלום עולמ 😀");
    field->refuse_range = refuse_range;
    field->refuse_selected_text = !refuse_range;
    field->select(2, 0);
    auto ref = focused().focused_text().first;
    focused().set_text(ref, "שלום עולמ 😀", "שלום עולם 😀");
    EXPECT_EQ(field->text(), "שלום עולם 😀");
    EXPECT_EQ(field->selection(), (ax::Range{12, 0})) << "the caret at the end";
  }
}

TEST_F(FocusedField, EqualTextsChangeNothing) {
  auto field = front_field("same");
  field->select(1, 2);
  auto ref = focused().focused_text().first;
  focused().set_text(ref, "same", "same");
  EXPECT_TRUE(field->writes.empty());
  EXPECT_EQ(field->selection(), (ax::Range{1, 2}));
}

TEST_F(FocusedField, CaretAtTheEnd) {
  auto field = front_field("one 😀");
  auto ref = focused().focused_text().first;
  EXPECT_TRUE(focused().caret_at_end(ref, "one 😀"));
  field->select(4, 0);
  EXPECT_FALSE(focused().caret_at_end(ref, "one 😀"));

  // An application that counts no position for a line break.
  field->set_text("first\nsecond");
  field->uncounted_line_breaks = true;
  field->select(11, 0);
  EXPECT_TRUE(focused().caret_at_end(ref, "first\nsecond"));
  field->select(10, 0);
  EXPECT_FALSE(focused().caret_at_end(ref, "first\nsecond")) << "a character follows";
}

TEST_F(FocusedField, SelectionsReadInCodePoints) {
  auto field = front_field("אבג 😀 end");
  field->select(4, 3);  // the emoji and the space after it
  auto ref = focused().focused_text().first;
  EXPECT_EQ(focused().field_selection(ref), "😀 ");
  EXPECT_EQ(focused().caret(ref), 6);
  field->select(0, 0);
  EXPECT_EQ(focused().field_selection(ref), std::nullopt);
}

TEST_F(FocusedField, SelectedTextLadder) {
  auto field = front_field("The whole text");
  int copies = 0;
  std::optional<std::string> copied = "copied with formatting";
  testing::HandedInterface ui;
  ui->copied = [&] {
    ++copies;
    return copied;
  };
  auto& b = focused();
  EXPECT_EQ(b.selected_text(true, false), "The whole text") << "nothing selected: the field";
  EXPECT_EQ(b.selected_text(false, false), std::nullopt);
  field->select(4, 5);
  EXPECT_EQ(b.selected_text(true, false), "whole");
  EXPECT_EQ(b.selected_text(true, true), "copied with formatting");
  copied.reset();
  EXPECT_EQ(b.selected_text(true, true), "whole") << "a copy that gives nothing";
  EXPECT_EQ(copies, 2);

  // Chromium: an empty AXSelectedText while a range is selected.
  field->empty_selected_text = true;
  EXPECT_EQ(b.selected_text(false, false), "whole");
  field->text_markers = true;
  EXPECT_EQ(b.selected_text(false, false), "whole") << "through the text markers";

  // A page that cannot be typed in: the selection belongs to an ancestor.
  platform::sim::reset_desktop();
  auto page = front_field("", "Safari", "AXWebArea");
  page->read_only = true;
  page->value_missing = true;
  window->attr("AXSelectedText", "text on the page");
  EXPECT_EQ(b.selected_text(true, false), "text on the page");
  window->attr("AXSelectedText", "   ");
  EXPECT_EQ(b.selected_text(true, false), std::nullopt);
  copied = "copied from the page";
  EXPECT_EQ(b.selected_text(true, true), "copied from the page");

  // No field at all: only a copy can say.
  platform::sim::quit(pid);
  EXPECT_EQ(b.selected_text(true, true), "copied from the page");
  EXPECT_EQ(b.selected_text(true, false), std::nullopt);
}

TEST_F(FocusedField, SelectAllConfirmsTheLengthTheApplicationCounts) {
  auto clock = use_test_clock();
  auto field = front_field("line one\nline two\nend");
  field->uncounted_line_breaks = true;
  EXPECT_TRUE(testing::with_clock_running(*clock, [] { return _select_all(); }));
  EXPECT_EQ(field->selection(), (ax::Range{0, 19}));
  EXPECT_EQ(writes(*field),
            (std::vector<std::string>{"AXSelectedTextRange 0,21", "AXSelectedTextRange 0,19"}));

  field->attr("AXDOMClassList", ax::Value::Array{"xterm-helper-textarea"});
  field->select(3, 0);
  EXPECT_FALSE(_select_all()) << "a terminal drawn in a web view";
  EXPECT_EQ(field->selection(), (ax::Range{3, 0}));

  field->attr("AXDOMClassList", ax::Value::Array{});
  field->refuse_range = true;
  EXPECT_FALSE(testing::with_clock_running(*clock, [] { return _select_all(); }));
}

TEST_F(FocusedField, CaretRectangles) {
  auto field = front_field("ab 😀 cd");  // laid out in 8-point cells from (124, 144)
  auto ref = focused().focused_text().first;
  // After "ab 😀": the emoji's two units end at 5.
  field->select(5, 0);
  EXPECT_EQ(_caret_rect(ref), (ScreenRect{124 + 5 * 8, 144, 16, 16}));
  // The character at index 5 (code points) is "c".
  EXPECT_EQ(_caret_rect(ref, true, 5), (ScreenRect{124 + 7 * 8, 144, 8, 16}));

  // A selection in a web view: the caret is at its end.
  field->text_markers = true;
  field->select(0, 2);
  EXPECT_EQ(_caret_rect(ref), (ScreenRect{124 + 2 * 8 + 1, 144, 1, 16}));

  for (double bad : {0.0, 80.0}) {
    field->bound_height = bad;
    EXPECT_EQ(_caret_rect(ref, false), std::nullopt) << bad;
    EXPECT_EQ(_caret_rect(ref), (ScreenRect{120 + 400 - 32, 140, 0, 24})) << "the field's end";
  }
}

TEST_F(FocusedField, CaretRectangleFromTheFieldsPiecesOfText) {
  auto field = front_field("Hi there 😀 you");
  field->frame(0, 0, 0, 0);
  field->attr("AXPosition", ax::Value());  // no bounds of its own
  auto group = Node::make("AXGroup");
  auto first = ax::sim::TextField::make("Hi there ", "AXStaticText");
  auto second = ax::sim::TextField::make("😀 you", "AXStaticText");
  first->frame(10, 20, 200, 16);
  second->frame(10, 40, 200, 16);
  group->add(first);
  group->add(second);
  field->add(group);
  field->select(14, 0);  // after "yo"
  auto ref = focused().focused_text().first;
  // "o" is the fourth unit of the second piece.
  EXPECT_EQ(_caret_rect(ref, false), (ScreenRect{14 + 5 * 8, 44, 8, 16}));
}

TEST_F(FocusedField, WritingStartOfAnEmptyMessageBox) {
  auto field = front_field("");
  field->frame(100, 600, 500, 50);
  auto ref = focused().focused_text().first;
  EXPECT_EQ(_message_box_rect(ref), (ScreenRect{112, 615, 0, 20}));
  testing::HandedInterface ui;
  ui->is_rtl = [] { return true; };
  EXPECT_EQ(_message_box_rect(ref), (ScreenRect{588, 615, 0, 20}));
  field->attr("AXSize", ax::Value());
  EXPECT_EQ(_message_box_rect(ref), std::nullopt);
}

// ---- The program's own windows

class OwnWindow : public FocusedField {
 protected:
  void SetUp() override {
    FocusedField::SetUp();
    view = platform::TextView::make("Hello 😀 wrld");
    chat = platform::Window::make("chat");
    chat->make_first_responder(view);
    platform::sim::set_key_window(chat);
    platform::workspace::activate(::getpid());
    start_main_thread();
  }
  std::shared_ptr<platform::TextView> view;
  std::shared_ptr<platform::Window> chat;
};

TEST_F(OwnWindow, AFieldOfTheChatIsOwnAndReadOnTheMainThread) {
  auto& b = focused();
  auto [ref, text] = b.focused_text();
  ASSERT_TRUE(ref);
  EXPECT_EQ(text, "Hello 😀 wrld");
  EXPECT_TRUE(b.own_field(ref));
  EXPECT_TRUE(b.private_field(ref));
  EXPECT_TRUE(b.focused_editable(ref));
  EXPECT_EQ(b.focused_label(), "");
  EXPECT_FALSE(b.search_field(ref));
  EXPECT_FALSE(b.message_box(ref));
  EXPECT_FALSE(b.name_selection_field(ref));
  EXPECT_EQ(b.field_selection(ref), std::nullopt);
  EXPECT_EQ(b.caret(ref), 12);
  EXPECT_TRUE(b.caret_at_end(ref, "Hello 😀 wrld"));

  b.set_text(ref, "Hello 😀 wrld", "Hello 😀 world");
  EXPECT_EQ(view->sim_text(), "Hello 😀 world");
  EXPECT_EQ(b.caret(ref), 13);
  view->sim_select(6, 2);
  EXPECT_EQ(b.selected_text(false, false), "😀");
  EXPECT_TRUE(_select_all());
  EXPECT_EQ(view->sim_selection(), (platform::NSRange{0, 14}));
}

TEST_F(OwnWindow, CaretRectangleTurnsAppKitFramesTheRightWayUp) {
  view->set_frame({100, 500, 400, 200});  // top at 700 in AppKit, 200 from the screen's top
  view->sim_select(3, 0);
  auto ref = focused().focused_text().first;
  EXPECT_EQ(_caret_rect(ref), (ScreenRect{100 + 4 + 3 * 8, 900 - 700 + 4, 8, 16}));
}

TEST_F(OwnWindow, RowsOfTheDictionaryAndTheClipboardWindowAreNoFields) {
  view->delegate_identifier = "dictionary";
  EXPECT_FALSE(focused().focused_text().first);
  view->delegate_identifier = "";
  testing::HandedInterface ui;
  ui->clipboard_panel = [](const platform::Window& w) { return w.identifier == "clipboard"; };
  chat->identifier = "clipboard";
  EXPECT_FALSE(focused().focused_text().first);
  chat->identifier = "chat";
  view->editable = false;
  EXPECT_FALSE(focused().focused_text().first);
}

TEST_F(OwnWindow, ABusyMainThreadGivesNoField) {
  auto clock = use_test_clock();
  std::atomic<bool> busy{false}, release{false};
  platform::main_run_loop().perform([&] {
    busy = true;
    while (!release) std::this_thread::yield();
  });
  while (!busy) std::this_thread::yield();
  auto read = std::async(std::launch::async, [this] { return focused().focused_text(); });
  while (clock->waiters() < 1) std::this_thread::yield();
  clock->advance(1.0);
  auto [ref, text] = read.get();
  EXPECT_FALSE(ref);
  EXPECT_EQ(text, std::nullopt);
  release = true;
  stop_main_thread();  // the busy call ends before this frame does
}

TEST(AxReaders, FindSearchesBreadthFirstWithinItsLimit) {
  platform::sim::reset_desktop();
  auto root = Node::make("AXWindow");
  auto group = root->add(Node::make("AXGroup"));
  auto deep = group->add(Node::make("AXButton"));
  deep->attr("AXTitle", "OK");
  auto near = root->add(Node::make("AXButton"));
  near->attr("AXTitle", "OK").frame(5, 6, 70, 20);
  auto ok = [](const ax::Element& e) { return _ax_label(e, "AXTitle") == "OK"; };
  EXPECT_EQ(_find(root->element(), ok), near->element()) << "the nearer one first";
  near->attr("AXTitle", "Cancel");
  EXPECT_EQ(_find(root->element(), ok), deep->element());
  EXPECT_EQ(_find(root->element(), ok, 2), std::nullopt) << "the list stops growing";
  EXPECT_EQ(_ax_pair(near->element(), "AXPosition", PairKind::point),
            std::make_pair(5.0, 6.0));
  EXPECT_EQ(_ax_pair(near->element(), "AXSize", PairKind::point), std::nullopt);
  EXPECT_EQ(_ax_pair(near->element(), "AXSize", PairKind::size),
            std::make_pair(70.0, 20.0));
}

}  // namespace
}  // namespace mac
