// Other applications' windows read as text: every window on screen, the lines the front window
// keeps showing, the conversation above the box being typed in, where a message is, and a
// picture of the screen under the chat window.
#include "mac/screen_text.h"

#include <gtest/gtest.h>

#include "base/files.h"
#include "base/text.h"
#include "mac/chat_readers.h"
#include "mac/dispatch.h"
#include "mac/focused_field.h"
#include "mac/front_chat.h"
#include "mac/page_text.h"
#include "mac/screenshot.h"
#include "mac/test_desktop.h"
#include "mac/test_interface.h"
#include "memory/memory.h"
#include "platform/desktop/accessibility_trees.h"
#include "platform/desktop/screen.h"
#include "platform/desktop/screen_capture.h"
#include "platform/desktop/workspace.h"
#include "platform/kit/image.h"
#include "platform/kit/text_view.h"
#include "platform/kit/window_server.h"
#include "platform/vision/vision.h"

namespace mac {
namespace {

namespace ax = platform::ax;
namespace sim = ax::sim;

class ScreenText : public testing::DesktopTest {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    detail::reset_watch_last();
    detail::reset_watched();
  }
  void TearDown() override {
    EXPECT_EQ(sim::own_process_calls(), 0) << "Accessibility was aimed at this process";
    DesktopTest::TearDown();
  }
  pid_t launch(const std::string& name, bool front = true) {
    pid_t p = platform::sim::launch({0, name, "com.example." + name, "/Applications/" + name});
    if (front) platform::workspace::activate(p);
    return p;
  }
  // A window of paragraphs of one static text each, one under the other.
  std::shared_ptr<sim::Node> text_window(pid_t app, const std::string& title,
                                         const std::vector<std::string>& texts) {
    auto w = sim::window(title);
    double y = 60;
    for (const auto& t : texts) {
      w->add(sim::group())->add(sim::static_text(t, ax::Rect{20, y, 400, 20}));
      y += 30;
    }
    return sim::attach_window(app, w);
  }
};

TEST_F(ScreenText, EveryWindowFrontToBackEachWindowOfOneTitleOnce) {
  pid_t notes = launch("Notes", false);
  text_window(notes, "Shopping", {"milk", "bread"});
  text_window(notes, "Shopping", {"eggs"});
  auto dock = text_window(notes, "Dock strip", {"hidden"});
  platform::window_server::sim::set_layer(dock, 20);
  pid_t safari = launch("Safari");
  auto w = sim::window("Bread recipe");
  w->add(sim::web_area("Bread", "https://example.com/bread"))
      ->add(sim::static_text("Knead well", ax::Rect{20, 60, 200, 20}));
  sim::attach_window(safari, w);
  EXPECT_EQ(read_screen(),
            "## Safari \u2014 Bread recipe\nAddress: https://example.com/bread\nKnead well\n\n"
            "## Notes \u2014 Shopping\nmilk\nbread");
}

TEST_F(ScreenText, AWindowIsCutAfterItsCharactersAndAnEmptyOneSaysSo) {
  pid_t app = launch("Pages");
  auto text = sim::static_text(std::string(SCREEN_CHARS, 'x'));
  auto w = sim::window("Long");
  w->add(text);
  sim::attach_window(app, w);
  EXPECT_EQ(read_screen(), "## Pages \u2014 Long\n" + std::string(SCREEN_CHARS, 'x'));
  text->attr("AXValue", std::string(SCREEN_CHARS + 1, 'x'));
  EXPECT_EQ(read_screen(),
            "## Pages \u2014 Long\n" + std::string(SCREEN_CHARS, 'x') + "\n(cut here, too long)");
  text->attr("AXValue", "   ");
  EXPECT_EQ(read_screen(), "## Pages \u2014 Long\n(no text)");
}

TEST_F(ScreenText, NothingReadableWithoutWindowsOrWithoutTheTrees) {
  EXPECT_EQ(read_screen(), NOTHING_READABLE);
  pid_t app = launch("Pages");
  text_window(app, "Draft", {"words"});
  sim::set_trusted(false);
  EXPECT_EQ(read_screen(), NOTHING_READABLE);
}

TEST_F(ScreenText, WithoutScreenRecordingWindowsAreTakenInAccessibilityOrder) {
  platform::sim::set_screen_capture_access(false);
  pid_t app = launch("Notes");
  text_window(app, "", {"first"});
  text_window(app, "Second", {"second"});
  EXPECT_EQ(read_screen(), "## Notes \u2014 (untitled)\nfirst\n\n## Notes \u2014 Second\nsecond");
}

TEST_F(ScreenText, AWatchedLineIsKeptOnceAfterShowingAtTwoCallsInARow) {
  pid_t app = launch("Notes");
  auto w = text_window(app, "Plans", {"Dentist on Tuesday", "ok"});
  auto flash = w->add(sim::group())->add(
      sim::static_text("Typing\u2026 draft one", ax::Rect{20, 200, 200, 20}));
  EXPECT_TRUE(watch_screen().empty()) << "the first call only remembers";
  flash->attr("AXValue", "Typing\u2026 draft two");
  auto rows = watch_screen();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].text, "Dentist on Tuesday");
  EXPECT_EQ(rows[0].app, "Notes");
  EXPECT_EQ(rows[0].channel, "Plans");
  EXPECT_EQ(rows[0].direction, "seen");
  EXPECT_EQ(rows[0].context["read"], WATCHED);
  rows = watch_screen();
  ASSERT_EQ(rows.size(), 1u) << "the dentist seen already; the draft shown twice now";
  EXPECT_EQ(rows[0].text, "Typing\u2026 draft two");
  EXPECT_TRUE(watch_screen().empty());
}

