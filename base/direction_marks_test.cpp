#include "base/direction_marks.h"

#include <gtest/gtest.h>

namespace {

using base::text::MarksRemoved;

struct MarksRow {
  const char* name;
  const char* text;
  MarksRemoved marks;
  const char* expected;
};

TEST(DirectionMarks, EveryMarkOfTheSetGoesWhereverItStandsAndNothingElse) {
  const MarksRow rows[] = {
      {"none", "WhatsApp", MarksRemoved::direction, "WhatsApp"},
      {"leading right-to-left", "\u200FWhatsApp", MarksRemoved::direction, "WhatsApp"},
      {"both kinds inside and around", "\u200E\u05E9\u200F\u05DC\u200E\u200F",
       MarksRemoved::direction, "\u05E9\u05DC"},
      {"zero-width kept for direction only", "\u200Ba\uFEFF\u200F", MarksRemoved::direction,
       "\u200Ba\uFEFF"},
      {"zero-width taken with the wider set", "\u200Ba\uFEFF\u200E", MarksRemoved::direction_and_zero_width,
       "a"},
      {"isolates are no marks", "\u2066\u2318\u2069", MarksRemoved::direction_and_zero_width,
       "\u2066\u2318\u2069"},
      {"white space kept", " a \u200F", MarksRemoved::direction, " a "},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(base::text::without_marks(row.text, row.marks), row.expected) << row.name;
  }
}

TEST(DirectionMarks, OuterRightToLeftMarksGoAndTheRestStays) {
  const std::pair<const char*, const char*> rows[] = {
      {"\u200F\u200FName\u200F", "Name"},
      {"Na\u200Fme", "Na\u200Fme"},
      {"\u200EName\u200E", "\u200EName\u200E"},
      {"\u200F", ""},
      {"", ""},
  };
  for (const auto& [text, expected] : rows) {
    EXPECT_EQ(base::text::without_outer_right_to_left_marks(text), expected) << text;
  }
}

}  // namespace
