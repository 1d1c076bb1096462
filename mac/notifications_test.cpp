// The notification channel on the simulated Mac's notification centre: permission, posting,
// categories and what clicks do.
#include "mac/notifications.h"
#include "mac/tips.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <mutex>
#include <thread>

#include "base/files.h"
#include "base/log.h"
#include "base/text.h"
#include "core/controller.h"
#include "core/hotkeys.h"
#include "core/settings.h"
#include "mac/tray.h"
#include "mac/test_desktop.h"
#include "platform/desktop/accessibility_sim.h"
#include "platform/desktop/workspace.h"
#include "platform/kit/app_driver.h"
#include "platform/kit/user_notification.h"
#include "platform/sim/sim_desktop.h"
#include "platform/system/sim_dir.h"
#include "testing/eventually.h"

namespace mac {
namespace {

namespace un = platform::user_notifications;
using ::testing::eventually;

class Notes : public testing::DesktopTest {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    un::sim::reset_notification_center();
    detail::_forget_notes();
    base::log::set_sink([this](std::string_view line) {
      std::lock_guard lock(mu);
      logged.emplace_back(line);
    });
    start_main_thread();
  }
  void TearDown() override {
    base::log::set_sink({});
    detail::_forget_notes();
    DesktopTest::TearDown();
  }
  void knobs(const std::string& json) {
    base::files::make_dirs(platform::sim_dir());
    base::files::write_atomic(platform::sim_dir() / "notification_center.json", json);
  }
  // Starts with posting already allowed.
  void allowed() {
    knobs(R"({"status": "authorized"})");
    watch_notes();
    ASSERT_TRUE(eventually([] { return detail::_may_post(); }));
  }
  std::vector<un::NotificationRequest> delivered(std::size_t count) {
    EXPECT_TRUE(eventually([&] { return un::sim::delivered().size() >= count; }));
    return un::sim::delivered();
  }
  bool logged_line(std::string_view start) {
    std::lock_guard lock(mu);
    for (const auto& line : logged) {
      if (line.starts_with(start)) return true;
    }
    return false;
  }
  void click(const un::NotificationRequest& request, const std::string& action) {
    ASSERT_TRUE(un::sim::click(request.identifier, action));
    platform::sim::on_main([] {});  // the delegate has had the click
  }

