#include "platform/desktop/key_codes.h"
#include "ui/chat_window.h"

#include <gtest/gtest.h>

#include <thread>

#include "base/clock.h"
#include "base/files.h"
#include "base/text.h"
#include "core/controller.h"
#include "core/settings.h"
#include "mac/backend.h"
#include "mac/input_sources.h"
#include "mac/speech.h"
#include "mac/sim_mac.h"
#include "platform/desktop/pasteboard.h"
#include "platform/desktop/quartz_events.h"
#include "platform/desktop/run_loop.h"
#include "platform/desktop/workspace.h"
#include "platform/kit/alert.h"
#include "platform/kit/app_driver.h"
#include "platform/kit/application.h"
#include "platform/kit/image_drawing.h"
#include "platform/kit/open_panel.h"
#include "platform/sim/sim_desktop.h"
#include "platform/system/sim_dir.h"
#include "testing/eventually.h"
#include "testing/fixtures/temp_home.h"
#include "ui/chat_cards.h"
#include "ui/chat_screen.h"
#include "ui/hebrew.h"
#include "ui/interface_hooks.h"
#include "ui/open_windows.h"
#include "ui/program_interface.h"

namespace ui {
namespace {

using namespace platform;
using core::ConfirmAnswer;
using core::ConfirmRequest;

constexpr const char* HEBREW_ANSWER = "\u05E9\u05DC\u05D5\u05DD, \u05DE\u05D4 \u05E9\u05DC\u05D5\u05DE\u05DA?";

struct Sent {
  std::string message;
  std::vector<std::string> png;
  std::optional<core::ScreenRecord> screen;
  std::vector<core::AttachedFile> file;
};

class ChatWindow : public ::testing::TempHomeTest {
 protected:
  void SetUp() override {
    TempHomeTest::SetUp();
    core::save_config({{"language", "en"}});
    sim::reset_desktop();
    mac::testing::use_fresh_keyboard();
    clear_open_window(MainWindow::chat);
    control = core::TextControl::create();
    use_controller(control);
    install_interface_hooks();
  }
  void TearDown() override {
    sim::on_main([] {
      if (auto p = chat_panel()) p->close();
    });
    use_controller(nullptr);
    base::set_clock(nullptr);
    quartz::sim::reset();
    mac::reset_input_sources();
    sim::reset_desktop();
    TempHomeTest::TearDown();
  }

  // Runs what the entry points queued on the main thread.
  static void pump() { sim::on_main([] { main_run_loop().run_pending(); }); }

  std::shared_ptr<ChatPanel> open(const base::Json& history = base::Json::array()) {
    show_chat(history, [this](const std::string& m, const std::vector<std::string>& png,
                              const std::optional<core::ScreenRecord>& screen,
                              const std::vector<core::AttachedFile>& file) {
      sent.push_back({m, png, screen, file});
    }, [this] { ++new_chats; });
    pump();
    return chat_panel();
  }

  static std::string shown(const std::shared_ptr<ChatPanel>& p) {
    std::string out;
    sim::on_main([&] { out = p->text->string(); });
    return out;
  }

  // The position of the first character of `what` in the conversation, in UTF-16 units.
  static long at(const std::shared_ptr<ChatPanel>& p, const std::string& what) {
    long index = -1;
    sim::on_main([&] {
      const std::u16string all = p->text->attributed_string().string16();
      auto found = all.find(base::text::to_u16(what));
      index = found == std::u16string::npos ? -1 : long(found);
    });
    return index;
  }

  static bool click(const std::shared_ptr<ChatPanel>& p, const std::string& what) {
    const long index = at(p, what);
    bool linked = false;
    sim::on_main([&] { linked = p->text->sim_click_character(index); });
    return linked;
  }

  void type_and_send(const std::shared_ptr<ChatPanel>& p, const std::string& message) {
    sim::on_main([&] {
      p->field->set_string_value(message);
      p->sendMessage();
    });
  }

