#include "build_paths.h"
#include "vimbry/shortcuts.h"

#include <gtest/gtest.h>

#include "vimbry/cards.h"
#include "vimbry/state.h"
#include "vimbry/test_binary.h"
#include "vimbry/test_home.h"
#include "vimbry/test_pipes.h"
#include "vimbry/test_stand_in_tools.h"

namespace vimbry {
namespace {

// The test build's questions read plain phrases ("how long to work driving", "meeting 2
// ahead", "calendar for today", "price of AAPL"); its calendar lists ~/events.txt.
struct ShortcutCase {
  const char* name;
  const char* typed;
  const char* events;       // nullptr: no calendar access
  const char* out;          // the whole answer; nullptr: the model answered with "Model."
  const char* promptEnd;    // the end of the model's prompt when it was asked
  const char* logged;       // a debug-log line
};

class Shortcut : public TestHome, public ::testing::WithParamInterface<ShortcutCase> {};

TEST_P(Shortcut, AnswersOrAddsItsNote) {
  const ShortcutCase& c = GetParam();
  base::files::write_atomic(root / "debug.log", "");
  if (c.events) base::files::write_atomic(root / "events.txt", c.events);
  std::string message = std::string("My message: ") + c.typed + "\n\n(Now: Monday 9:00)";
  if (std::string_view(c.name).starts_with("Hebrew")) message += " Answer in Hebrew.";
  base::Json request = {{"instructions", ""}, {"turns", base::Json::array()}, {"message", message}};
  base::Json script = {{"turns", base::Json::array({{{"match", {{"schema", "Needs"}}}, {"content", {{"needs", {"none"}}}}},
                                                    {{"text", "Model."}}})}};
  auto run = runScripted(root, {"--chat", "--disclaimed"},
                         base::dump(request, {.compact = true, .ensure_ascii = false}), script);
  EXPECT_EQ(run.exit_code, 0) << run.err;
  std::string prompt;
  for (const auto& r : recordedRequests(root)) {
    if (r.contains("transcript") && !r.contains("schema")) prompt = r["prompt"];
  }
  if (c.out) {
    EXPECT_EQ(run.out, std::string(c.out) + "\n");
    EXPECT_EQ(prompt, "") << "the model was asked";
  } else {
    EXPECT_EQ(run.out, "Model.\n");
    EXPECT_TRUE(prompt.ends_with(c.promptEnd)) << prompt;
  }
  std::string log = debugText();
  EXPECT_NE(log.find(std::string(" vimbry ") + c.logged), std::string::npos) << log;
}

constexpr const char* threeAhead = "Now: Standup\nNext: Design review\nLater: Lunch\nLater: Retro\n";

INSTANTIATE_TEST_SUITE_P(
    Table, Shortcut,
    ::testing::Values(
        ShortcutCase{"TripWithFigures", "how long to work driving", nullptr,
                     "Work by car, with traffic now: 23 min (12.5 km)", nullptr,
                     "shortcut's Directions -> work: 23 min, 12.5 km from here"},
        ShortcutCase{"HebrewTripWithFigures", "how long to work driving", nullptr,
                     "לעבודה ברכב, לפי התנועה עכשיו: 23 דקות (12.5 ק\"מ)", nullptr,
                     "shortcut: a trip to work, driving"},
        ShortcutCase{"TripWithoutSavedAddress", "how long to home walking", nullptr,
                     "What's your home address?", nullptr, "shortcut: a trip to home, walking"},
        ShortcutCase{"TripWithoutMode", "how long to work", nullptr,
                     "How are you going: by car, public transport or on foot?", nullptr,
                     "shortcut: a trip to work, mode not said"},
        ShortcutCase{"RouteWithoutFiguresIsANote", "how long to work transit", nullptr, nullptr,
                     "\n\n(The route to work, worked out just now; answer from it:\n"
                     "No public transport route to work now.)",
                     "shortcut's Directions -> No public transport route to work now."},
        ShortcutCase{"NextMeeting", "my meeting 1 ahead", threeAhead, "Your next meeting: Design review", nullptr,
                     R"(shortcut: meeting 1 ahead, Events -> ["Now: Standup", "Next: Design review", "Later: Lunch", "Later: Retro"])"},
        ShortcutCase{"AfterIt", "meeting 2 ahead", threeAhead, "After it: Lunch", nullptr,
                     "shortcut: meeting 2 ahead"},
        ShortcutCase{"HebrewAfterIt", "meeting 2 ahead", "עכשיו: סטנדאפ\nהבאה: סקירה\nאחר כך: צהריים\n",
                     "אחריה: צהריים", nullptr, "shortcut: meeting 2 ahead"},
        ShortcutCase{"NoMeetingAhead", "meeting 1 ahead", "Now: Standup\n", "No meetings in the next two weeks.",
                     nullptr, R"(shortcut: meeting 1 ahead, Events -> ["Now: Standup"])"},
        ShortcutCase{"NoMoreAfterIt", "meeting 3 ahead", "Next: Design review\nLater: Lunch\n",
                     "No more meetings after it in the next two weeks.", nullptr, "shortcut: meeting 3 ahead"},
        ShortcutCase{"CalendarRefused", "meeting 1 ahead", nullptr,
                     "Orvessa may not read the calendar: System Settings, Privacy & Security, Calendars", nullptr,
                     "shortcut: meeting 1 ahead"},
        ShortcutCase{"MeetingBeforeDay", "calendar for today, meeting 1 ahead", threeAhead,
                     "Your next meeting: Design review", nullptr, "shortcut: meeting 1 ahead"},
        ShortcutCase{"Day", "calendar for tomorrow", "Lunch\n", nullptr,
                     "\n\n(The user's calendar for that, read just now; answer from it, keeping every meeting's "
                     "location and clickable join link; if neither is given, say so:\nLunch\n(Shown to the user as "
                     "cards under your reply: answer in a sentence or two, without listing them again.))",
                     "shortcut: the calendar for tomorrow, Events -> Lunch"},
        ShortcutCase{"ShortPriceQuestion", "price of AAPL stock", nullptr, "AAPL trades at 123.45 USD.", nullptr,
                     R"(shortcut: the price of AAPL, Quote -> {"symbol":"AAPL","price":123.45})"},
        ShortcutCase{"LongPriceQuestion", "tell me please what is the price of AAPL stock right now today",
                     nullptr, nullptr,
                     "\n\n(The price, looked up just now; answer from it in a sentence, its numbers in digits as "
                     "given, never as JSON:\n{\"symbol\":\"AAPL\",\"price\":123.45})",
                     "shortcut: the price of AAPL"},
        ShortcutCase{"HebrewPriceNote", "price of NONE stock", nullptr, nullptr,
                     "\n\n(המחיר, נבדק עכשיו; ענה לפיו במשפט, המספרים בספרות כפי שהם, לעולם לא כ-JSON:\n"
                     "No price for NONE)",
                     "shortcut: the price of NONE, Quote -> No price for NONE"},
        ShortcutCase{"PriceWithoutTheQuoteTool", "price of AAPL", nullptr, nullptr, "(Now: Monday 9:00)",
                     "tools offered: []"},
        ShortcutCase{"NotesInOrder", "how long to work transit, calendar for today, price of NONE stock",
                     "Lunch\n", nullptr,
                     "now.)\n\n(The user's calendar for that, read just now; answer from it, keeping every "
                     "meeting's location and clickable join link; if neither is given, say so:\nLunch\n(Shown "
                     "to the user as cards under your reply: answer in a sentence or two, without listing them "
                     "again.))\n\n(The price, looked up just now; answer from it in a sentence, its numbers in "
                     "digits as given, never as JSON:\nNo price for NONE)",
                     "shortcut: the calendar for today, Events -> Lunch\n(Shown to the user as cards under your "
                     "reply: answer in a sentence or two, without listing them again.)"}),
    [](const auto& info) { return std::string(info.param.name); });

using ShortcutFailure = TestHome;

TEST_F(ShortcutFailure, APriceToolThatFailsEndsTheRoundWithItsError) {
  base::Json request = {{"instructions", ""}, {"turns", base::Json::array()},
                        {"message", "My message: price of FAIL stock\n\n(Now: x)"}};
  auto run = runBinary({.binary = VIMBRY_TEST_TOOLS_BINARY,
                        .flags = {"--chat", "--disclaimed"},
                        .input = base::dump(request),
                        .environment = {{"KELBRIN_FM_SCRIPT", writeScript(root, {{"turns", base::Json::array()}})}}});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "the quote service is down\n");
}


namespace fm = platform::fm;

// In a streamed chat, inside the program: the test plays the main program over two pipes.
class StreamedShortcut : public TestHome {
 protected:
  void SetUp() override {
    TestHome::SetUp();
    arguments({"--chat", "--stream"});
    inHebrew = false;
    ShortcutQuestions q;
    q.savedTrip = [](std::string_view typed, const std::vector<std::string>&) -> std::optional<Trip> {
      if (typed.find("work") == std::string_view::npos) return std::nullopt;
      return Trip{"work", std::nullopt};
    };
    q.savedAddress = [](std::string_view) { return std::optional<std::string>("1 Work Street"); };
    q.meetingAsked = [](std::string_view typed, const std::vector<std::string>&) -> std::optional<int> {
      if (typed.find("after") == std::string_view::npos) return std::nullopt;
      return 2;
    };
    q.setNextShown = [this](int n) { nextShown = n; };
    setShortcutQuestions(q);
    setTools({}, {std::make_shared<ScriptedTool>("getDirections",
                                              [this](const fm::GeneratedContent& c) {
                                                route = c.json();
                                                return "work: 95 min, 7.9 km from here";
                                              }),
                  std::make_shared<ScriptedTool>("getEvents", [](const fm::GeneratedContent&) {
                    std::string listing;
                    for (const char* line : {"Now: Standup", "Next: Review", "Later: Lunch", "Later: Retro"}) {
                      card({line, "", "", "", {}});
                      listing += std::string(line) + "\n";
                    }
                    return listing + "(Shown to the user as cards)";
                  })});
  }
  void TearDown() override {
    setShortcutQuestions({});
    setTools({}, {});
    cards.set({});
    TestHome::TearDown();
  }
  bool round(const std::string& typedWords, std::string& prompt) {
    chat = Chat{"", {}, "My message: " + typedWords, std::nullopt, {}};
    words = typedWords;
    return shortcutAnswered({chat, words, offered}, prompt);
  }

