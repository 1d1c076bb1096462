#include "memory/gathering.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "base/clock.h"
#include "base/files.h"
#include "base/text.h"
#include "core/day_counts.h"
#include "memory/meeting_files.h"
#include "memory/memory_work_fixture.h"
#include "memory/store.h"
#include "memory/tasks.h"
#include "testing/eventually.h"

namespace memory {
namespace {

namespace fs = std::filesystem;
using core::DocumentRow;
using core::Op;
using Rows = std::vector<MessageRow>;

// The test clock, counting the waits begun on it: a loop that began a new wait has finished
// the pass before it.
class CountingClock final : public base::Clock {
 public:
  explicit CountingClock(std::shared_ptr<base::TestClock> inner) : inner_(std::move(inner)) {}
  double time() const override { return inner_->time(); }
  double monotonic() const override { return inner_->monotonic(); }
  bool wait_until(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, double deadline,
                  const std::function<bool()>& pred) override {
    ++waits_;
    return inner_->wait_until(lock, cv, deadline, pred);
  }
  int waits() const { return waits_; }

 private:
  std::shared_ptr<base::TestClock> inner_;
  std::atomic<int> waits_{0};
};

class Gathering : public testing_home::MemoryWork {
 protected:
  void SetUp() override {
    MemoryWork::SetUp();
    base::set_clock(counting_);
    detail::forget_texts_read();
  }
  void TearDown() override {
    end_loop();
    MemoryWork::TearDown();
  }

  // Stops the controller and lets the loop's pause end, so that the loop sees the stop.
  void end_loop() {
    if (!loop_.joinable()) return;
    control_->stop();
    ASSERT_TRUE(::testing::eventually([&] {
      clock_->advance(1);
      return loop_ended_.load();
    }));
    loop_.join();
    loop_ended_ = false;
    control_ = core::TextControl::create();
  }

  // The days each call of a reader was given, in order.
  std::vector<int> days_asked(std::string_view op) {
    std::vector<int> days;
    for (const auto& args : fake_->calls_of(op)) days.push_back(args[0].get<int>());
    return days;
  }
  std::vector<MessageRow> kept() { return between(0, 4e9); }

  // Runs a loop on a thread of its own, as the controller does.
  void run(void (*loop)(core::TextControl&)) {
    loop_ = std::thread([this, loop, c = control_] {
      loop(*c);
      loop_ended_ = true;
    });
  }
  // Lets the loop's pause end, then waits until the loop has begun its next pause.
  void next_pass(double seconds) {
    ASSERT_TRUE(::testing::eventually([&] { return clock_->waiters() >= 1; }));
    const int waits = counting_->waits();
    clock_->advance(seconds);
    ASSERT_TRUE(::testing::eventually([&] { return counting_->waits() > waits && clock_->waiters() >= 1; }));
  }