  std::shared_ptr<core::TextControl> control;
  std::vector<Sent> sent;
  int new_chats = 0;
};

TEST(AboutScreen, EnglishWordsWholeAndHebrewWordsWithTheirPrefixes) {
  struct Case {
    std::string message;
    bool about;
  } cases[] = {
      {"What does this say?", true},
      {"Fix the ERROR", true},
      {"reply to the e-mail", true},
      {"Summarise the page above", true},
      {"thistle and thatch", false},
      {"errors everywhere", false},
      {"Tell me a joke", false},
      {"\u05DE\u05D4 \u05D6\u05D4?", true},                          // מה זה?
      {"\u05D1\u05DE\u05E1\u05DA", true},                            // במסך
      {"\u05D5\u05D1\u05D7\u05DC\u05D5\u05DF", true},                // ובחלון: two prefixes
      {"\u05D5\u05DB\u05E9\u05D1\u05D7\u05DC\u05D5\u05DF", false},   // three prefix letters
      {"\u05D4\u05D6\u05D4\u05D5", false},                           // a letter after the word
      {"\u05D0\u05D6\u05D4", false},                                 // א is no prefix letter
      {"\u05DE\u05E1\u05DB\u05DF", false},                           // מסכן holds מסך
      {"\u05DC\u05DE\u05D9\u05D9\u05DC!", true},                     // למייל!
  };
  for (const auto& c : cases) EXPECT_EQ(about_screen(c.message), c.about) << c.message;
}

TEST_F(ChatWindow, OpensShowingTheChatsTurnsAndTheKeyClosesItWhenInFront) {
  auto p = open(base::Json::array({base::Json::array({"Hi there", "Hello! How can I help?"})}));
  ASSERT_TRUE(p && p->panel);
  EXPECT_EQ(shown(p), "You\nHi there\n\nOrva\nHello! How can I help?\n\u29C9 Copy     \u21BB Retry     \u270E Edit     \U0001F44D     \U0001F44E");
  EXPECT_TRUE(open_window(MainWindow::chat));
  sim::on_main([&] {
    EXPECT_TRUE(p->panel->is_key());
    EXPECT_EQ(p->panel->frame().width, 720);
    EXPECT_EQ(p->panel->frame().height, 620);
  });
  open();  // the chat's key again, the window in front: it closes
  EXPECT_FALSE(p->panel);
  EXPECT_FALSE(open_window(MainWindow::chat));
  auto again = open();
  EXPECT_NE(again, p);
  EXPECT_TRUE(again->panel);
}

TEST_F(ChatWindow, TheMessageBoxGrowsUpTo124AndTheStripAdds64) {
  auto p = open();
  double one_line = 0, tall = 0, with_strip = 0, without = 0, well_bottom = 0;
  sim::on_main([&] {
    one_line = p->box->frame().height;
    p->field->set_string_value(std::string(60, 'a') + " " + std::string(60, 'b') + " " +
                               std::string(60, 'c'));
    p->fit();
    EXPECT_GT(p->box->frame().height, one_line);
    std::string lines;
    for (int i = 0; i < 40; ++i) lines += "line " + std::to_string(i) + "\n";
    p->field->set_string_value(lines);
    p->fit();
    tall = p->box->frame().height;
    p->attached(nullptr, core::AttachedFile{"notes.txt", "some notes"});
    with_strip = p->box->frame().height;
    well_bottom = p->well->frame().y;
    p->unattach(0);
    without = p->box->frame().height;
  });
  EXPECT_EQ(one_line, 52);
  EXPECT_EQ(tall, 52 + 124 - 22);
  EXPECT_EQ(with_strip, tall + ATTACH_ROW);
  EXPECT_EQ(well_bottom, 44 + with_strip + 12);
  EXPECT_EQ(without, tall);
}

TEST_F(ChatWindow, ADocumentAloneSendsAnEmptyMessageShownAsItsClipLine) {
  auto p = open();
  auto file = home / "plan.txt";
  base::files::write_atomic(file, "The plan for Monday");
  auto picture = home / "shot.png";
  {
    Bitmap bitmap(40, 20);
    base::files::write_atomic(picture, bitmap.png());
  }
  auto empty = home / "empty.txt";
  base::files::write_atomic(empty, "   ");
  sim::answer_open_panel(std::vector<std::string>{file.string(), picture.string(), empty.string()});
  sim::answer_alert(0);
  sim::on_main([&] { p->pickImage(); });
  ASSERT_EQ(sim::shown_open_panels().size(), 1u);
  EXPECT_TRUE(sim::shown_open_panels()[0].allows_multiple_selection);
  ASSERT_EQ(sim::shown_alerts().size(), 1u);
  EXPECT_EQ(sim::shown_alerts()[0].message_text, "Can't read this file: empty.txt");
  sim::on_main([&] {
    EXPECT_EQ(p->pngs.size(), 1u);
    ASSERT_EQ(p->docs.size(), 1u);
    p->unattach(0);  // the picture: pictures come first
    EXPECT_TRUE(p->pngs.empty());
    p->sendMessage();
  });
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].message, "");
  ASSERT_EQ(sent[0].file.size(), 1u);
  EXPECT_EQ(sent[0].file[0], (core::AttachedFile{"plan.txt", "The plan for Monday"}));
  EXPECT_EQ(shown(p), "You\n\U0001F4CE plan.txt");
  sim::on_main([&] {
    EXPECT_TRUE(p->docs.empty());
    EXPECT_TRUE(p->go->hidden);
    EXPECT_FALSE(p->spinner->hidden);
  });
}