  std::mutex mu;
  std::vector<std::string> logged;
};

TEST_F(Notes, ATipIsToldOnceEver) {
  allowed();
  core::save_config({{"nudges", true}, {"nudge_kinds", base::Json::object()}});
  tip("clipboard", "Copied things.");
  tip("clipboard", "Copied things.");
  tip("layout", "Wrong layout.");
  auto notes = delivered(2);
  std::multiset<std::string> bodies;
  for (const auto& note : notes) {
    EXPECT_EQ(note.content.title, "💡 Tip");
    bodies.insert(note.content.body);
  }
  EXPECT_EQ(bodies, (std::multiset<std::string>{"Copied things.", "Wrong layout."}));
}

TEST_F(Notes, ATipIsNotUsedUpWhilePausedOrWhileTipsAreOff) {
  allowed();
  auto control = core::TextControl::create();
  attach_control(*control);
  control->paused = true;
  core::save_config({{"nudges", true}, {"nudge_kinds", base::Json::object()}});
  tip("clipboard", "Copied things.");
  core::save_config({{"nudge_kinds", {{"tips", false}}}});
  control->paused = false;
  tip("clipboard", "Copied things.");
  core::save_config({{"nudges", false}, {"nudge_kinds", base::Json::object()}});
  tip("clipboard", "Copied things.");
  // A tip posted by a later, allowed call shows that the earlier ones left it untold.
  core::save_config({{"nudges", true}});
  tip("clipboard", "Copied things.");
  EXPECT_EQ(delivered(1).size(), 1u);
  detach_control();
}

// A browser in front showing a page whose title names a chat site first, or a translate site
// anywhere.
TEST_F(Notes, PageTipsFollowTheFrontBrowsersTitle) {
  allowed();
  core::save_config({{"nudges", true}, {"nudge_kinds", base::Json::object()}});
  auto show = [&](const std::string& app, const std::string& title) {
    auto pid = platform::sim::launch({0, app, "com.example.browser", "/Applications/" + app + ".app"});
    platform::workspace::activate(pid);
    auto window = platform::ax::sim::Node::make("AXWindow");
    window->attr("AXTitle", title);
    platform::ax::sim::attach(pid, window);
    tips_pass();
  };
  show("Google Chrome", "Why I left ChatGPT for good");
  show("TextEdit", "ChatGPT notes");
  core::save_config({{"chat_key", "off"}});
  show("Safari", "ChatGPT");
  core::save_config({{"chat_key", "alt_r"}});
  show("Arc", "Claude — a new chat");
  auto notes = delivered(1);
  show("Firefox", "DeepL Translate: the world's most accurate translator");
  notes = delivered(2);
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(notes[0].content.body,
            core::hotkey_label("alt_r") +
                " opens Orvessa's chat, which also knows your calendar, mail, messages and meetings.");
  EXPECT_EQ(notes[1].content.body,
            core::hotkey_label("shift_r") +
                " translates what you type or select, in any app, without a translate site.");
  show("Arc", "Claude");
  EXPECT_EQ(delivered(2).size(), 2u) << "told once ever";
}

TEST_F(Notes, CategoriesFollowTheKeysGiven) {
  allowed();
  notify("Task", "Answer", "chat-1");
  notify("Meeting soon", "In 5 minutes", std::nullopt, "https://meet.example/abc");
  offer("Record?", "A meeting started", "", [] {}, "https://meet.example/abc");
  offer("Add?", "A date in your mail", "Add to Calendar", [] {});
  auto notes = delivered(4);
  ASSERT_EQ(notes.size(), 4u);
  EXPECT_EQ(notes[0].content.category_identifier, "");
  EXPECT_EQ(notes[0].content.user_info, (std::map<std::string, std::string>{{"chat", "chat-1"}}));
  EXPECT_EQ(notes[1].content.category_identifier, "meeting");
  EXPECT_EQ(notes[1].content.user_info.count("chat"), 0u);
  EXPECT_EQ(notes[2].content.category_identifier, "meeting_offer");
  EXPECT_EQ(notes[2].content.user_info.count("offer"), 1u);
  EXPECT_EQ(notes[3].content.category_identifier, "offer");
  EXPECT_TRUE(notes[3].content.default_sound);
  for (const auto& note : notes) {
    EXPECT_FALSE(note.identifier.empty());
    EXPECT_EQ(note.identifier.find_first_not_of("0123456789"), std::string::npos);
  }
  // Registered again with every post: the last one's button.
  const un::NotificationAction join{"join", "Join Meeting"}, act{"act", "Add to Calendar"};
  EXPECT_EQ(un::sim::categories(), (std::vector<un::NotificationCategory>{
                                       {"offer", {act}}, {"meeting_offer", {join, act}}, {"meeting", {join}}}));
}

TEST_F(Notes, AnOfferWithoutAButtonTitleRecords) {
  allowed();
  offer("Record?", "A meeting started", "", [] {});
  delivered(1);
  EXPECT_EQ(un::sim::categories().front().actions.front().title, "Record");
}

TEST_F(Notes, TitleAndTextAreCutByCharacters) {
  allowed();
  std::string title, text;
  for (int i = 0; i < 300; ++i) title += "ש";
  for (int i = 0; i < 5000; ++i) text += "é";
  notify(title, text);
  auto note = delivered(1).front();
  EXPECT_EQ(base::text::length(note.content.title), NOTE_TITLE_LIMIT);
  EXPECT_EQ(base::text::length(note.content.body), NOTE_BODY_LIMIT);
  EXPECT_TRUE(base::text::is_valid_utf8(note.content.title));
}

TEST_F(Notes, TheFirstNotificationWaitsForTheAnswerAndTheSecondIsDropped) {
  knobs(R"({"answer": "allow", "answerDelay": 0.5})");
  watch_notes();
  EXPECT_TRUE(_post("First", "waits for the answer"));
  EXPECT_FALSE(_post("Second", "before the answer"));
  auto notes = delivered(1);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].content.title, "First");
  EXPECT_EQ(un::sim::authorization_requests(), 1);
  EXPECT_TRUE(_post("Third", "once allowed"));
  EXPECT_EQ(delivered(2).back().content.title, "Third");
}

