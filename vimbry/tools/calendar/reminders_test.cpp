// reminders on the simulated Mac's reminder lists, on the test clock in New York, with the
// user in Tel Aviv on the simulated map: which branch a call takes, the listing, completing
// one, and what an added reminder is due at and rings on, read back from the list file.
#include "vimbry/tools/calendar/reminders.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/stores/date_formatter.h"
#include "vimbry/tools/calendar/test_calendar_changes.h"
#include "vimbry/tools/places/test_places.h"

namespace vimbry::calendar {
namespace {

namespace eventkit = platform::eventkit;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::SizeIs;

struct OpenReminder {
  std::string title;
  std::string due = "";  // "20260303T090000", floating
};

class RemindersTest : public CalendarChangeTest {
 protected:
  void SetUp() override {
    CalendarChangeTest::SetUp();
    now(at(2026, 3, 2, 22));
    write("eventkit.json", R"({"defaultList": "inbox"})");
    write("privacy.json", R"({"status": {"reminders": "fullAccess", "location": "authorizedWhenInUse"}})");
    write("location.json", R"({"latitude": 32.0636, "longitude": 34.774})");
    std::filesystem::create_directories(root / "sim" / "maps");
    write("maps/places.json", places::placesMap);
    open({});
    acted = false;
    userMessage.set("");
  }
  void TearDown() override {
    acted = false;
    userMessage.set("");
    CalendarChangeTest::TearDown();
  }

  void open(const std::vector<OpenReminder>& reminders) {
    std::filesystem::create_directories(root / "sim" / "reminders");
    std::string ics = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\nX-WR-CALNAME:Inbox\r\n";
    int n = 0;
    for (const auto& r : reminders) {
      ics += "BEGIN:VTODO\r\nUID:todo-" + std::to_string(++n) + "\r\nSUMMARY:" + r.title + "\r\n";
      if (!r.due.empty()) ics += "DUE:" + r.due + "\r\n";
      ics += "STATUS:NEEDS-ACTION\r\nEND:VTODO\r\n";
    }
    write("reminders/inbox.ics", ics + "END:VCALENDAR\r\n");
  }
  void remember(const std::vector<std::string>& facts) {
    std::filesystem::create_directories(root / ".kelbrin_memory");
    base::files::write_atomic(root / ".kelbrin_memory" / "facts.json", base::dump(base::Json(facts)));
  }
  // The user's own words, as the main program composes the message.
  static void said(const std::string& words) { userMessage.set("My message: " + words + "\n\n(Now: Monday 22:00)"); }