TEST_F(ChatWindow, ALongDocumentNameIsCutInItsMiddle) {
  auto p = open();
  const std::string name = "Quarterly plan for the northern region, final.txt";
  auto file = home / name;
  base::files::write_atomic(file, "The plan");
  sim::answer_open_panel(std::vector<std::string>{file.string()});
  sim::on_main([&] { p->pickImage(); });
  sim::on_main([&] {
    std::shared_ptr<platform::TextField> title;
    std::function<void(const std::shared_ptr<platform::View>&)> find =
        [&](const std::shared_ptr<platform::View>& view) {
          if (auto field = std::dynamic_pointer_cast<platform::TextField>(view))
            if (field->string_value() == name) title = field;
          for (const auto& sub : view->subviews()) find(sub);
        };
    ASSERT_TRUE(p->strip);
    find(p->strip);
    ASSERT_TRUE(title);
    EXPECT_TRUE(title->truncates_middle);
    EXPECT_FALSE(title->truncates_tail);
  });
}

TEST_F(ChatWindow, AMessageAboutTheScreenCarriesTheContextOfTheAppInFront) {
  pid_t mail = sim::launch({0, "Mail", "com.apple.mail", "/Applications/Mail.app"});
  workspace::activate(mail);
  auto p = open();
  ASSERT_TRUE(chat_screen());
  EXPECT_EQ(chat_screen()->app, "Mail");
  type_and_send(p, "What does this error mean?");
  type_and_send(p, "Tell me a joke");
  ASSERT_EQ(sent.size(), 2u);
  ASSERT_TRUE(sent[0].screen);
  EXPECT_EQ(sent[0].screen->app, "Mail");
  EXPECT_FALSE(sent[1].screen);
}

