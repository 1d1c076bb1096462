#pragma once
// The calendar the calendar tools' benchmarks read: a year of a busy working life (3,000
// events, 40 of them weekly series, about 1.3 MB) in a simulated Mac of its own that has
// calendar access, on New York's clock.
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "base/files.h"
#include "testing/fixtures/time_zone.h"

namespace bench {

inline std::string two(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

// `singles` single events over 2026 (2,960 unless told), four a working day, each with people
// and notes, and 40 weekly series through the year.
inline std::string yearOfEvents(int singles = 2960) {
  std::string ics = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Bench//EN\r\nX-WR-CALNAME:Work\r\n";
  const std::string notes = "Agenda: the numbers of the quarter\\, and the next steps.";
  int made = 0;
  for (int day = 0; made < singles; ++day) {
    int month = 1 + day / 28 % 12;
    int date = 1 + day % 28;
    for (int slot = 0; slot < 4 && made < singles; ++slot, ++made) {
      std::string start = "2026" + two(month) + two(date) + "T" + two(8 + slot * 2) + "0000";
      std::string end = "2026" + two(month) + two(date) + "T" + two(9 + slot * 2) + "0000";
      ics += "BEGIN:VEVENT\r\nUID:event-" + std::to_string(made) + "\r\nSUMMARY:Meeting " + std::to_string(made) +
             "\r\nDTSTART;TZID=America/New_York:" + start + "\r\nDTEND;TZID=America/New_York:" + end +
             "\r\nLOCATION:Room " + std::to_string(made % 9) + "\r\nDESCRIPTION:" + notes +
             "\r\nORGANIZER;CN=Dana Levi:mailto:dana@example.com\r\n";
      for (int a = 0; a < 3; ++a) {
        ics += "ATTENDEE;CN=Person " + std::to_string(a) + ";PARTSTAT=ACCEPTED:mailto:person" + std::to_string(a) +
               "@example.com\r\n";
      }
      ics += "END:VEVENT\r\n";
    }
  }
  for (int s = 0; s < 40; ++s) {
    ics += "BEGIN:VEVENT\r\nUID:series-" + std::to_string(s) + "\r\nSUMMARY:Weekly " + std::to_string(s) +
           "\r\nDTSTART;TZID=America/New_York:202601" + two(5 + s % 5) + "T" + two(8 + s % 10) +
           "3000\r\nDTEND;TZID=America/New_York:202601" + two(5 + s % 5) + "T" + two(9 + s % 10) +
           "0000\r\nRRULE:FREQ=WEEKLY;UNTIL=20261231T235959Z\r\nEND:VEVENT\r\n";
  }
  return ics + "END:VCALENDAR\r\n";
}

// The simulated Mac holding the year, removed when the object goes, and New York's clock, the
// zone before put back then.
class YearCalendar {
 public:
  explicit YearCalendar(int singles = 2960) {
    namespace fs = std::filesystem;
    dir_ = base::files::create_private_temp_dir(fs::temp_directory_path(), "year-calendar-bench-");
    fs::create_directories(dir_ / "calendars");
    base::files::write_atomic(dir_ / "calendars/work.ics", yearOfEvents(singles));
    base::files::write_atomic(dir_ / "privacy.json", R"({"status": {"events": "fullAccess"}})");
    setenv("KELBRIN_SIM_DIR", dir_.c_str(), 1);
    zone_.set("America/New_York");
  }
  ~YearCalendar() { std::filesystem::remove_all(dir_); }
  YearCalendar(const YearCalendar&) = delete;
  YearCalendar& operator=(const YearCalendar&) = delete;

  std::filesystem::path file() const { return dir_ / "calendars/work.ics"; }
  const std::filesystem::path& dir() const { return dir_; }

 private:
  testing::ScopedTimeZone zone_;
  std::filesystem::path dir_;
};

}  // namespace bench