TEST_F(ScreenText, WatchedLinesArePackedIntoRowsOfAThousandCharacters) {
  pid_t app = launch("Notes");
  std::vector<std::string> lines;
  for (char c : std::string("abc")) lines.push_back(std::string(400, c));
  lines.push_back(std::string(1200, 'd'));
  text_window(app, "Long", lines);
  watch_screen();
  auto rows = watch_screen();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].text, std::string(400, 'a') + "\n" + std::string(400, 'b'));
  EXPECT_EQ(rows[1].text, std::string(400, 'c'));
  EXPECT_EQ(rows[2].text, std::string(1200, 'd')) << "a longer line is a row of its own";
}

TEST_F(ScreenText, TheMemorysOwnViewerPageIsNeverWatched) {
  pid_t app = launch("Safari");
  auto w = sim::window("Memory");
  const std::string viewer = "file://" + memory::MEMORY_DIR().string() + "/viewer.html";
  w->add(sim::web_area("Memory", base::text::replace_all(viewer, " ", "%20")))
      ->add(sim::static_text("A remembered line", ax::Rect{0, 40, 200, 20}));
  sim::attach_window(app, w);
  watch_screen();
  EXPECT_TRUE(watch_screen().empty());
}

TEST_F(ScreenText, TheConversationAboveTheFieldAndNothingWithoutOne) {
  pid_t app = launch("Chatter");
  auto w = sim::window("Team");
  auto thread = w->add(sim::group());
  thread->add(sim::static_text("Dana: lunch?"));
  thread->add(sim::static_text("Omer: sure"));
  auto compose = w->add(sim::group());
  auto field = compose->add(sim::TextField::make("on my"));
  w->add(sim::static_text("Below the box"));
  sim::attach_window(app, w);
  sim::focus(app, field);
  EXPECT_EQ(field_chat(field_of(field->element())), "Dana: lunch?\nOmer: sure");
  EXPECT_EQ(field_chat(field_of(field->element()), 4), "sure");
  EXPECT_EQ(screen_chat(), "Dana: lunch?\nOmer: sure\nBelow the box");

  auto lonely = sim::window("Empty");
  auto alone = lonely->add(sim::TextField::make(""));
  sim::attach_window(app, lonely);
  sim::focus(app, alone);
  EXPECT_EQ(field_chat(field_of(alone->element())), std::nullopt) << "nothing, not \"\"";
}

TEST_F(ScreenText, TheProgramsOwnBoxGivesNoConversation) {
  start_main_thread();
  auto view = _main_sync([] { return platform::TextView::make(); });
  ASSERT_TRUE(view);
  EXPECT_EQ(field_chat(field_of(*view)), std::nullopt);
}