TEST_F(ChatWindow, MessagesSentDuringAnAnswerFreezeWhatWasShown) {
  auto p = open();
  type_and_send(p, "Plan my day");
  chat_partial("First, coffee.");
  pump();
  type_and_send(p, "And lunch?");
  chat_partial("First, coffee. Then a walk.");
  pump();
  type_and_send(p, "Dinner too");
  chat_partial("First, coffee. Then a walk. Then pasta.");
  pump();
  EXPECT_EQ(shown(p),
            "You\nPlan my day\n\nOrva\nFirst, coffee.\n\nYou\nAnd lunch?\n\nOrva\nThen a walk."
            "\n\nYou\nDinner too\n\nOrva\nThen pasta.");
  chat_reply("First, coffee. Then a walk. Then pasta.");
  pump();
  EXPECT_TRUE(shown(p).ends_with("You\nDinner too\n\nOrva\nThen pasta.\n\u29C9 Copy     \u21BB Retry     \u270E Edit     \U0001F44D     \U0001F44E"));

  // A final answer that adds nothing past the frozen part is shown whole.
  type_and_send(p, "Again");
  chat_partial("Same answer.");
  pump();
  type_and_send(p, "Hm?");
  chat_reply("Same answer.");
  pump();
  EXPECT_TRUE(shown(p).find("You\nHm?\n\nOrva\nSame answer.\n") != std::string::npos) << shown(p);
  sim::on_main([&] { EXPECT_FALSE(p->go->hidden); });
}

TEST_F(ChatWindow, APartialAfterCloseIsDroppedAndAReopenedWindowTakesTheLaterOnes) {
  auto p = open();
  type_and_send(p, "Hello");
  sim::on_main([&] { p->close(); });
  chat_partial("Dropped");
  chat_reply("Dropped too");
  pump();
  auto again = open(base::Json::array({base::Json::array({"Earlier", "An earlier answer"})}));
  ASSERT_NE(again, p);
  sim::on_main([&] { EXPECT_FALSE(again->go->hidden); });
  chat_partial("Later");
  pump();
  EXPECT_TRUE(shown(again).starts_with("You\nEarlier\n\nOrva\nAn earlier answer\n"));
  EXPECT_TRUE(shown(again).ends_with("\n\nOrva\nLater"));
  EXPECT_EQ(shown(again).find("Dropped"), std::string::npos);
}

TEST_F(ChatWindow, AConfirmationWithoutAWindowIsRefusedAtOnce) {
  auto clock = std::make_shared<base::TestClock>();
  base::set_clock(clock);  // the time stands still: an answer comes without waiting
  std::optional<ConfirmAnswer> result;
  std::thread asker([&] { result = chat_confirm({"Send it?", "To Dana"}); });
  ASSERT_TRUE(::testing::eventually([&] {
    pump();
    return clock->waiters() == 0 && result.has_value();
  }));
  asker.join();
  EXPECT_EQ(result, ConfirmAnswer(false));
}

TEST_F(ChatWindow, AnUnansweredConfirmationIsRefusedAfterAMinuteAndShownCancelled) {
  auto clock = std::make_shared<base::TestClock>();
  base::set_clock(clock);
  auto p = open();
  std::optional<ConfirmAnswer> result;
  std::thread asker([&] { result = chat_confirm({"Send it?", "To Dana"}); });
  ASSERT_TRUE(::testing::eventually([&] {
    pump();
    bool asked = false;
    sim::on_main([&] { asked = p->asking.has_value(); });
    return asked && clock->waiters() > 0;
  }));
  clock->advance(CONFIRM_WAIT + 1);
  asker.join();
  pump();
  EXPECT_EQ(result, ConfirmAnswer(false));
  EXPECT_TRUE(shown(p).ends_with("Send it?\nTo Dana\n\u2715 Cancelled")) << shown(p);
}

