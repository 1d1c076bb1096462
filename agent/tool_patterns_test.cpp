#include "agent/tool_patterns.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/settings.h"

namespace agent {
namespace {

// Every request pattern by its name.
std::map<std::string, const base::Regex*> request_patterns() {
  std::map<std::string, const base::Regex*> patterns = {
      {"HISTORY_ASKED", &HISTORY_ASKED()},
      {"CATCH_UP_ASKED", &CATCH_UP_ASKED()},
      {"READ_LATER_ASKED", &READ_LATER_ASKED()},
      {"TIME_ASKED", &TIME_ASKED()},
      {"TABS_ASKED", &TABS_ASKED()},
      {"INBOX_ASKED", &INBOX_ASKED()},
      {"DAY_ASKED", &DAY_ASKED()},
      {"TEXTS_ASKED", &TEXTS_ASKED()},
      {"FEED_ASKED", &FEED_ASKED()},
      {"BROWSER_ASKED", &BROWSER_ASKED()},
      {"CONTROL_ASKED", &CONTROL_ASKED()},
      {"WORKFLOW_ASKED", &WORKFLOW_ASKED()},
      {"EVENT_ASKED", &EVENT_ASKED()},
      {"GIT_ASKED", &GIT_ASKED()},
      {"PROMISED_WORDS", &PROMISED_WORDS()},
      {"MAC_ASKED", &MAC_ASKED()},
      {"TASK_ASKED", &TASK_ASKED()},
      {"DOC_EDIT_ASKED", &DOC_EDIT_ASKED()},
  };
  return patterns;
}

const TopicWords* topic_named(const std::string& name) {
  for (const TopicWords& topic : TOPIC_WORDS())
    if (topic.topic == name) return &topic;
  return nullptr;
}

struct Row {
  const char* pattern;  // a request pattern's name, or "topic:" and a topic
  std::string text;
  bool found;
};

const Row ROWS[] = {
    // Commits, not promises made to something.
    {"GIT_ASKED", "what did I commit today", true},
    {"GIT_ASKED", "I committed to the plan", false},
    {"GIT_ASKED", "מה הקומיט האחרון שלי", true},
    {"PROMISED_WORDS", "the commits where I promised a fix", true},
    {"PROMISED_WORDS", "מה הבטחתי לדנה", true},
    {"PROMISED_WORDS", "what did I commit today", false},
    // Scheduling, and tasks that wait for something.
    {"TASK_ASKED", "every monday at 9", true},
    {"TASK_ASKED", "remind me to call mom", true},
    {"TASK_ASKED", "מחר ב-9", true},
    {"TASK_ASKED", "כל בוקר תסכם לי את המייל", true},
    {"TASK_ASKED", "what is on monday", false},
    {"TASK_ASKED", "I'll call tomorrow", false},
    {"EVENT_ASKED", "tell me when Dana writes", true},
    {"EVENT_ASKED", "let me know when the report is downloaded", true},
    {"EVENT_ASKED", "whenever the battery drops", true},
    {"EVENT_ASKED", "תודיע לי כשדנה כותבת", true},
    {"EVENT_ASKED", "when did Dana write to me", false},
    {"EVENT_ASKED", "when " + std::string(30, 'x') + " writes", true},
    {"EVENT_ASKED", "when " + std::string(45, 'x') + " writes", false},  // at most 40 between
    // Memory, time and the day.
    {"HISTORY_ASKED", "the sites I visited yesterday", true},
    {"HISTORY_ASKED", "גלשתי באתר של הבנק", true},
    {"HISTORY_ASKED", "open the page", false},
    {"CATCH_UP_ASKED", "catch me up on the team chat", true},
    {"CATCH_UP_ASKED", "מה פספסתי בקבוצה", true},
    {"CATCH_UP_ASKED", "I caught the bus", false},
    {"READ_LATER_ASKED", "save this for later", true},
    {"READ_LATER_ASKED", "שמור את הכתבה", true},
    {"READ_LATER_ASKED", "is it safe", false},
    {"TIME_ASKED", "how much time did I spend in Slack", true},
    {"TIME_ASKED", "כמה זמן ביליתי בסלאק", true},
    {"TIME_ASKED", "what time is it", false},
    {"DAY_ASKED", "what did I do yesterday", true},
    {"DAY_ASKED", "what happened on Monday", true},
    {"DAY_ASKED", "על מה עבדתי", true},
    {"DAY_ASKED", "today", false},
    // The Mac, tabs, mail and texts.
    {"TABS_ASKED", "sum up my open tabs", true},
    {"TABS_ASKED", "כמה טאבים פתוחים", true},
    {"TABS_ASKED", "book a table", false},
    {"INBOX_ASKED", "clean up my email", true},
    {"INBOX_ASKED", "לארכב את המיילים", true},
    {"INBOX_ASKED", "put it in the box", false},
    {"TEXTS_ASKED", "read my texts", true},
    {"TEXTS_ASKED", "שלחו לי מסרון", true},
    {"TEXTS_ASKED", "in this context", false},
    {"MAC_ASKED", "which files did I change today", true},
    {"MAC_ASKED", "how is my battery", true},
    {"MAC_ASKED", "כמה סוללה נשארה", true},
    {"MAC_ASKED", "hello there", false},
    // Feeds, browsers, other apps, files and documents.
    {"FEED_ASKED", "what's new on X", true},
    {"FEED_ASKED", "מה חדש בלינקדאין", true},
    {"FEED_ASKED", "the next box", false},
    {"BROWSER_ASKED", "open it in Chrome", true},
    {"BROWSER_ASKED", "go to https://example.org", true},
    {"BROWSER_ASKED", "תפתח בדפדפן", true},
    {"BROWSER_ASKED", "chromosome count", false},
    {"CONTROL_ASKED", "click the blue button", true},
    {"CONTROL_ASKED", "לחץ על שמור", true},
    {"CONTROL_ASKED", "I am happy", false},
    {"WORKFLOW_ASKED", "organize my downloads folder", true},
    {"WORKFLOW_ASKED", "שמור את הצרופה", true},
    {"WORKFLOW_ASKED", "my profile picture", false},
    {"DOC_EDIT_ASKED", "fix the second paragraph of my doc", true},
    {"DOC_EDIT_ASKED", "תקן את המסמך", true},
    {"DOC_EDIT_ASKED", "fix the bike", false},
    // Topics sent at once.
    {"topic:places", "מזג האוויר מחר", true},
    {"topic:places", "what's the weather tomorrow", true},
    {"topic:places", "how far is Haifa", true},
    {"topic:places", "נלך בים", true},
    {"topic:places", "לפני שלושה ימים", false},
    {"topic:web", "check example.com", true},
    {"topic:web", "מה כתבו ב-X", true},
    {"topic:web", "for example", false},
    {"topic:communication", "text Dana", true},
    {"topic:communication", "email Dana the deck", true},
    {"topic:communication", "שלח לדנה", true},
    {"topic:communication", "in this context", false},
    {"topic:files", "export it to pdf", true},
    {"topic:files", "my profile", false},
    {"topic:notes", "add it to my notes", true},
    {"topic:notes", "duly noted", false},
    {"topic:calendar", "set up a meeting with Omer", true},
    {"topic:calendar", "מתי הפגישה", true},
    {"topic:browser", "open chrome", true},
    {"topic:memory", "who is Dana", true},
    {"topic:memory", "מי זאת נועה", true},
    {"topic:memory", "catch me up", true},                         // joined from the catch-up words
    {"topic:memory", "how much time did I spend in Slack", true},  // joined from the time words
    {"topic:memory", "what did I do yesterday", true},             // joined from the day words
    {"topic:memory", "what's the weather", false},
    {"topic:computer", "my open tabs", true},
    {"topic:computer", "how is my battery", true},
    {"topic:computer", "the weather", false},
    {"topic:tasks", "every monday at 9", true},
    {"topic:tasks", "tell me when Dana writes", true},
    {"topic:tasks", "what's the weather", false},
};

TEST(ToolPatterns, EachRowMatchesOrNotAsTheWordsMean) {
  const auto patterns = request_patterns();
  for (const Row& row : ROWS) {
    const std::string name = row.pattern;
    SCOPED_TRACE(name + " in \"" + row.text + "\"");
    if (name.rfind("topic:", 0) == 0) {
      const TopicWords* topic = topic_named(name.substr(6));
      ASSERT_NE(topic, nullptr);
      // Searching the topic's joined pattern and searching each of its parts agree.
      EXPECT_EQ(base::Regex(topic->pattern()).contains(row.text), row.found) << topic->pattern();
      EXPECT_EQ(AskedIn(row.text)(*topic), row.found);
    } else {
      ASSERT_EQ(patterns.count(name), 1u);
      EXPECT_EQ(patterns.at(name)->contains(row.text), row.found);
      EXPECT_EQ(AskedIn(row.text)(*patterns.at(name)), row.found);
    }
  }
}

TEST(ToolPatterns, EveryPatternIsCaseInsensitiveOnceAtItsStart) {
  std::vector<std::pair<std::string, std::string>> texts;
  for (const auto& [name, pattern] : request_patterns()) texts.emplace_back(name, pattern->pattern());
  for (const TopicWords& topic : TOPIC_WORDS()) texts.emplace_back(topic.topic, topic.pattern());
  for (const auto& [name, text] : texts) {
    EXPECT_EQ(text.rfind("(?i)", 0), 0u) << name;
    EXPECT_EQ(text.find("(?i)", 4), std::string::npos) << name << ": a joined pattern keeps its flag";
  }
}

TEST(ToolPatterns, AskedInSearchesEachPatternOnceAndAnswersAlike) {
  AskedIn asked("every monday at 9, tell me when Dana writes");
  EXPECT_TRUE(asked(TASK_ASKED()));
  EXPECT_TRUE(asked(*topic_named("tasks")));
  EXPECT_FALSE(asked(GIT_ASKED()));
  EXPECT_FALSE(asked(GIT_ASKED()));
  EXPECT_FALSE(asked(*topic_named("places")));
}

TEST(ToolPatterns, TopicsAreTriedInOrderComposedOfTheirParts) {
  std::vector<std::string> topics;
  for (const TopicWords& topic : TOPIC_WORDS()) topics.push_back(topic.topic);
  EXPECT_EQ(topics, (std::vector<std::string>{"browser", "files", "notes", "places", "calendar", "web",
                                              "memory", "computer", "tasks", "communication"}));
  EXPECT_EQ(topic_named("browser")->pattern(), BROWSER_ASKED().pattern());
  EXPECT_EQ(topic_named("computer")->pattern(),
            TABS_ASKED().pattern() + "|" + MAC_ASKED().pattern().substr(4));
  EXPECT_EQ(topic_named("tasks")->pattern(),
            TASK_ASKED().pattern() + "|" + EVENT_ASKED().pattern().substr(4));
  const std::string memory = topic_named("memory")->pattern();
  const std::string own_end = "|מה אני יודע על|מי זה|מי זאת|";
  const std::string joined = CATCH_UP_ASKED().pattern().substr(4) + "|" +
                             READ_LATER_ASKED().pattern().substr(4) + "|" + TIME_ASKED().pattern().substr(4) +
                             "|" + DAY_ASKED().pattern().substr(4);
  ASSERT_GT(memory.size(), joined.size() + own_end.size());
  EXPECT_EQ(memory.substr(memory.size() - joined.size()), joined);
  EXPECT_EQ(memory.substr(memory.size() - joined.size() - own_end.size(), own_end.size()), own_end);
  EXPECT_EQ(memory.rfind(R"re((?i)\b(?:need|have) to (?:answer|reply)|)re", 0), 0u);
}

TEST(ToolPatterns, BuiltInServersAreKnownByTheirBusinessWords) {
  ASSERT_EQ(MCP_WORDS().size(), core::BUILT_IN_MCP.size());
  const base::Regex& flights = MCP_WORDS()[0].second;
  const base::Regex& hotels = MCP_WORDS()[1].second;
  EXPECT_EQ(MCP_WORDS()[0].first, core::BUILT_IN_MCP[0].url);
  EXPECT_EQ(MCP_WORDS()[1].first, core::BUILT_IN_MCP[1].url);
  EXPECT_TRUE(flights.contains("cheap flights to Rome"));
  EXPECT_TRUE(flights.contains("אני רוצה לטוס לרומא"));
  EXPECT_FALSE(flights.contains("a hotel in Rome"));
  EXPECT_TRUE(hotels.contains("where to stay in Eilat"));
  EXPECT_TRUE(hotels.contains("צימר בגליל"));
  EXPECT_FALSE(hotels.contains("flying to Eilat"));
}

}  // namespace
}  // namespace agent
