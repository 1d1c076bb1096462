#include "memory/meeting_files.h"

#include <gtest/gtest.h>

#include "base/files.h"
#include "testing/fixtures/temp_home.h"
#include "testing/fixtures/time_zone.h"

namespace memory::meetings {
namespace {

struct TitleCase {
  const char* notes;
  const char* title;
  const char* rest;
};

TEST(MeetingFiles, SplitTitleTakesAHeadingLineAsTheTitle) {
  const TitleCase cases[] = {
      {"# **Budget review**\n\n- Costs up\n", "Budget review", "- Costs up"},
      {"\n  ## Plan  \nline one\nline two\n\n", "Plan", "line one\nline two"},
      {"# Only a title", "Only a title", ""},
      {"#NoBlank\nrest", "", "#NoBlank\nrest"},
      {"Notes without a heading\n- a point", "", "Notes without a heading\n- a point"},
      {"  \n", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(split_title(c.notes), std::make_pair(std::string(c.title), std::string(c.rest)))
        << c.notes;
  }
}

TEST(MeetingFiles, ClockShowsMinutesThenHoursFromAnHourOn) {
  const std::pair<double, const char*> cases[] = {
      {0, "00:00"}, {63, "01:03"}, {59.9, "00:59"}, {3599, "59:59"}, {3600, "1:00:00"},
      {3723, "1:02:03"}, {36000, "10:00:00"},
  };
  for (const auto& [seconds, shown] : cases) EXPECT_EQ(clock(seconds), shown) << seconds;
}

class MeetingFolder : public ::testing::Test {
 protected:
  std::filesystem::path meeting(const std::string& name, const char* transcript,
                                const char* notes = nullptr) {
    base::files::make_private_dir(MEETINGS_DIR());
    const auto base = MEETINGS_DIR() / name;
    if (transcript) base::files::write_atomic(meeting_paths(base).transcript, transcript);
    if (notes) base::files::write_atomic(meeting_paths(base).notes, notes);
    return base;
  }
  ::testing::TempHome home;
  ::testing::ScopedTimeZone zone{"Asia/Jerusalem"};
};

TEST_F(MeetingFolder, PreviewIsTheFirstLineOfFourWordsOfTheNotesElseTheTranscript) {
  struct Case {
    const char* transcript;
    const char* notes;
    const char* preview;
  };
  const Case cases[] = {
      {"2026-10-13 09:54\n[09:54] we open the meeting now\n", "# **Budget review**\n- Up\n"
                                                                "- **Costs rose by** ten percent\n",
       "Costs rose by ten percent"},
      {"2026-10-13 09:54\n[09:54] we open the meeting now\n", "# Short\n",
       "we open the meeting now"},
      {"2026-10-13 09:54 with many words here\n[1:02:03] \t• one two three four\t\n", nullptr,
       "one two three four"},
      {"2026-10-13 09:54\n[09:54] too short\n", nullptr, ""},
  };
  int n = 0;
  for (const auto& c : cases) {
    const auto base = meeting("2026-10-13 09.54." + std::to_string(10 + n++), c.transcript, c.notes);
    EXPECT_EQ(meeting_preview(base), c.preview) << c.transcript;
  }
  EXPECT_EQ(meeting_preview(MEETINGS_DIR() / "missing"), "");
}

TEST_F(MeetingFolder, ListsAndTitlesComeFromTheFolder) {
  EXPECT_TRUE(list_meetings().empty());  // no folder yet
  const auto older = meeting("2026-10-13 09.54.53", "2026-10-13 09:54\n", "# **Budget review**\n");
  const auto newer = meeting("2026-10-14 10.00.00", "2026-10-14 10:00\n");
  base::files::write_atomic(meeting_paths(newer).marker, "");
  base::files::write_atomic(meeting_paths(MEETINGS_DIR() / "2026-10-12 08.00.00").marker, "");
  EXPECT_EQ(list_meetings(), (std::vector<std::filesystem::path>{newer, older}));
  EXPECT_EQ(interrupted_meetings(),
            (std::vector<std::filesystem::path>{MEETINGS_DIR() / "2026-10-12 08.00.00", newer}));
  EXPECT_EQ(meeting_title(older), "Budget review");
  EXPECT_EQ(meeting_title(newer), "");
}

TEST_F(MeetingFolder, MeetingTimeReadsTheNameInLocalTime) {
  // 2026-10-13 09:54:53 in Jerusalem (UTC+3 in October) is 06:54:53 UTC.
  EXPECT_EQ(detail::_meeting_time(MEETINGS_DIR() / "2026-10-13 09.54.53"), 1791874493.0);
  EXPECT_EQ(detail::_meeting_time(MEETINGS_DIR() / "2026-10-13 09.54"), 1791874440.0);
  const auto odd = meeting("renamed by hand", "heading\n");
  EXPECT_GT(detail::_meeting_time(odd), 1'700'000'000.0);  // the transcript's change time
  EXPECT_EQ(base_name(1791874493.0), "2026-10-13 09.54.53");
}

TEST(MeetingFiles, StampsAreTakenOutOfEveryLine) {
  EXPECT_EQ(without_stamps("2026-10-13 09:54\n[09:54] Hello\nnext [09:55] kept\n[1:02:03] late\n"),
            "2026-10-13 09:54\nHello\nnext [09:55] kept\nlate\n");
}

}  // namespace
}  // namespace memory::meetings