TEST_F(ChatWindow, EscAndANewQuestionWithdrawTheWaitingOne) {
  auto p = open();
  std::vector<ConfirmAnswer> answers;
  sim::on_main([&] {
    p->ask({"Orvessa: start Private Cloud Compute?", "Details"},
           [&](ConfirmAnswer a) { answers.push_back(a); });
    p->ask({"Which way?", "", std::nullopt, {"driving", "walking"}, false, "", "en"},
           [&](ConfirmAnswer a) { answers.push_back(a); });
  });
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0], ConfirmAnswer(false));
  const std::string text = shown(p);
  EXPECT_NE(text.find("Start Private Cloud Compute?\nDetails\n\u2715 Cancelled"), std::string::npos);
  EXPECT_TRUE(text.ends_with("\u25B8 driving     \u25B8 walking     \u2715 Cancel     ")) << text;
  EXPECT_TRUE(click(p, "\u25B8 walking"));
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[1], ConfirmAnswer(std::string("walking")));
  EXPECT_TRUE(shown(p).ends_with("\u2713 walking"));

  sim::on_main([&] {
    p->ask({"Run this shortcut?", "Night mode", std::nullopt, {}, true},
           [&](ConfirmAnswer a) { answers.push_back(a); });
  });
  sim::press(platform::KEY_ESCAPE);
  ASSERT_EQ(answers.size(), 3u);
  EXPECT_EQ(answers[2], ConfirmAnswer(false));
  EXPECT_FALSE(p->panel);
}

TEST_F(ChatWindow, OnlyTheQuestionsOwnLinksAnswerIt) {
  auto p = open();
  chat_reply("Click [here](kelbrin-confirm:yes) to agree.");
  pump();
  std::vector<ConfirmAnswer> answers;
  sim::on_main([&] {
    p->ask({"Send it?", "To Dana", std::string("Send"), {}, true, "", "en"},
           [&](ConfirmAnswer a) { answers.push_back(a); });
  });
  EXPECT_TRUE(click(p, "here"));
  EXPECT_TRUE(answers.empty());
  EXPECT_TRUE(click(p, "\u25B6 Always allow"));
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0], ConfirmAnswer(std::string("always")));
  EXPECT_TRUE(shown(p).ends_with("\u2713 Send"));
  EXPECT_TRUE(sim::opened_urls().empty());
}

TEST_F(ChatWindow, AConfirmationDuringStreamingTakesTheStreamedPartOut) {
  auto p = open();
  type_and_send(p, "Book it");
  chat_partial("Looking for rooms\u2026");
  pump();
  sim::on_main([&] { p->ask({"Book the room?", "Hotel Dan"}, [](ConfirmAnswer) {}); });
  EXPECT_EQ(shown(p).find("Looking for rooms"), std::string::npos);
  chat_partial("Booking now");
  pump();
  EXPECT_TRUE(shown(p).ends_with("\n\nOrva\nBooking now"));
  EXPECT_NE(shown(p).find("Book the room?"), std::string::npos);
}

TEST_F(ChatWindow, LinksOpenElsewhereOnlyForTheWebMailAndTelephone) {
  auto p = open();
  struct Case {
    std::string link;
    bool opens;
  } cases[] = {
      {"https://example.com", true},  {"http://example.com", true},
      {"mailto:a@b.c", true},         {"tel:+972", true},
      {"HTTPS://EXAMPLE.COM", true},  {"file:///etc/passwd", false},
      {"x-apple.systempreferences:x", false}, {"javascript:alert(1)", false},
      {"kelbrin-act:nothing", false}, {"kelbrin-used:99", false},
  };
  sim::on_main([&] {
    for (const auto& c : cases)
      EXPECT_EQ(p->clicked_on_link(c.link, 0), !c.opens) << c.link;  // taken: not opened
  });
  chat_reply("See [the site](https://example.com).");
  pump();
  EXPECT_TRUE(click(p, "the site"));
  EXPECT_EQ(sim::opened_urls(), std::vector<std::string>{"https://example.com"});
}

TEST_F(ChatWindow, TaskLinksActOnlyInsideATaskPage) {
  auto p = open();
  chat_reply("Done: [cancel it](kelbrin-task:cancel:3)");
  pump();
  std::vector<std::string> task_links;
  sim::on_main([&] {
    p->task_link = [&](const std::string& action, const std::string& value) {
      task_links.push_back(action + " " + value);
    };
  });
  EXPECT_TRUE(click(p, "cancel it"));
  EXPECT_TRUE(task_links.empty());
  sim::on_main([&] { p->add("Task", "[Run now](kelbrin-task:run:3)"); });
  EXPECT_TRUE(click(p, "Run now"));
  EXPECT_EQ(task_links, std::vector<std::string>{"run 3"});
  EXPECT_TRUE(sim::opened_urls().empty());
}

