#include "memory/tasks.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <set>
#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "base/clock.h"
#include "base/files.h"
#include "base/log.h"
#include "base/wall_clock.h"
#include "testing/fixtures/temp_home.h"
#include "testing/failing_writes.h"
#include "testing/fixtures/time_zone.h"

namespace memory::tasks {
namespace {

// The moment a local wall-clock time names, in the zone set.
double local(int year, int month, int day, int hour, int minute) {
  return base::from_wall_clock(base::wall_time(year, month, day, hour, minute));
}

std::string shown(double moment) { return base::format_local(moment, "%a %Y-%m-%d %H:%M"); }

// The error text of a call that should fail with one, or "" when it did not.
template <typename F>
std::string error_of(F&& call) {
  try {
    call();
  } catch (const TaskError& e) {
    return e.what();
  }
  return "";
}

class TaskStore : public ::testing::Test {
 protected:
  void SetUp() override {
    base::set_clock(clock_);
    now(2026, 12, 17, 8, 59);  // a Thursday
  }
  void TearDown() override { base::set_clock(nullptr); }

  void now(int year, int month, int day, int hour, int minute) {
    clock_->set_time(local(year, month, day, hour, minute));
  }
  double now() const { return clock_->time(); }
  std::string file() const { return base::files::read(TASKS_PATH()).value_or("<missing>"); }
  // A copy: callers pass the store's freshly loaded list, which dies with their expression.
  ScheduledTask only(const std::vector<ScheduledTask>& tasks) {
    EXPECT_EQ(tasks.size(), 1u);
    return tasks.at(0);
  }