TEST_F(ScreenText, WhereAMessageIsAndNothingWhileThisProgramIsInFront) {
  auto own = message_context(core::FieldRef());
  EXPECT_EQ(own.app, "");
  EXPECT_EQ(own.channel, "");
  EXPECT_EQ(own.context, base::Json::object());

  pid_t app = launch("Safari");
  auto w = sim::window("Inbox - Mail");
  w->attr("AXDocument", "file:///Users/dana/My%20Notes.txt");
  auto web = w->add(sim::web_area("Inbox", "https://mail.example.com/"));
  auto field = web->add(sim::group())->add(sim::TextField::make(""));
  field->attr("AXPlaceholderValue", "Reply to Dana");
  sim::attach_window(app, w);
  auto context = message_context(field_of(field->element()));
  EXPECT_EQ(context.app, "Safari");
  EXPECT_EQ(context.channel, "Inbox") << "the page's title before the file's name";
  EXPECT_EQ(context.context, (base::Json{{"app", "Safari"},
                                         {"bundle", "com.example.Safari"},
                                         {"window", "Inbox - Mail"},
                                         {"file", "/Users/dana/My Notes.txt"},
                                         {"url", "https://mail.example.com/"},
                                         {"page", "Inbox"},
                                         {"field", "Reply to Dana"},
                                         {"field_role", "AXTextField"}}));
  base::Json filed{{"file", "/Users/dana/My Notes.txt"}, {"window", "w"}};
  EXPECT_EQ(detail::_channel(filed), "My Notes.txt");
}

TEST_F(ScreenText, APasswordIsInNoTextAnyReaderGives) {
  const std::string secret = "hunter2-secret";
  pid_t app = launch("Safari");
  auto w = sim::window("Sign in");
  auto web = w->add(sim::web_area("Sign in", "https://bank.example.com/login"));
  web->add(sim::static_text("Password", ax::Rect{20, 60, 100, 20}));
  web->add(sim::password_box(secret));
  auto field = web->add(sim::TextField::make(""));
  sim::attach_window(app, w);
  sim::focus(app, field);
  std::vector<std::string> texts{read_screen(), window_text(), screen_chat(),
                                 field_chat(field_of(field->element())).value_or("")};
  watch_screen();
  for (const auto& row : watch_screen()) texts.push_back(row.text);
  for (const auto& t : texts) EXPECT_EQ(t.find(secret), std::string::npos) << t;
  EXPECT_NE(texts[0].find("Password"), std::string::npos) << "the label itself is read";
}

TEST_F(ScreenText, NoPictureWithoutTheScreenRecordingPermission) {
  platform::sim::set_screen_capture_access(false);
  EXPECT_EQ(look_at_screen(), std::nullopt);
}

TEST_F(ScreenText, APictureOfWhatLiesUnderTheChatWindow) {
  platform::sim::set_screens({{0, 0, 2560, 1600}});
  pid_t app = launch("Notes");
  auto w = sim::window("Notes", {200, 200, 1400, 400});
  w->add(sim::static_text("PINEAPPLE ORCHARD", ax::Rect{260, 300, 900, 80}));
  sim::attach_window(app, w);
  start_main_thread();
  auto chat = _main_sync([] {
    auto window = platform::Window::make(platform::Rect{300, 900, 900, 300}, platform::StyleTitled);
    window->title = "WALRUS";
    window->order_front_regardless();
    return window;
  });
  ASSERT_TRUE(chat);
  testing::HandedInterface ui;
  ui->chat_number = [chat = *chat] {
    return std::optional(platform::window_server::window_number(*chat));
  };

  // The main thread's drawing of a whole screen may take longer than the program waits for it
  // on a slow machine: the waits are on a clock that stands still meanwhile.
  use_test_clock();
  auto png = look_at_screen();
  base::set_clock(nullptr);
  ASSERT_TRUE(png);
  const auto file = home.path() / "screen.png";
  base::files::write_atomic(file, *png);
  auto picture = platform::Image::from_data(*png);
  ASSERT_TRUE(picture && picture->best_representation());
  const auto& pixels = *picture->best_representation();
  EXPECT_EQ(std::max(pixels.pixels_wide, pixels.pixels_high), PNG_CAP);
  EXPECT_EQ(pixels.pixels_wide * 1600, pixels.pixels_high * 2560);
  // One recogniser thread: its OpenMP workers spin against a loaded machine's other work.
  ::setenv("OMP_THREAD_LIMIT", "1", 1);
  const std::string words = platform::vision::OCRTool(file.string()).call({});
  ::unsetenv("OMP_THREAD_LIMIT");
  EXPECT_NE(words.find("PINEAPPLE"), std::string::npos) << words;
  EXPECT_EQ(words.find("WALRUS"), std::string::npos) << words;
}

}  // namespace
}  // namespace mac