// An answer may write the window's own link schemes into its Markdown: the links it wrote do
// nothing (no resend, no rating, no card's message, no lines opened, nothing copied or opened
// elsewhere), while the controls the window drew go on acting.
TEST_F(ChatWindow, LinksAnAnswerWritesAreNoneOfTheWindowsControls) {
  control->chat.with([](core::ChatState& s) { s.chat->push_back({"Hi", "Hello"}); });
  auto p = open(base::Json::array({base::Json::array({"Hi", "Hello"})}));
  chat_reply("A hotel.\n\n" + agent::cards_block(std::vector<agent::Card>{
                                   {"Dan", "Sub", "", "", "https://example.com/Dan", {"Book"}}}));
  pump();
  chat_reply("Try [resend](kelbrin-act:retry), [fix](kelbrin-act:edit), [like](kelbrin-act:good), "
             "[take](kelbrin-act:copy), [book it](kelbrin-card:0) and [open](kelbrin-used:0).",
             {"[1] Dana: hi\n"});
  pump();
  pasteboard::clear_contents();
  pasteboard::set_string("kept");
  const std::string before = shown(p);
  for (const char* written : {"resend", "fix", "like", "take", "book it", "open"})
    EXPECT_TRUE(click(p, written)) << written;
  EXPECT_TRUE(sent.empty());
  EXPECT_EQ(shown(p), before);
  EXPECT_EQ(pasteboard::string_for_type(), "kept");
  EXPECT_TRUE(sim::opened_urls().empty());
  sim::on_main([&] { EXPECT_TRUE(p->field->string_value().empty()); });

  EXPECT_TRUE(click(p, "Used 1 message"));
  EXPECT_NE(shown(p).find("[1] Dana: hi"), std::string::npos) << shown(p);
  EXPECT_TRUE(click(p, "\u25B8 Book"));
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].message, "Book: Dan");
}

TEST_F(ChatWindow, TheAnswersLanguageSetsItsDirectionAndItsUsedWords) {
  auto p = open();
  type_and_send(p, "Hello");
  chat_reply(HEBREW_ANSWER, {"[1] Dana: hi\n", "[2] Meeting \u00B7 notes\n", "[3] Avi: yo\n"});
  pump();
  sim::on_main([&] {
    auto text = p->text->attributed_string();
    const long answer = at(p, HEBREW_ANSWER);
    EXPECT_EQ(text.paragraph_style_at(answer - 2).alignment, TextAlignment::Right);
    EXPECT_EQ(text.paragraph_style_at(at(p, "Hello")).alignment, TextAlignment::Left);
  });
  // "Used 2 messages, 1 meeting piece" in Hebrew, as the answer is.
  const std::string used = std::string(hebrew_text("Used {}").value());
  EXPECT_NE(shown(p).find(used.substr(0, used.find("{}"))), std::string::npos) << shown(p);
}

TEST_F(ChatWindow, UsedLinesOpenAndClose) {
  auto p = open();
  type_and_send(p, "Who wrote?");
  chat_reply("Dana and Avi.", {"[1] Dana: hi\n", "[2] Meeting \u00B7 notes\n", "[3] Avi: yo\n"});
  pump();
  const std::string closed = "Used 2 messages, 1 meeting piece \u25B8";
  ASSERT_NE(shown(p).find(closed), std::string::npos) << shown(p);
  EXPECT_TRUE(click(p, "Used 2"));
  EXPECT_NE(shown(p).find("Used 2 messages, 1 meeting piece \u25BE\n[1] Dana: hi\n[2] Meeting \u00B7 "
                          "notes\n[3] Avi: yo\n\u29C9 Copy"),
            std::string::npos)
      << shown(p);
  EXPECT_TRUE(click(p, "Used 2"));
  EXPECT_NE(shown(p).find(closed + "\n\u29C9 Copy"), std::string::npos) << shown(p);
}

