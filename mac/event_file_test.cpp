// Events handed to Calendar as iCalendar files, read back with libical.
#include "mac/event_file.h"

#include <libical/ical.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "base/files.h"
#include "base/text.h"
#include "mac/local_data_test_fixture.h"
#include "platform/system/system_programs.h"
#include "testing/eventually.h"

namespace mac {
namespace {

using testing::NOW;
namespace fs = std::filesystem;

// The event of an iCalendar text as libical reads it.
struct ReadEvent {
  std::string summary;
  std::optional<std::string> location;
  time_t start = 0, end = 0;
};

ReadEvent parsed(const std::string& text) {
  ReadEvent read;
  icalcomponent* calendar = icalparser_parse_string(text.c_str());
  EXPECT_NE(calendar, nullptr);
  if (calendar == nullptr) return read;
  icalcomponent* event = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT);
  EXPECT_NE(event, nullptr);
  if (event != nullptr) {
    read.summary = icalcomponent_get_summary(event);
    if (const char* location = icalcomponent_get_location(event)) read.location = location;
    read.start = icaltime_as_timet(icalcomponent_get_dtstart(event));
    read.end = icaltime_as_timet(icalcomponent_get_dtend(event));
  }
  icalcomponent_free(calendar);
  return read;
}

class EventFile : public testing::LocalDataTest {};

TEST_F(EventFile, TheFileHoldsTheEventsLinesInOrder) {
  const double start = 1772580600;  // 2026-03-03 23:30 UTC
  const std::string text = detail::_event_text("Dinner", start, 90, "  Cafe   Noir ", NOW + 0.25);
  EXPECT_EQ(text,
            "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Kelbrin//EN\r\nBEGIN:VEVENT\r\n"
            "UID:1772539200.25@kelbrin\r\nDTSTAMP:20260303T120000Z\r\nDTSTART:20260303T233000Z\r\n"
            "DTEND:20260304T010000Z\r\nSUMMARY:Dinner\r\nLOCATION:Cafe Noir\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
}

TEST_F(EventFile, TitlesAndPlacesReadBackAsOneLineEach) {
  struct Case {
    std::string title, place;
    int minutes;
    std::string summary;
    std::optional<std::string> location;
  };
  const std::string long_title(300, 'a');
  const Case cases[] = {
      {"Call Dana,\r\nthen; lunch", "", 60, "Call Dana   then  lunch", std::nullopt},
      {long_title, " \t ", 60, std::string(200, 'a'), std::nullopt},
      {"Deploy C:\\new build", "Room\\nine, floor 2;\nEast", 30, "Deploy C:\\new build", "Room\\nine  floor 2  East"},
      {"\xd7\xa4\xd7\x92\xd7\x99\xd7\xa9\xd7\x94", "\xd7\xaa\xd7\x9c \xd7\x90\xd7\x91\xd7\x99\xd7\x91", 90,
       "\xd7\xa4\xd7\x92\xd7\x99\xd7\xa9\xd7\x94", "\xd7\xaa\xd7\x9c \xd7\x90\xd7\x91\xd7\x99\xd7\x91"},
  };
  const double start = 1772580600;
  for (const Case& c : cases) {
    const std::string text = detail::_event_text(c.title, start, c.minutes, c.place, NOW);
    for (const auto& line : base::text::split(text, "\r\n")) EXPECT_EQ(line.find('\n'), std::string::npos);
    ReadEvent read = parsed(text);
    EXPECT_EQ(read.summary, c.summary) << c.title;
    EXPECT_EQ(read.location, c.location) << c.place;
    EXPECT_EQ(read.start, static_cast<time_t>(start));
    EXPECT_EQ(read.end, static_cast<time_t>(start + c.minutes * 60));
  }
}

TEST_F(EventFile, AnEventIsWrittenPrivatelyAndOpened) {
  add_event("Dentist", NOW + 86400, 45, "Main St 4");
  std::vector<std::vector<std::string>> opened;
  ASSERT_TRUE(::testing::eventually([&] {
    opened = platform::sim::program_runs("open");
    return !opened.empty();
  }));
  ASSERT_EQ(opened[0].size(), 1u);
  const fs::path file = opened[0][0];
  EXPECT_EQ(file.filename(), "event.ics");
  EXPECT_EQ(base::files::mode_of(file), 0600);
  EXPECT_EQ(base::files::mode_of(file.parent_path()), 0700);
  ReadEvent read = parsed(base::files::read(file).value_or(""));
  EXPECT_EQ(read.summary, "Dentist");
  EXPECT_EQ(read.location, "Main St 4");
  EXPECT_EQ(read.end - read.start, 45 * 60);

  _calendar_event("Flight", NOW + 7200);
  ASSERT_TRUE(::testing::eventually([&] { return platform::sim::program_runs("open").size() == 2; }));
  read = parsed(base::files::read(platform::sim::program_runs("open")[1][0]).value_or(""));
  EXPECT_EQ(read.summary, "Flight");
  EXPECT_EQ(read.end - read.start, 3600) << "a date found in a text is an hour long";
}

}  // namespace
}  // namespace mac