  static std::string remind(Reminders::Arguments arguments) {
    return running([&] { return Reminders::call(arguments); }).result;
  }
  static Reminders::Arguments adding(std::string title, std::optional<When> day = std::nullopt,
                                     std::optional<std::string> time = std::nullopt,
                                     std::optional<std::string> place = std::nullopt) {
    return {Reminders::Action::add, std::move(title), day, std::move(time), std::move(place)};
  }
  static std::vector<eventkit::Reminder> stored() { return eventkit::EventStore().incompleteReminders(); }
  static std::optional<eventkit::Reminder> storedTitled(const std::string& title) {
    for (auto& r : stored()) {
      if (r.title == title) return r;
    }
    return std::nullopt;
  }
  eventkit::DueComponents due(double moment) const {
    auto c = newYork.components(moment);
    return {c.year, c.month, c.day, c.hour, c.minute};
  }
};

TEST_F(RemindersTest, AListCallForWordsThatAskToAddOneAdds) {
  open({{"Buy milk"}});
  struct Case {
    const char* words;
    Reminders::Arguments arguments;
    const char* result;
  };
  const std::vector<Case> cases{
      {"what do I have to do?", {Reminders::Action::list, "call Dana"}, "- Buy milk"},
      {"remind me to call Dana at 5", {Reminders::Action::list, " call Dana ", std::nullopt, "5"},
       "Added the reminder \"call Dana\"."},
      {"remind me", {Reminders::Action::list},
       "The user asked to add a reminder, not to list them: call reminders again with action add, its title, and the "
       "place or time they said."},
      {"Remind me when I get there", {Reminders::Action::list, std::nullopt, std::nullopt, std::nullopt, " "},
       "Not added: what should it say?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words);
    said(c.words);
    EXPECT_EQ(remind(c.arguments), c.result);
  }
  EXPECT_THAT(stored(), SizeIs(2));
  ASSERT_TRUE(storedTitled("call Dana"));
  // 05:00 has gone by today, so tomorrow, with its alarm.
  EXPECT_EQ(storedTitled("call Dana")->dueDateComponents, due(at(2026, 3, 3, 5)));

  inHebrew = true;
  said("תזכירי לי");
  EXPECT_EQ(remind({Reminders::Action::list}),
            "המשתמש ביקש להוסיף תזכורת, לא לראות את התזכורות: קרא שוב ל-reminders עם action add, הכותרת, והמקום או "
            "השעה שאמר.");
}

TEST_F(RemindersTest, AListingShowsFifteenDatedFirst) {
  std::vector<OpenReminder> open20;
  for (int i = 1; i <= 10; ++i) open20.push_back({"Undated " + std::to_string(i)});
  for (int i = 1; i <= 10; ++i) open20.push_back({"Dated " + std::to_string(i), fmt::format("202603{:02}T0900{:02}", 21 - i, 0)});
  open(open20);
  const std::vector<std::string> lines = base::text::split(remind({Reminders::Action::list}), "\n");
  ASSERT_THAT(lines, SizeIs(15));
  const std::string shown = platform::format_template(at(2026, 3, 11, 9), "EEEdMMMHHmm", "en", newYork);
  EXPECT_EQ(lines[0], "- Dated 10 (" + shown + ")");
  EXPECT_EQ(lines[9], "- Dated 1 (" + platform::format_template(at(2026, 3, 20, 9), "EEEdMMMHHmm", "en", newYork) + ")");
  EXPECT_THAT(std::vector(lines.begin() + 10, lines.end()),
              ElementsAre("- Undated 1", "- Undated 2", "- Undated 3", "- Undated 4", "- Undated 5"));

  open({});
  EXPECT_EQ(remind({Reminders::Action::list}), "No reminders.");
  inHebrew = true;
  EXPECT_EQ(remind({Reminders::Action::list}), "אין תזכורות.");
}

TEST_F(RemindersTest, CompletingMarksOnlyASingleMatch) {
  open({{"Buy milk"}, {"Bread"}, {"MILK for Dana"}});
  EXPECT_EQ(remind({Reminders::Action::complete, "milk"}), "Which one? Ask the user:\n- Buy milk\n- MILK for Dana");
  EXPECT_THAT(stored(), SizeIs(3));
  EXPECT_EQ(remind({Reminders::Action::complete, ""}), "No open reminder like \"\".");
  EXPECT_EQ(remind({Reminders::Action::complete, "tea"}), "No open reminder like \"tea\".");
  EXPECT_FALSE(acted);

  EXPECT_EQ(remind({Reminders::Action::complete, " bread "}), "Marked \"Bread\" done.");
  EXPECT_TRUE(acted);
  EXPECT_FALSE(storedTitled("Bread"));
  EXPECT_THAT(stored(), SizeIs(2));

  std::vector<OpenReminder> many;
  for (int i = 1; i <= 8; ++i) many.push_back({"Water plant " + std::to_string(i)});
  open(many);
  inHebrew = true;
  const std::string asked = remind({Reminders::Action::complete, "plant"});
  EXPECT_EQ(asked.substr(0, asked.find('\n') + 1), "איזו מהן? שאל את המשתמש:\n");
  EXPECT_THAT(base::text::split(asked, "\n"), SizeIs(7));
}

TEST_F(RemindersTest, TheDayAndTimeMakeTheDueMomentAndItsAlarm) {
  struct Case {
    const char* title;
    std::optional<When> day;
    std::optional<std::string> time;
    std::optional<double> due;  // none: no due date
    bool alarm;
  };
  const std::vector<Case> cases{
      {"late, no day", std::nullopt, "21:30", at(2026, 3, 3, 21, 30), true},
      {"late today", When::today, "21:30", at(2026, 3, 2, 21, 30), true},
      {"pm is no number", std::nullopt, "9:30 pm", at(2026, 3, 3, 9), true},
      {"out of range with a day", When::tomorrow, "25:00", at(2026, 3, 3), true},
      {"out of range alone", std::nullopt, "25:00", std::nullopt, false},
      {"next week means today", When::nextWeek, std::nullopt, at(2026, 3, 2), false},
      {"a minute no clock has", When::tomorrow, "10:75", std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    EXPECT_EQ(remind(adding(c.title, c.day, c.time)), std::string("Added the reminder \"") + c.title + "\".");
    auto saved = storedTitled(c.title);
    ASSERT_TRUE(saved);
    if (!c.due) {
      EXPECT_EQ(saved->dueDateComponents, std::nullopt);
      EXPECT_THAT(saved->alarms, IsEmpty());
      continue;
    }
    EXPECT_EQ(saved->dueDateComponents, due(*c.due));
    if (c.alarm) {
      EXPECT_THAT(saved->alarms, ElementsAre(eventkit::Alarm{*c.due, std::nullopt, eventkit::Proximity::none}));
    } else {
      EXPECT_THAT(saved->alarms, IsEmpty());
    }
  }
  EXPECT_TRUE(acted);
}

TEST_F(RemindersTest, ASavedPlaceIsFoundByItsRememberedAddress) {
  said("remind me to call Sam when I get to the office");
  EXPECT_EQ(remind(adding("Call Sam", std::nullopt, std::nullopt, "the office")),
            "Not added: the user's work address is not saved. Ask for it, and remember their answer.");
  EXPECT_THAT(stored(), IsEmpty());
  EXPECT_FALSE(acted);

  remember({"Work address: 12 Rothschild Blvd, Tel Aviv"});
  EXPECT_EQ(remind(adding("Call Sam", std::nullopt, std::nullopt, "the office")),
            "Added the reminder \"Call Sam\", when you get to Cafe Nimrod.");
  auto saved = storedTitled("Call Sam");
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->dueDateComponents, std::nullopt);
  EXPECT_THAT(saved->alarms,
              ElementsAre(eventkit::Alarm{std::nullopt,
                                          eventkit::StructuredLocation{"Cafe Nimrod", std::pair{32.0636, 34.774}, 150},
                                          eventkit::Proximity::enter}));
  const std::string searched = base::files::read(root / "sim" / "maps" / "searched.jsonl").value_or("");
  const base::Json search = base::parse_json(base::text::split(base::text::strip(searched), "\n").back());
  EXPECT_EQ(search["query"], "12 Rothschild Blvd, Tel Aviv");
  EXPECT_EQ(search["region"]["metres"], 100000);

  inHebrew = true;
  remember({});
  EXPECT_EQ(remind(adding("Call Sam", std::nullopt, std::nullopt, "המשרד")),
            "לא נוסף: הכתובת של המשתמש לא שמורה. בקש אותה, וזכור את התשובה.");
}

TEST_F(RemindersTest, TimeWordsAndAPlaceGiveBothAlarms) {
  remember({"Home address: 12 Herzl St, Tel Aviv"});
  said("remind me at 8 tomorrow to water the plants when I get home");
  EXPECT_EQ(remind(adding("Water the plants", When::tomorrow, "8", "home")),
            "Added the reminder \"Water the plants\", when you get to Herzl Tower.");
  auto both = storedTitled("Water the plants");
  ASSERT_TRUE(both);
  EXPECT_EQ(both->dueDateComponents, due(at(2026, 3, 3, 8)));
  ASSERT_THAT(both->alarms, SizeIs(2));
  EXPECT_EQ(both->alarms[0].absoluteDate, at(2026, 3, 3, 8));
  EXPECT_EQ(both->alarms[1].proximity, eventkit::Proximity::enter);

  // Words that name no time make it an arrival reminder alone.
  said("remind me to feed the cat when I get home");
  EXPECT_EQ(remind(adding("Feed the cat", When::tomorrow, "8", "home")),
            "Added the reminder \"Feed the cat\", when you get to Herzl Tower.");
  auto arriving = storedTitled("Feed the cat");
  ASSERT_TRUE(arriving);
  EXPECT_EQ(arriving->dueDateComponents, std::nullopt);
  ASSERT_THAT(arriving->alarms, SizeIs(1));
  EXPECT_EQ(arriving->alarms[0].structuredLocation->title, "Herzl Tower");

  inHebrew = true;
  EXPECT_EQ(remind(adding("להאכיל", std::nullopt, std::nullopt, "home")), "נוספה התזכורת \"להאכיל\", כשתגיע לHerzl Tower.");
}

TEST_F(RemindersTest, APlaceNotFoundIsNamedAsTheModelGaveIt) {
  remember({"Home address: 1 Nowhere Lane"});
  EXPECT_EQ(remind(adding("Swim", std::nullopt, std::nullopt, "  Atlantis  ")), "Not added: no place called Atlantis found.");
  EXPECT_EQ(remind(adding("Rest", std::nullopt, std::nullopt, " home ")), "Not added: no place called home found.");
  write("maps/places.json", R"({"places": [], "search": {"error": "The operation couldn't be completed."}})");
  inHebrew = true;
  EXPECT_EQ(remind(adding("Swim", std::nullopt, std::nullopt, "Cafe")), "לא נוסף: לא נמצא מקום בשם Cafe.");
  EXPECT_THAT(stored(), IsEmpty());
  EXPECT_FALSE(acted);
}

TEST_F(RemindersTest, WithoutAccessNothingIsReadOrSaved) {
  open({{"Buy milk"}});
  for (const char* privacy : {R"({"status": {"reminders": "denied"}})", R"({"status": {}})",
                              R"({"status": {}, "answers": {"reminders": "error"}})"}) {
    SCOPED_TRACE(privacy);
    write("privacy.json", privacy);
    inHebrew = true;
    EXPECT_EQ(remind(adding("Swim")), "Orvessa may not use Reminders: System Settings, Privacy & Security, Reminders");
  }
  write("privacy.json", R"({"status": {"reminders": "fullAccess"}})");
  EXPECT_THAT(stored(), SizeIs(1));
}

}  // namespace
}  // namespace vimbry::calendar