TEST_F(ChatWindow, ARatingLeavesCopyRetryAndEdit) {
  control->chat.with([](core::ChatState& s) { s.chat->push_back({"Hi", "Hello"}); });
  auto p = open(base::Json::array({base::Json::array({"Hi", "Hello"})}));
  EXPECT_TRUE(click(p, "\U0001F44D"));
  EXPECT_TRUE(shown(p).ends_with("Hello\n\u29C9 Copy     \u21BB Retry     \u270E Edit")) << shown(p);
  EXPECT_TRUE(click(p, "Copy"));
  EXPECT_EQ(pasteboard::string_for_type(), "Hello");
  EXPECT_TRUE(click(p, "Retry"));
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].message, "Hi");
  EXPECT_EQ(shown(p), "You\nHi");
}

TEST_F(ChatWindow, CardsAreDrawnWithButtonsNumberedAcrossAnswers) {
  auto p = open();
  auto cards = [](const std::string& a, const std::string& b) {
    return agent::cards_block(std::vector<agent::Card>{
        {a, "Sub", "", "", "https://example.com/" + a, {"More", "Book"}},
        {b, "Sub", "", "", "http://example.com/" + b, {"More", "Book"}}});
  };
  chat_reply("Two hotels.\n\n" + cards("Dan", "Hilton"));
  pump();
  chat_reply("Two more.\n\n" + cards("Ritz", "Plaza"));
  pump();
  sim::on_main([&] {
    EXPECT_EQ(p->card_buttons,
              (std::vector<std::string>{"More: Dan", "Book: Dan", "More: Hilton", "Book: Hilton",
                                        "More: Ritz", "Book: Ritz", "More: Plaza",
                                        "Book: Plaza"}));
    auto text = p->text->attributed_string();
    std::vector<std::string> links;
    text.enumerate_runs([&](NSRange, const TextAttributes& a) {
      if (a.attachment && !a.link.empty()) links.push_back(a.link);
      if (a.link.starts_with("kelbrin-card:")) links.push_back(a.link);
    });
    EXPECT_EQ(links, (std::vector<std::string>{
                         "https://example.com/Dan", "kelbrin-card:0", "kelbrin-card:1",
                         "kelbrin-card:2", "kelbrin-card:3", "https://example.com/Ritz",
                         "kelbrin-card:4", "kelbrin-card:5", "kelbrin-card:6", "kelbrin-card:7"}));
  });
  // While an answer is awaited a card button does nothing; then it sends its text.
  type_and_send(p, "Wait");
  EXPECT_TRUE(click(p, "\u25B8 Book"));
  EXPECT_EQ(sent.size(), 1u);
  chat_reply("Done.");
  pump();
  EXPECT_TRUE(click(p, "\u25B8 Book"));
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1].message, "Book: Dan");
}

TEST_F(ChatWindow, TheBackEndReachesTheWindowThroughTheInterfaceItIsHanded) {
  auto& backend = *mac::load_backend();
  backend.set_interface(ui::program_interface());
  EXPECT_TRUE(backend.offers(core::Op::chat_confirm));
  EXPECT_TRUE(backend.offers(core::Op::dictated));
  std::vector<std::string> messages;
  backend.windows().show_chat(base::Json::array(),
                              [&](const std::string& m, const std::vector<std::string>&,
                                  const std::optional<core::ScreenRecord>&,
                                  const std::vector<core::AttachedFile>&) { messages.push_back(m); },
                              [] {});
  pump();
  auto p = chat_panel();
  ASSERT_TRUE(p && p->panel);
  sim::type_text("Hi\n");
  EXPECT_EQ(messages, std::vector<std::string>{"Hi"});
  backend.windows().chat_partial("Hel");
  backend.windows().chat_reply("Hello!", {});
  pump();
  EXPECT_TRUE(shown(p).starts_with("You\nHi\n\nOrva\nHello!\n")) << shown(p);
  // An empty answer is none.
  backend.windows().chat_reply("", {});
  pump();
  EXPECT_TRUE(shown(p).ends_with("Orva\nNo answer came back. Try again in a moment."));
}