  ::testing::TempHome home_;
  ::testing::ScopedTimeZone zone_{"Asia/Jerusalem"};
  std::shared_ptr<base::TestClock> clock_ = std::make_shared<base::TestClock>();
};

// ---- Phrases and times ----

TEST(TaskPhrases, RepeatPhrasesAreReadWholeOrAsDayLists) {
  const std::pair<const char*, const char*> CASES[] = {
      {"", "once"},
      {"  Once ", "once"},
      {"no", "once"},
      {"never", "once"},
      {"one time", "once"},
      {"every evening", "daily"},
      {"nightly", "daily"},
      {"Every Day", "daily"},
      {"daily", "daily"},
      {"hour", "hourly"},
      {"each hour", "hourly"},
      {"hourly", "hourly"},
      {"every week", "weekly"},
      {"every monday and thursday", "mon,thu"},
      {"sun, tue & thu", "sun,tue,thu"},
      {"tuesdays", "tue"},
      {"on Fridays", "fri"},
      {"mon mon", "mon,mon"},
  };
  for (const auto& [asked, kept] : CASES) EXPECT_EQ(_repeat(asked), kept) << asked;
}

TEST(TaskPhrases, UnknownRepeatsNameThePhraseAsAsked) {
  const std::pair<const char*, const char*> CASES[] = {
      {"weekdays", "No repeat weekdays: once, hourly, daily, weekly, or days like sun,mon,tue,wed,thu"},
      {"every 2 days", "No repeat every 2 days: once, hourly, daily, weekly, or days like sun,mon,tue,wed,thu"},
      {" Event ", "No repeat event: once, hourly, daily, weekly, or days like sun,mon,tue,wed,thu"},
      {"כל יום", "No repeat כל יום: once, hourly, daily, weekly, or days like sun,mon,tue,wed,thu"},
  };
  for (const auto& [asked, error] : CASES) {
    const char* phrase = asked;
    EXPECT_EQ(error_of([phrase] { _repeat(phrase); }), error) << asked;
  }
}

TEST(TaskPhrases, EventTriggersAreParsedOrRefused) {
  const std::string REFUSAL =
      "when_event is message:<words>, download:<words> or battery:<percent>, like message:Dana";
  struct Case {
    const char* on;
    std::optional<Trigger> trigger;
    std::string error;
  };
  const Case CASES[] = {
      {"message:Dana", Trigger{"message", "Dana"}, ""},
      {" Message : dana lunch ", Trigger{"message", "dana lunch"}, ""},
      {"download:invoice.pdf", Trigger{"download", "invoice.pdf"}, ""},
      {"battery:20%", Trigger{"battery", "20"}, ""},
      {"battery: 15 % ", Trigger{"battery", "15"}, ""},
      {"message:a:b", Trigger{"message", "a:b"}, ""},
      {"", std::nullopt, ""},
      {":Dana", std::nullopt, ""},
      {"  :", std::nullopt, ""},
      {"battery:low", std::nullopt, REFUSAL},
      {"battery:%", std::nullopt, REFUSAL},
      {"message:", std::nullopt, REFUSAL},
      {"message:   ", std::nullopt, REFUSAL},
      {"Dana", std::nullopt, REFUSAL},
      {"calendar:meeting", std::nullopt, REFUSAL},
  };
  for (const Case& c : CASES) {
    EXPECT_EQ(error_of([&] { EXPECT_EQ(event(c.on), c.trigger) << c.on; }), c.error) << c.on;
  }
}

TEST_F(TaskStore, FirstTimesFollowTheLocalClock) {
  struct Case {
    const char* at;
    const char* repeat;
    bool soonest;
    const char* first;  // or the error
  };
  // Now is Thursday 2026-12-17 08:59 in Jerusalem.
  const Case CASES[] = {
      {"09:00", "once", true, "Thu 2026-12-17 09:00"},
      {"8:59", "once", true, "Fri 2026-12-18 08:59"},
      {"2026-12-20", "once", true, "Sun 2026-12-20 00:00"},
      {"2026-12-20T10:05", "", true, "Sun 2026-12-20 10:05"},
      {"2026-12-20 10:05:30.5", "once", true, "Sun 2026-12-20 10:05"},
      {"2026-12-20T10:00+00:00", "once", true, "Sun 2026-12-20 12:00"},
      {"2026-12-20 10:00Z", "once", true, "Sun 2026-12-20 12:00"},
      {"2026-01-01 07:30", "daily", true, "Fri 2026-12-18 07:30"},
      {"2027-06-01 07:30", "every day", true, "Fri 2026-12-18 07:30"},
      {"2026-01-01 07:30", "daily", false, "Thu 2026-01-01 07:30"},
      {"2026-12-01 10:00", "weekly", true, "Tue 2026-12-01 10:00"},
      {"09:00", "mon,thu", true, "Thu 2026-12-17 09:00"},
      {"08:30", "mon,thu", true, "Mon 2026-12-21 08:30"},
      {"10:15", "hourly", true, "Thu 2026-12-17 09:15"},
      {"2026-12-01 10:00", "once", true, "2026-12-01 10:00 has passed"},
      {"2026-12-01T10:00", "once", false, "2026-12-01 10:00 has passed"},
      {"08:59", "once", false, "Fri 2026-12-18 08:59"},
      {"25:00", "once", true, "No time 25:00: give it as YYYY-MM-DD HH:MM, or HH:MM"},
      {"9:60", "daily", true, "No time 9:60: give it as YYYY-MM-DD HH:MM, or HH:MM"},
      {"2026-02-30 10:00", "once", true, "No time 2026-02-30 10:00: give it as YYYY-MM-DD HH:MM, or HH:MM"},
      {" tomorrow ", "fortnightly", true, "No time tomorrow: give it as YYYY-MM-DD HH:MM, or HH:MM"},
      {"09:00", "fortnightly", true, "No repeat fortnightly: once, hourly, daily, weekly, or days like sun,mon,tue,wed,thu"},
  };
  for (const Case& c : CASES) {
    std::string got = error_of([&] {
      throw TaskError(shown(first_time(c.at, c.repeat, c.soonest)));
    });
    EXPECT_EQ(got, c.first) << c.at << " / " << c.repeat;
  }
}

TEST_F(TaskStore, NextRunsCountFromTheFirstRun) {
  struct Case {
    double first;
    const char* repeat;
    double after;
    const char* next;  // "" for none
  };
  const Case CASES[] = {
      {local(2026, 12, 17, 10, 15), "hourly", local(2026, 12, 17, 13, 20), "Thu 2026-12-17 14:15"},
      {local(2026, 12, 17, 10, 15), "hourly", local(2026, 12, 17, 9, 0), "Thu 2026-12-17 11:15"},
      {local(2026, 12, 17, 10, 15), "hourly", local(2026, 12, 17, 14, 15), "Thu 2026-12-17 15:15"},
      {local(2026, 12, 1, 7, 30), "daily", local(2026, 12, 17, 8, 0), "Fri 2026-12-18 07:30"},
      {local(2026, 12, 1, 7, 30), "daily", local(2026, 12, 17, 7, 0), "Thu 2026-12-17 07:30"},
      {local(2026, 12, 1, 10, 0), "weekly", local(2026, 12, 17, 8, 0), "Tue 2026-12-22 10:00"},
      {local(2026, 12, 24, 10, 0), "weekly", local(2026, 12, 17, 8, 0), "Thu 2026-12-24 10:00"},
      {local(2026, 12, 1, 9, 0), "sun,tue", local(2026, 12, 17, 8, 0), "Sun 2026-12-20 09:00"},
      {local(2026, 12, 1, 9, 0), "once", local(2026, 12, 17, 8, 0), ""},
      {local(2026, 12, 1, 9, 0), "event", local(2026, 12, 17, 8, 0), ""},
  };
  for (const Case& c : CASES) {
    std::optional<double> next = next_run(c.first, c.repeat, c.after);
    EXPECT_EQ(next ? shown(*next) : "", c.next) << shown(c.first) << " " << c.repeat;
  }
}

// ---- The store ----

TEST_F(TaskStore, AddingKeepsTheRecordInItsFileForm) {
  EXPECT_EQ(add({.task = "  Call שרה ", .at = "09:00", .lang = "Hebrew"}), 1);
  EXPECT_EQ(add({.task = "Plan the trip", .at = "20:00", .repeat = "daily", .goal = true}), 2);
  now(2026, 12, 17, 9, 0);
  EXPECT_EQ(add({.task = "Flights", .at = "10:00", .repeat = "hourly", .apps = true,
                 .watch = " the cheapest is under €200 "}),
            3);
  EXPECT_EQ(add({.task = "Answer Dana", .repeat = "every time", .on = event("message:Dana")}), 4);
  double t0 = local(2026, 12, 17, 8, 59);
  EXPECT_EQ(file(), fmt::format(R"([
 {{
  "id": 1,
  "task": "Call שרה",
  "first": {0:.1f},
  "repeat": "once",
  "next": {0:.1f},
  "lang": "Hebrew",
  "apps": false
 }},
 {{
  "id": 2,
  "task": "Plan the trip",
  "first": {1:.1f},
  "repeat": "daily",
  "next": {1:.1f},
  "lang": "English",
  "apps": false,
  "goal": true,
  "notes": ""
 }},
 {{
  "id": 3,
  "task": "Flights",
  "first": {2:.1f},
  "repeat": "hourly",
  "next": {2:.1f},
  "lang": "English",
  "apps": true,
  "watch": "the cheapest is under €200",
  "notes": ""
 }},
 {{
  "id": 4,
  "task": "Answer Dana",
  "first": {3:.1f},
  "repeat": "event",
  "next": 4102444800.0,
  "lang": "English",
  "apps": false,
  "on": {{
   "kind": "message",
   "match": "Dana"
  }}
 }}
])",
                                t0 + 60, local(2026, 12, 17, 20, 0), local(2026, 12, 17, 10, 0),
                                local(2026, 12, 17, 9, 0)));
  struct stat st{};
  ASSERT_EQ(::stat(TASKS_PATH().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_FALSE(base::files::exists(home_ / ".kelbrin_tasks.json.tmp"));
  EXPECT_EQ(load().size(), 4u);
}

TEST_F(TaskStore, APastWeeklyTaskIsKeptAndAPastOneTimeTaskIsRefused) {
  EXPECT_EQ(error_of([] { add({.task = "x", .at = "2026-12-01 10:00"}); }),
            "2026-12-01 10:00 has passed");
  EXPECT_EQ(file(), "<missing>");
  add({.task = "Review", .at = "2026-12-01 10:00", .repeat = "weekly"});
  const ScheduledTask& t = only(load());
  EXPECT_EQ(shown(t.first), "Tue 2026-12-01 10:00");
  EXPECT_EQ(shown(t.next), "Tue 2026-12-22 10:00");
}

TEST_F(TaskStore, AFarDailyDateStartsNowThroughAddButKeepsItsDateThroughUpdate) {
  long long n = add({.task = "Stretch", .at = "2027-06-01 07:30", .repeat = "daily"});
  EXPECT_EQ(shown(load()[0].first), "Fri 2026-12-18 07:30");
  EXPECT_EQ(check("2026-01-01 07:30", "daily"),
            std::make_pair(local(2026, 12, 18, 7, 30), std::string("daily")));

  ASSERT_TRUE(update(n, "Stretch more", "2026-01-01 07:30", "daily", true));
  ScheduledTask t = only(load());
  EXPECT_EQ(shown(t.first), "Thu 2026-01-01 07:30");
  EXPECT_EQ(shown(t.next), "Fri 2026-12-18 07:30");
  EXPECT_EQ(t.task, "Stretch more");
  EXPECT_TRUE(t.apps);

  ASSERT_TRUE(update(n, "Stretch", "2027-06-01 07:30", "daily", false));
  EXPECT_EQ(shown(only(load()).next), "Tue 2027-06-01 07:30");
}

TEST_F(TaskStore, UpdateRefusesBeforeItChangesAnything) {
  long long n = add({.task = "Ping", .at = "10:00"});
  std::string before = file();
  EXPECT_EQ(error_of([&] { update(n, "   ", "11:00", "once", false); }),
            "A task needs words: what to do then");
  EXPECT_EQ(error_of([&] { update(n, "Ping", "soon", "once", false); }),
            "No time soon: give it as YYYY-MM-DD HH:MM, or HH:MM");
  EXPECT_EQ(error_of([&] { update(n, "Ping", "2026-12-01 10:00", "once", false); }),
            "2026-12-01 10:00 has passed");
  EXPECT_EQ(file(), before);
  EXPECT_FALSE(update(99, "Ping", "11:00", "once", false));
  EXPECT_EQ(file(), before);
}

TEST_F(TaskStore, AnEventTaskChangesOnlyItsWordsAndAppUse) {
  long long n = add({.task = "Tell me", .repeat = "event", .on = event("download:invoice")});
  ScheduledTask before = only(load());
  // Its kept repeat, as a change that keeps it passes it back, is no time's repeat: not read.
  ASSERT_TRUE(update(n, "Tell me soon", "2100-01-01 00:00", "event", false));
  EXPECT_EQ(only(load()).task, "Tell me soon");
  ASSERT_TRUE(update(n, " Tell me now ", "10:00", "daily", true));
  ScheduledTask after = only(load());
  EXPECT_EQ(after.task, "Tell me now");
  EXPECT_TRUE(after.apps);
  EXPECT_EQ(after.on, before.on);
  EXPECT_EQ(after.repeat, "event");
  EXPECT_EQ(after.first, before.first);
  EXPECT_EQ(after.next, NEVER);
}

TEST_F(TaskStore, TheThirtyFirstTaskIsRefusedAndTheFileIsUnchanged) {
  for (std::size_t i = 0; i < TASKS_MAX; ++i) add({.task = "t" + std::to_string(i), .at = "10:00"});
  std::string before = file();
  EXPECT_EQ(error_of([] { add({.task = "one more", .at = "10:00"}); }),
            "30 tasks are kept already: cancel one first");
  EXPECT_EQ(file(), before);
  ASSERT_TRUE(remove(30));
  EXPECT_EQ(add({.task = "one more", .at = "10:00"}), 30);  // the highest number is free again
}

TEST_F(TaskStore, DueTasksMoveOnBeforeTheyRun) {
  add({.task = "Standup", .at = "10:15", .repeat = "hourly"});           // next 09:15
  add({.task = "Once", .at = "09:30"});
  add({.task = "Daily", .at = "09:00", .repeat = "daily"});
  add({.task = "Paused once", .at = "09:10"});
  ASSERT_TRUE(pause(4));
  EXPECT_TRUE(take_due().empty());

  now(2026, 12, 17, 13, 20);
  std::vector<ScheduledTask> due = take_due();
  ASSERT_EQ(due.size(), 3u);
  EXPECT_EQ(due[0].task, "Standup");
  EXPECT_EQ(due[1].task, "Once");
  EXPECT_EQ(due[2].task, "Daily");
  EXPECT_FALSE(due[0].last);  // the copies are as the tasks were
  std::vector<ScheduledTask> kept = load();
  ASSERT_EQ(kept.size(), 2u);  // the one-time tasks went, the paused one without running
  EXPECT_EQ(shown(kept[0].next), "Thu 2026-12-17 14:15");
  EXPECT_EQ(kept[0].last, now());
  EXPECT_EQ(shown(kept[1].next), "Fri 2026-12-18 09:00");
  EXPECT_TRUE(take_due().empty());

  // Three days asleep: one run, then the next regular time.
  now(2026, 12, 21, 9, 30);
  due = take_due();
  ASSERT_EQ(due.size(), 2u);
  EXPECT_EQ(due[1].last, local(2026, 12, 17, 13, 20));
  EXPECT_EQ(shown(load()[1].next), "Tue 2026-12-22 09:00");
  EXPECT_EQ(shown(load()[0].next), "Mon 2026-12-21 10:15");
}

TEST_F(TaskStore, APausedTaskPassesItsTimeWithoutRunning) {
  add({.task = "Water plants", .at = "09:00", .repeat = "daily"});
  ASSERT_TRUE(pause(1));
  now(2026, 12, 17, 9, 5);
  EXPECT_TRUE(take_due().empty());
  ScheduledTask t = only(load());
  EXPECT_FALSE(t.last);
  EXPECT_EQ(shown(t.next), "Fri 2026-12-18 09:00");
  ASSERT_TRUE(pause(1, false));
  EXPECT_EQ(only(load()).paused, false);
  EXPECT_FALSE(pause(2));
}

TEST_F(TaskStore, MessageAndBatteryEventsFireMatchingWaitingTasks) {
  add({.task = "Lunch", .repeat = "event", .on = event("message:dana lunch")});
  add({.task = "Charge", .repeat = "event", .on = event("battery:20%")});
  add({.task = "Once only", .repeat = " ONCE ", .on = event("message:lunch")});
  add({.task = "Paused", .repeat = "event", .on = event("message:lunch")});
  pause(4);

  EXPECT_EQ(fire("message", "WhatsApp · Dana · Dana: see you"), 0);
  EXPECT_EQ(fire("battery", "21"), 0);
  EXPECT_EQ(fire("download", "lunch dana.pdf"), 0);
  EXPECT_EQ(fire("message", "WhatsApp · Dana · Dana: Lunch tomorrow?"), 2);
  EXPECT_EQ(fire("message", "WhatsApp · Dana · Dana: Lunch again?"), 0);  // already pending
  EXPECT_EQ(fire("battery", "20"), 1);

  std::vector<ScheduledTask> due = take_due();
  ASSERT_EQ(due.size(), 3u);
  EXPECT_EQ(due[0].event, "WhatsApp · Dana · Dana: Lunch tomorrow?");
  EXPECT_EQ(due[1].event, "20");
  EXPECT_EQ(due[2].task, "Once only");
  std::vector<ScheduledTask> kept = load();
  ASSERT_EQ(kept.size(), 3u);  // the "once" event task went after its run
  EXPECT_EQ(kept[0].next, NEVER);
  EXPECT_EQ(kept[0].event, "WhatsApp · Dana · Dana: Lunch tomorrow?");

  clock_->advance(5 * 60);
  EXPECT_EQ(fire("message", "Dana: lunch now"), 0);  // ran five minutes ago
  EXPECT_EQ(fire("battery", "19"), 0);
  clock_->advance(5 * 60);
  EXPECT_EQ(fire("message", "Dana: lunch now"), 1);
  EXPECT_EQ(fire("battery", "19"), 1);
  EXPECT_EQ(fire("battery", "unknown"), 0);
}

TEST_F(TaskStore, AnEventTextIsKeptToAThousandCharacters) {
  add({.task = "x", .on = event("message:ש")});
  std::string long_text;
  for (int i = 0; i < 1200; ++i) long_text += "ש";
  ASSERT_EQ(fire("message", long_text), 1);
  EXPECT_EQ(only(load()).event, long_text.substr(0, 2000));
}

TEST_F(TaskStore, TheListingForTheModel) {
  EXPECT_EQ(listed(), "No tasks scheduled.");
  add({.task = "Call mom", .at = "18:00", .repeat = "sun,tue", .apps = true});
  add({.task = "Prices", .at = "09:30", .repeat = "daily", .watch = "under €200"});
  add({.task = "Find a flat", .at = "20:00", .repeat = "daily", .goal = true});
  add({.task = "Reply", .repeat = "once", .on = event("message:Dana")});
  set_notes(2, "  €230 at noon ");
  pause(2);
  set_notes(3, "Asked two agents", "Which area?");
  now(2026, 12, 17, 20, 1);
  take_due();
  EXPECT_EQ(listed(),
            "[1] Call mom — next Sun 2026-12-20 18:00, repeat sun,tue, uses apps\n"
            "[2] Watch (tells only when under €200): Prices — next Fri 2026-12-18 09:30, repeat "
            "daily, PAUSED\n"
            "  Seen last: €230 at noon\n"
            "[3] Goal: Find a flat — next Fri 2026-12-18 20:00, repeat daily, last run Thu "
            "2026-12-17 20:01\n"
            "  Notes: Asked two agents\n"
            "[4] Reply — runs on message:Dana, its first only");
  EXPECT_EQ(load()[2].ask, "Which area?");
  EXPECT_FALSE(set_notes(1, "not a goal"));
  EXPECT_TRUE(set_notes(3, "More", ""));
  EXPECT_EQ(load()[2].ask, "");
}

TEST_F(TaskStore, DedupeKeepsTheLowestNumberOfEachTask) {
  add({.task = "Brief", .at = "08:00", .repeat = "daily"});
  add({.task = "Brief", .at = "08:00", .repeat = "daily"});
  add({.task = "Brief", .at = "08:00", .repeat = "daily", .goal = true});
  add({.task = "Brief", .at = "08:00", .repeat = "daily"});
  add({.task = "Brief", .at = "08:00", .on = event("message:x")});
  add({.task = "Brief", .at = "08:00", .on = event("message:y")});
  EXPECT_EQ(dedupe(), 2);
  std::vector<long long> ids;
  for (const ScheduledTask& t : load()) ids.push_back(t.id);
  EXPECT_EQ(ids, (std::vector<long long>{1, 3, 5, 6}));
  std::string before = file();
  EXPECT_EQ(dedupe(), 0);
  EXPECT_EQ(file(), before);
}

TEST_F(TaskStore, RemoveGivesTheWords) {
  add({.task = "Call mom", .at = "18:00"});
  EXPECT_EQ(remove(1), "Call mom");
  EXPECT_EQ(remove(1), std::nullopt);
  EXPECT_EQ(file(), "[]");
}

TEST_F(TaskStore, TwoThreadsAddingAtOnceLoseNothing) {
  constexpr int EACH = 12;
  auto adder = [](const char* who) {
    for (int i = 0; i < EACH; ++i) add({.task = std::string(who) + std::to_string(i), .at = "10:00"});
  };
  std::thread a(adder, "a"), b(adder, "b");
  a.join();
  b.join();
  std::set<long long> ids;
  std::set<std::string> words;
  for (const ScheduledTask& t : load()) {
    ids.insert(t.id);
    words.insert(t.task);
  }
  EXPECT_EQ(ids.size(), 2u * EACH);
  EXPECT_EQ(words.size(), 2u * EACH);
  EXPECT_EQ(*ids.rbegin(), 2 * EACH);
}

TEST_F(TaskStore, ATruncatedFileIsKeptAsideBeforeTheNextWrite) {
  std::vector<std::string> logged;
  base::log::set_sink([&](std::string_view line) { logged.emplace_back(line); });
  const std::string torn = "[\n {\n  \"id\": 7,\n  \"task\": \"Call שרה\",\n  \"fir";
  base::files::write_atomic(TASKS_PATH(), torn);
  base::files::write_atomic(home_ / ".kelbrin_tasks.json.bad", "an older one");
  EXPECT_TRUE(load().empty());
  EXPECT_EQ(listed(), "No tasks scheduled.");
  EXPECT_EQ(add({.task = "New", .at = "10:00"}), 1);
  base::log::set_sink({});
  EXPECT_EQ(base::files::read(home_ / ".kelbrin_tasks.json.bad"), "an older one");
  EXPECT_EQ(base::files::read(home_ / ".kelbrin_tasks.json.bad-2"), torn);
  EXPECT_EQ(only(load()).task, "New");
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_NE(logged[0].find(".kelbrin_tasks.json.bad-2"), std::string::npos);
  add({.task = "Newer", .at = "10:00"});  // the file is sound now: nothing more set aside
  EXPECT_FALSE(base::files::exists(home_ / ".kelbrin_tasks.json.bad-3"));
}

TEST_F(TaskStore, FileContentsThatAreNoTaskReadAsNone) {
  const std::pair<const char*, bool> CASES[] = {
      {"", false},              // nothing to keep
      {"  \n", false},
      {"{\"id\": 1}", true},    // JSON, but no list
      {"[1, {\"id\": 2}, {\"id\": 3, \"next\": 1.0}]", false},
  };
  base::log::set_sink([](std::string_view) {});
  for (const auto& [content, kept_aside] : CASES) {
    base::files::write_atomic(TASKS_PATH(), content);
    std::vector<ScheduledTask> tasks = load();
    fire("message", "x");  // reads, writes nothing
    add({.task = "t", .at = "10:00"});
    EXPECT_EQ(base::files::exists(home_ / ".kelbrin_tasks.json.bad"), kept_aside) << content;
    std::filesystem::remove(home_ / ".kelbrin_tasks.json.bad");
    EXPECT_EQ(load().size(), tasks.size() + 1) << content;
  }
  base::log::set_sink({});
  EXPECT_EQ(load()[0].id, 3);
}

TEST_F(TaskStore, AFailedWriteLeavesTheFileAsItWas) {
  add({.task = "Keep me", .at = "10:00"});
  std::string before = file();
  const testing::FailingWrites failing;
  EXPECT_THROW(add({.task = "Lost", .at = "10:00"}), std::system_error);
  EXPECT_THROW(remove(1), std::system_error);
  EXPECT_EQ(file(), before);
}

// ---- Days the clocks change ----

TEST_F(TaskStore, TasksKeepTheirHourWhenTheClocksGoForward) {
  zone_.set("America/New_York");
  now(2026, 3, 6, 7, 0);  // the clocks go from 02:00 to 03:00 on Sunday 8 March
  add({.task = "Coffee", .at = "08:00", .repeat = "daily"});
  add({.task = "Night owl", .at = "02:30", .repeat = "daily"});
  add({.task = "Tick", .at = "00:30", .repeat = "hourly"});

  now(2026, 3, 7, 8, 0);
  take_due();
  EXPECT_EQ(shown(load()[0].next), "Sun 2026-03-08 08:00");
  EXPECT_EQ(load()[0].next - now(), 23 * 3600);
  EXPECT_EQ(shown(load()[1].next), "Sun 2026-03-08 03:30");  // 02:30 never shows that night

  now(2026, 3, 8, 1, 31);
  take_due();
  EXPECT_EQ(shown(load()[2].next), "Sun 2026-03-08 03:30");
  EXPECT_EQ(load()[2].next - now(), 59 * 60);

  now(2026, 3, 8, 9, 0);
  take_due();
  EXPECT_EQ(shown(load()[0].next), "Mon 2026-03-09 08:00");
  EXPECT_EQ(shown(load()[1].next), "Mon 2026-03-09 02:30");
}

TEST_F(TaskStore, ATimeShownTwiceRunsAtItsFirstShowing) {
  now(2026, 10, 24, 12, 0);  // Jerusalem's clocks go from 02:00 back to 01:00 on 25 October
  add({.task = "Backup", .at = "01:30", .repeat = "daily"});
  double first = load()[0].next;
  EXPECT_EQ(shown(first), "Sun 2026-10-25 01:30");
  clock_->set_time(first);
  take_due();
  EXPECT_EQ(shown(load()[0].next), "Mon 2026-10-26 01:30");
  EXPECT_EQ(load()[0].next - first, 25 * 3600);
  clock_->set_time(first + 3600);  // 01:30 again, an hour later: nothing is due
  EXPECT_TRUE(take_due().empty());
}

}  // namespace
}  // namespace memory::tasks