TEST_F(Notes, ARefusalDropsTheNotificationForTheLaunch) {
  knobs(R"({"answer": "deny"})");
  watch_notes();
  EXPECT_TRUE(_post("First", "asked"));
  ASSERT_TRUE(eventually([&] {
    return logged_line("macOS notifications not allowed (System Settings → Notifications → Orvessa): ");
  }));
  EXPECT_FALSE(_post("Second", "after the refusal"));
  EXPECT_TRUE(un::sim::delivered().empty());
  EXPECT_EQ(un::sim::authorization_requests(), 1);
}

TEST_F(Notes, WithoutTheFrameworkNothingIsPostedAndOffersAreForgotten) {
  knobs(R"({"missing": true})");
  watch_notes();
  EXPECT_FALSE(_post("Title", "text"));
  offer("Record?", "A meeting started", "Record", [] {});
  EXPECT_EQ(detail::_offer_count(), 0u);
  EXPECT_FALSE(_ask_to_post([] {}));
}

TEST_F(Notes, ARequestTheCentreRefusesIsLogged) {
  allowed();
  knobs(R"({"status": "authorized", "addError": "too many"})");
  EXPECT_TRUE(_post("Title", "text"));
  EXPECT_TRUE(eventually([&] { return logged_line("Notification not posted: too many"); }));
}

TEST_F(Notes, AnOffersButtonRunsOnceAndNeverOnTheMainThread) {
  allowed();
  std::thread::id main_id;
  platform::sim::on_main([&] { main_id = std::this_thread::get_id(); });
  std::atomic<int> runs{0};
  std::mutex id_mu;
  std::thread::id ran_on;
  // Every copy of the action holds the token: once none is left, nothing more can run it.
  auto token = std::make_shared<int>();
  std::weak_ptr<int> action_kept = token;
  offer("Record?", "A meeting started", "Record", [&, token] {
    std::lock_guard lock(id_mu);
    ran_on = std::this_thread::get_id();
    ++runs;
  });
  token.reset();
  auto note = delivered(1).front();
  click(note, "act");
  click(note, "act");
  ASSERT_TRUE(eventually([&] { return action_kept.expired(); }));
  EXPECT_EQ(runs, 1);
  std::lock_guard lock(id_mu);
  EXPECT_NE(ran_on, main_id);
  EXPECT_EQ(detail::_offer_count(), 0u);
}

TEST_F(Notes, OnlyWebMeetingLinksAreOpened) {
  allowed();
  for (const char* link : {"javascript:alert(1)", "file:///etc/passwd", "zoommtg://meet/1",
                           "HTTPS://meet.example/a", "http://meet.example/b"}) {
    notify("Meeting", "soon", std::nullopt, link);
  }
  for (const auto& note : delivered(5)) click(note, "join");
  platform::sim::on_main([] {});
  EXPECT_EQ(platform::sim::opened_urls(),
            (std::vector<std::string>{"HTTPS://meet.example/a", "http://meet.example/b"}));
}

TEST_F(Notes, TheBodyOfAMeetingOfferJoinsButThatOfANudgeDoesNot) {
  allowed();
  std::atomic<int> runs{0};
  offer("Record?", "A meeting started", "Record", [&] { ++runs; }, "https://meet.example/offer");
  notify("Meeting", "soon", std::nullopt, "https://meet.example/nudge");
  auto notes = delivered(2);
  click(notes[0], std::string(un::DefaultActionIdentifier));
  click(notes[1], std::string(un::DefaultActionIdentifier));
  platform::sim::on_main([] {});
  EXPECT_EQ(platform::sim::opened_urls(), (std::vector<std::string>{"https://meet.example/offer"}));
  EXPECT_EQ(runs, 0);
  EXPECT_EQ(detail::_offer_count(), 1u);
}

TEST_F(Notes, ANotificationWhileOrvessaIsInFrontIsShownAnyway) {
  allowed();
  notify("Task", "Answer");
  auto note = delivered(1).front();
  ASSERT_TRUE(eventually([&] { return un::sim::presented().count(note.identifier) > 0; }));
  EXPECT_EQ(un::sim::presented().at(note.identifier), NOTE_PRESENTATION);
  EXPECT_EQ(NOTE_PRESENTATION, un::PresentationOptionBanner | un::PresentationOptionList |
                                   un::PresentationOptionSound);
}

}  // namespace
}  // namespace mac