  LinePipes pipes;
  Chat chat;
  std::string words;
  Tools offered;
  base::Json route;
  int nextShown = 0;
};

TEST_F(StreamedShortcut, AnUnknownModeIsAskedAsAChoice) {
  pipes.give("On foot\n");
  std::string prompt = "p";
  EXPECT_TRUE(round("how long to work", prompt));
  EXPECT_EQ(pipes.written(),
            R"({"confirm":{"title":"How are you going?","details":"","choices":["By car","Public transport","On foot"]}})" "\n"
            R"x("Work on foot: 95 min (7.9 km)")x" "\n");
  EXPECT_EQ(route, (base::Json{{"to", "work"}, {"mode", "walking"}}));
  EXPECT_EQ(prompt, "p");
}

TEST_F(StreamedShortcut, AChoiceOutsideTheListEndsTheRoundSilently) {
  pipes.give("on foot\n");
  std::string prompt = "p";
  EXPECT_TRUE(round("how long to work", prompt));
  EXPECT_TRUE(pipes.written().ends_with("]}}\n"));
  EXPECT_TRUE(route.is_null());
}

TEST_F(StreamedShortcut, TheMeetingAfterTheNextKeepsOnlyItsCard) {
  std::string prompt;
  EXPECT_TRUE(round("and after it?", prompt));
  EXPECT_EQ(pipes.written(), "\"After it: Lunch\"\n");
  EXPECT_EQ(nextShown, 5);
  ASSERT_EQ(cards.get().size(), 1u);
  EXPECT_EQ(cards.get()[0].title, "Later: Lunch");
}

}  // namespace
}  // namespace vimbry
