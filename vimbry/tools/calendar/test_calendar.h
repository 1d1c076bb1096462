#pragma once
// The world the calendar tools' tests stand in: a temporary HOME whose simulated Mac has one
// calendar of the case's own events, the user's addresses, calendar access, New York's clock
// and a test clock standing at the case's moment.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <time.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/files.h"
#include "base/json.h"
#include "platform/stores/calendar.h"
#include "testing/fixtures/time_zone.h"
#include "vimbry/state.h"
#include "vimbry/test_home.h"
#include "vimbry/tools/calendar/day_words.h"

namespace vimbry::calendar {

// One event of the fixture calendar; `lines` are further properties as written
// ("LOCATION:Room 2", "ATTENDEE;CN=Dana Levi;PARTSTAT=ACCEPTED:mailto:dana@example.com").
struct FixtureEvent {
  std::string title;
  double start = 0;
  double end = 0;
  std::vector<std::string> lines = {};
  bool allDay = false;
};

// The events as an iCalendar calendar: times in UTC, an all-day event's dates the days its
// start and end fall on in the zone given.
inline std::string icsCalendar(const std::vector<FixtureEvent>& events, const platform::Calendar& local) {
  auto utc = [](double time) {
    time_t t = static_cast<time_t>(time);
    struct tm parts {};
    gmtime_r(&t, &parts);
    char text[32];
    strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &parts);
    return std::string(text);
  };
  auto date = [&](double time) {
    auto c = local.components(time);
    return fmt::format("{:04}{:02}{:02}", c.year, c.month, c.day);
  };
  std::string ics = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\nX-WR-CALNAME:Work\r\n";
  int n = 0;
  for (const FixtureEvent& e : events) {
    ics += "BEGIN:VEVENT\r\nUID:event-" + std::to_string(++n) + "\r\n";
    if (!e.title.empty()) ics += "SUMMARY:" + e.title + "\r\n";
    if (e.allDay) {
      ics += "DTSTART;VALUE=DATE:" + date(e.start) + "\r\nDTEND;VALUE=DATE:" + date(e.end) + "\r\n";
    } else {
      ics += "DTSTART:" + utc(e.start) + "\r\nDTEND:" + utc(e.end) + "\r\n";
    }
    for (const std::string& line : e.lines) ics += line + "\r\n";
    ics += "END:VEVENT\r\n";
  }
  return ics + "END:VCALENDAR\r\n";
}

// The user's own address in the fixture calendars.
inline constexpr const char* myAddress = "mailto:me@example.com";

class CalendarTest : public TestHome {
 protected:
  void SetUp() override {
    TestHome::SetUp();
    base::set_clock(clock);
    std::filesystem::create_directories(root / "sim" / "calendars");
    write("eventkit.json", R"({"defaultCalendar": "work", "me": ["me@example.com"]})");
    allow("fullAccess");
    locale("en_US");
    inHebrew = false;
    cards.set({});
    nextShown = usualNextShown;
  }
  void TearDown() override {
    base::set_clock(nullptr);
    inHebrew = false;
    cards.set({});
    nextShown = usualNextShown;
    TestHome::TearDown();
  }

  void write(const std::string& name, const std::string& text) { base::files::write_atomic(root / "sim" / name, text); }
  std::string read(const std::string& name) const { return base::files::read(root / "sim" / name).value_or(""); }
  void allow(const std::string& state) { write("privacy.json", R"({"status": {"events": ")" + state + R"("}})"); }
  // The user's locale, and the first weekday when it is set apart from the locale's own.
  void locale(const std::string& name, std::optional<int> firstWeekday = std::nullopt) {
    base::Json settings = {{"locale", name}};
    if (firstWeekday) settings["firstWeekday"] = *firstWeekday;
    write("locale.json", base::dump(settings));
  }

  // A moment on New York's clock.
  double at(int year, int month, int day, int hour = 0, int minute = 0) const {
    return *newYork.date(year, month, day, hour, minute);
  }
  void now(double time) { clock->set_time(time); }

  void events(const std::vector<FixtureEvent>& events) { write("calendars/work.ics", icsCalendar(events, newYork)); }

  ::testing::ScopedTimeZone zone{"America/New_York"};
  platform::Calendar newYork{"America/New_York", "en_US"};
  std::shared_ptr<base::TestClock> clock = std::make_shared<base::TestClock>();

};

}  // namespace vimbry::calendar