  std::shared_ptr<CountingClock> counting_ = std::make_shared<CountingClock>(clock_);
  std::shared_ptr<core::TextControl> control_ = core::TextControl::create();
  std::thread loop_;
  std::atomic<bool> loop_ended_{false};
};

TEST_F(Gathering, TheHeavierReadsComeEverySixthAndEverySixtiethPass) {
  core::save_config({{"remember_messages", true}, {"remember_sources", true}});
  fake_->answer(Op::full_disk_access, true);
  fake_->set_front_app("Slack");

  for (long pass : {0L, 1L, 6L, 59L, 60L}) detail::remember_pass(pass);

  // The Messages database 30 days back once in the run, then a day at a time.
  EXPECT_EQ(days_asked("recent_texts"), (std::vector<int>{30, 1, 1}));
  // The sources 30 days back on the first pass, then 2.
  EXPECT_EQ(days_asked("recent_documents"), (std::vector<int>{30, 2}));
  EXPECT_EQ(days_asked("recent_events"), (std::vector<int>{30, 2}));
  EXPECT_EQ(fake_->count("scrape_messages"), 5);
  const base::Json today = core::_by_day(core::TIME_PATH())[base::local_day_key(clock_->time())];
  EXPECT_EQ(today["Slack"], 50);
}

TEST_F(Gathering, SwitchesAndPermissionsKeepTheirReadersQuiet) {
  fake_->answer(Op::full_disk_access, false);
  fake_->answer(Op::user_active, false);
  core::save_config({{"remember_messages", true}});
  detail::remember_pass(0);
  EXPECT_EQ(fake_->count("recent_texts"), 0);
  EXPECT_EQ(fake_->count("recent_documents"), 0);
  EXPECT_EQ(fake_->count("watch_screen"), 0);

  core::save_config({{"remember_messages", false}, {"watch_screen", true}});
  detail::remember_pass(6);
  EXPECT_EQ(fake_->count("scrape_messages"), 1);
  EXPECT_EQ(fake_->count("watch_screen"), 1);
  EXPECT_FALSE(fs::exists(core::TIME_PATH()));  // nobody at the Mac: no time counted
}

TEST_F(Gathering, APausedPassUsesUpItsNumberAndAFailingReaderEndsOnlyItsPass) {
  core::save_config({{"remember_messages", true}});
  fake_->answer(Op::full_disk_access, true);
  control_->paused = true;
  run(remember_loop);
  next_pass(MEMORY_EVERY);  // pass 0, paused
  EXPECT_EQ(fake_->count("scrape_messages"), 0);

  control_->paused = false;
  std::atomic<bool> broken{true};
  fake_->script<Rows()>(Op::scrape_messages, std::function<Rows()>([&]() -> Rows {
    if (broken) throw std::runtime_error("Slack's window went away");
    return {{"Slack", "general", "Dana", "received", "lunch at noon?", clock_->time(), nullptr}};
  }));
  next_pass(MEMORY_EVERY);  // pass 1
  ASSERT_EQ(logged().size(), 1u);
  EXPECT_TRUE(logged()[0].starts_with("Remembering failed: Slack's window went away (scrape_messages, gathering.cpp:"))
      << logged()[0];

  broken = false;
  for (int pass = 2; pass <= 6; ++pass) next_pass(MEMORY_EVERY);
  EXPECT_EQ(fake_->count("scrape_messages"), 6);
  EXPECT_EQ(kept().size(), 1u);
  // Pass 0 went by while paused, so the first far read came with pass 6.
  EXPECT_EQ(days_asked("recent_texts"), std::vector<int>{30});
  EXPECT_EQ(logged().size(), 1u);
}

TEST_F(Gathering, NewRowsGetTheirVectorsInBatches) {
  for (int i = 0; i < VECTORS_PER_PASS + 5; ++i) {
    keep_row("Slack", "general", "Dana", "received", "note " + std::to_string(i), 1'700'000'000.0 + i);
  }
  detail::remember_pass(1);
  EXPECT_EQ(unembedded(1000).size(), 5u);
  detail::remember_pass(2);
  EXPECT_TRUE(unembedded(1000).empty());
  // Kept texts, not questions.
  auto hits = search("nothing like it", Vector{std::string(EMBED_MODEL), {0.0, 1.0}}, 3);
  EXPECT_EQ(hits.size(), 3u);
}

TEST_F(Gathering, ANotificationWithASignInCodeIsNeverKept) {
  for (bool copy_codes : {true, false}) {
    SCOPED_TRACE(copy_codes);
    core::save_config({{"copy_codes", copy_codes}});
    fake_->forget_calls();
    fake_->answer(Op::notifications,
                  Rows{{"Messages", "Bank", "Bank", "received", "Your verification code is 482913",
                        clock_->time(), {{"read", "notification"}}},
                       {"Messages", "Dana", "Dana", "received", "Lunch at 12:30?", clock_->time(),
                        {{"read", "notification"}}}});
    run(notification_loop);
    next_pass(NOTIFICATIONS_EVERY);
    end_loop();

    ASSERT_EQ(kept().size(), 1u);
    EXPECT_EQ(kept()[0].text, "Lunch at 12:30?");
    if (copy_codes) {
      ASSERT_EQ(fake_->calls_of("copy_code").size(), 1u);
      EXPECT_EQ(fake_->calls_of("copy_code")[0][0], "482913");
    } else {
      EXPECT_EQ(fake_->count("copy_code"), 0);
    }
  }
}

TEST_F(Gathering, NotificationsWaitWhilePausedAndAFailureIsLogged) {
  std::atomic<bool> broken{true};
  fake_->script<Rows()>(Op::notifications, std::function<Rows()>([&]() -> Rows {
    if (broken) throw std::runtime_error("the banners cannot be read");
    return {{"Mail", "Boss", "Boss", "received", "Call me", clock_->time(), nullptr}};
  }));
  control_->paused = true;
  run(notification_loop);
  next_pass(NOTIFICATIONS_EVERY);
  EXPECT_EQ(fake_->count("notifications"), 0);
  control_->paused = false;
  next_pass(NOTIFICATIONS_EVERY);
  EXPECT_EQ(logged(), std::vector<std::string>{"Reading notifications failed: the banners cannot be read"});
  broken = false;
  next_pass(NOTIFICATIONS_EVERY);
  EXPECT_EQ(kept().size(), 1u);
}

TEST_F(Gathering, WithoutANotificationReaderTheLoopEndsAtOnce) {
  fake_->lack(Op::notifications);
  notification_loop(*control_);  // returns
  EXPECT_EQ(clock_->waiters(), 0);
}

TEST_F(Gathering, OnlyAFreshReceivedChatMessageFiresItsTask) {
  tasks::add({.task = "Tell me what Dana wants", .repeat = "event", .on = tasks::event("message:dana")});
  set_on_new(_fire_messages);
  const double now = clock_->time();
  struct Case {
    const char* name;
    MessageRow row;
    bool fires;
  };
  const Case cases[] = {
      {"over an hour old", {"WhatsApp", "Dana", "Dana", "received", "Dana: are you up?", now - 3601, nullptr}, false},
      {"a source", {"Notes", "Dana", "", "received", "Dana's birthday list", now, nullptr}, false},
      {"read later", {"Read later", "Dana", "", "received", "Dana's article", now, nullptr}, false},
      {"sent by the user", {"WhatsApp", "Dana", "", "sent", "Dana, see you", now, nullptr}, false},
      {"fresh", {"WhatsApp", "Family", "Dana", "received", "Landed!", now - 60, nullptr}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    add({c.row});
    const auto task = tasks::load().at(0);
    EXPECT_EQ(task.next < tasks::NEVER, c.fires);
    if (c.fires) {
      EXPECT_EQ(task.event, "WhatsApp · Family · Dana: Landed!");
    }
  }
}

TEST_F(Gathering, ADocumentThatComesToHoldASecretIsDroppedAndKeptAgainOnceItIsGone) {
  DocumentRow doc{"Notes", "note:17", "29000000", "Wifi", 1'749'000'000.0, "The office wifi is on floor 3."};
  auto index_with = [&](const DocumentRow& d) {
    fake_->answer(Op::recent_documents, std::vector<DocumentRow>{d});
    index_sources();
  };
  index_with(doc);
  EXPECT_EQ(indexed("note:17"), "29000000");
  ASSERT_EQ(kept().size(), 1u);
  EXPECT_EQ(kept()[0].direction, "kept");
  EXPECT_EQ(kept()[0].channel, "Wifi");

  doc.version = "29000005";
  doc.text = "The office wifi password: hunter22";
  index_with(doc);
  EXPECT_EQ(indexed("note:17"), "secret");
  EXPECT_TRUE(kept().empty());

  doc.version = "29000009";
  doc.text = "The office wifi is on floor 4.";
  index_with(doc);
  EXPECT_EQ(indexed("note:17"), "29000009");
  ASSERT_EQ(kept().size(), 1u);
  EXPECT_EQ(kept()[0].text, "The office wifi is on floor 4.");

  // A secret in a document never kept leaves no trace.
  index_with({"File", "/home/u/card.txt", "1", "card", 1'749'000'000.0, "4580 1111 2222 3333"});
  EXPECT_EQ(indexed("/home/u/card.txt"), std::nullopt);
}

TEST_F(Gathering, ALongDocumentIsKeptInPiecesAndOldSourcesArePruned) {
  std::string text;
  for (int i = 0; i < 40; ++i) text += "Paragraph " + std::to_string(i) + " of the plan, with some words in it.\n\n";
  fake_->answer(Op::recent_documents,
                std::vector<DocumentRow>{{"File", "/home/u/plan.md", "7", "plan.md", clock_->time(), text}});
  keep_row("Git", "orvessa", "", "committed", "Old commit", clock_->time() - 91 * 86400);
  keep_row("Slack", "general", "Dana", "received", "Old chat", clock_->time() - 91 * 86400);
  index_sources();
  std::string joined;
  int pieces = 0;
  for (const auto& row : kept()) {
    if (row.app != "File") continue;
    ++pieces;
    EXPECT_LE(base::text::length(row.text), 800u);
    joined += row.text + " ";
  }
  EXPECT_GT(pieces, 1);
  EXPECT_EQ(base::text::join(base::text::split_ws(joined), " "), base::text::join(base::text::split_ws(text), " "));
  std::vector<std::string> apps;
  for (const auto& row : kept()) apps.push_back(row.app);
  EXPECT_EQ(std::count(apps.begin(), apps.end(), "Git"), 0);
  EXPECT_EQ(std::count(apps.begin(), apps.end(), "Slack"), 1);
}

TEST_F(Gathering, AMeetingIsIndexedOnlyOnceItsRecordingMarkerIsGone) {
  const fs::path base = meetings::MEETINGS_DIR() / "2026-10-13 09.54.53";
  const auto paths = meetings::meeting_paths(base);
  fs::create_directories(meetings::MEETINGS_DIR());
  base::files::write_atomic(paths.transcript, "[00:01] We agreed on the budget.\n");
  base::files::write_atomic(paths.marker, "");

  detail::remember_pass(0);
  EXPECT_TRUE(kept().empty());

  fs::remove(paths.marker);
  base::files::write_atomic(paths.notes, "# Budget review\n\n- The budget stays.\n");
  detail::remember_pass(1);  // meetings are looked at every sixth pass
  EXPECT_TRUE(kept().empty());
  detail::remember_pass(6);
  ASSERT_EQ(kept().size(), 2u);
  for (const auto& row : kept()) {
    EXPECT_EQ(row.app, "Meeting");
    EXPECT_EQ(row.channel, "Budget review");
    EXPECT_EQ(row.ts, meetings::detail::_meeting_time(base));
  }
  EXPECT_EQ(kept()[0].direction == "transcript" || kept()[1].direction == "transcript", true);

  struct stat st {};
  ASSERT_EQ(::stat(paths.transcript.c_str(), &st), 0);
  const double mtime = static_cast<double>(st.st_mtim.tv_sec) + static_cast<double>(st.st_mtim.tv_nsec) * 1e-9;
  EXPECT_EQ(indexed(paths.transcript.string()), memory::detail::time_text(mtime) + " Budget review");

  // Indexed once per version.
  index_meetings();
  EXPECT_EQ(kept().size(), 2u);
}

}  // namespace
}  // namespace memory