TEST_F(ChatWindow, ADictatedMessageIsAnsweredAloudAndTheWindowListensAgain) {
  int hands_free = 0;
  core::Services services;
  services.toggle_dictation = [&](core::TextControl&, bool free) { hands_free += free; };
  control = core::TextControl::create(services);
  use_controller(control);
  auto p = open();
  sim::on_main([&] { p->field->set_string_value("What is the weather?"); });
  dictated();
  ASSERT_TRUE(::testing::eventually([&] {
    pump();
    return sent.size() == 1;
  }));
  EXPECT_EQ(sent[0].message, "What is the weather?");
  chat_partial("Sunny. Warm all day. Th");
  pump();
  chat_reply("Sunny. Warm all day. Then rain.");
  pump();
  // The sentences as they ended, then the rest with the final answer; then it listens again.
  ASSERT_TRUE(::testing::eventually([&] {
    pump();
    return hands_free == 1;
  }));
  std::vector<std::string> spoken;
  auto lines = base::files::read(sim_dir() / "spoken.jsonl").value_or("");
  for (const auto& line : base::text::split(lines, "\n"))
    if (auto json = base::try_parse_json(line)) spoken.push_back(json->value("text", ""));
  EXPECT_EQ(spoken, (std::vector<std::string>{"Sunny. Warm all day.", "Then rain."}));
  sim::on_main([&] {
    EXPECT_FALSE(p->voice);
    EXPECT_EQ(p->panel->first_responder(), p->field->current_editor());
  });
}

TEST(ChatCards, HeightsFollowTheLinesAndThePicture) {
  agent::Card title_only{"Hotel Dan"};
  auto card = detail::_card(title_only, 400);
  TextLook look;
  look.font = {15, "semibold"};
  const double line = std::min(fonts::wrapped_height("Hotel Dan", look, 380) + 5, 20.0);
  EXPECT_DOUBLE_EQ(card->size.height, 10 + line + 10);
  EXPECT_EQ(card->size.width, 400);
  EXPECT_EQ(card->best_representation()->pixels_wide, 800);

  testing::TempHome home;
  auto picture = home / "p.png";
  Bitmap bitmap(120, 80);
  base::files::write_atomic(picture, bitmap.png());
  auto with_picture = detail::_card({"Hotel Dan", "", "", picture.string()}, 400);
  EXPECT_GE(with_picture->size.height, 96);
  // An unreadable picture costs the card its picture only.
  auto unreadable = detail::_card({"Hotel Dan", "", "", (home / "none.png").string()}, 400);
  EXPECT_DOUBLE_EQ(unreadable->size.height, card->size.height);
}

TEST(ChatCards, RightToLeftCardsIsolateTheirPiecesAndNumbers) {
  EXPECT_EQ(detail::_isolated("\u05DE\u05DC\u05D5\u05DF \u00B7 \u20AA450 \u00B7 -12.5%"),
            "\u2068\u05DE\u05DC\u05D5\u05DF\u2069 \u00B7 \u2068\u20AA\u2066450\u2069\u2069 \u00B7 "
            "\u2068\u2066-12.5%\u2069\u2069");
  EXPECT_TRUE(detail::_card_rtl({"\u05DE\u05DC\u05D5\u05DF \u05D3\u05DF", "TLV"}));
  agent::Card forced{"Hotel"};
  forced.rtl = true;
  EXPECT_TRUE(detail::_card_rtl(forced));
  EXPECT_FALSE(detail::_card_rtl({"Hotel Dan", "\u05EA\u05DC \u05D0\u05D1\u05D9\u05D1"}));
}

}  // namespace
}  // namespace ui
