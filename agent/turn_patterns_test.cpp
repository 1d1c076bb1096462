#include "agent/turn_patterns.h"

#include <gtest/gtest.h>

#include "agent/tool_patterns.h"

namespace agent {
namespace {

enum class How { whole, anywhere };

struct PatternCase {
  const char* pattern;
  const base::Regex& (*regex)();
  How how;
  std::vector<std::string> matching;
  std::vector<std::string> not_matching;
};

TEST(TurnPatterns, EachRoutingPatternInBothLanguages) {
  const PatternCase cases[] = {
      {"CLOCK_ONLY", CLOCK_ONLY, How::whole,
       {"what time is it?!", "  What time is it now ", "whats the date today.", "what's today's date",
        "what day is it", "current time", "מה השעה עכשיו", "מה השעה?", "מה התאריך היום", "איזה יום יש היום"},
       {"what time is the meeting", "what time is it in Tokyo?", "so what time is it", "מה השעה בניו יורק"}},
      {"SMALL_TALK", SMALL_TALK, How::whole,
       {"hi!", "Hey, how are you?", "thanks man!", "thank you", "good morning, bro", "תודה רבה אחי",
        "מה נשמע?", "היי, מה המצב", "שלום!!"},
       {"hi, can you help me?", "thanks for the file, send it to Dana", "history", "תודה על הקובץ"}},
      {"TIME_QUESTION", TIME_QUESTION, How::anywhere,
       {"what time is the meeting", "remind me what's the date", "today's date please", "באיזה תאריך זה"},
       {"how much time do I have", "timeline of the project"}},
      {"CALENDAR_QUESTION", CALENDAR_QUESTION, How::anywhere,
       {"when is my next meeting?", "any upcoming calls", "מתי הפגישה הבאה", "מה האירוע הקרוב"},
       {"the meeting next week", "next time call me"}},
      {"TASKS_QUESTION", TASKS_QUESTION, How::anywhere,
       {"show my tasks", "what's scheduled for me", "which tasks are scheduled", "משימות שלי", "מה מתוזמן"},
       {"the task force met", "my taskbar"}},
      {"TRIP_QUESTION", TRIP_QUESTION, How::anywhere,
       {"how long to drive to Haifa", "how far is it to walk there", "traffic on Ayalon", "כמה זמן לנסוע לחיפה",
        "איך מגיעים לים", "נווט הביתה"},
       {"how long was the meeting", "Haifa is nice"}},
      {"PROMISE_QUESTION", PROMISE_QUESTION, How::anywhere,
       {"what did I promise Dana", "do I owe anyone money", "my commitments", "I said I'd call who?",
        "what did i say i'd do", "מה הבטחתי לרון", "מה אני צריך להחזיר"},
       {"the owner said", "a promo code"}},
      {"THREADS_QUESTION", THREADS_QUESTION, How::anywhere,
       {"who do I need to answer", "who should I reply to", "who is waiting for me", "unanswered chats",
        "למי אני צריך לענות", "למי צריכה לענות", "על מה אני מחכה", "לא עניתי לאף אחד"},
       {"answer this question", "the chats are open"}},
      {"PERSON_QUESTION", PERSON_QUESTION, How::anywhere,
       {"tell me about Dana Levi", "who is Omer?", "what do I know about ron", "מי זה יוסי", "ספר לי על דנה"},
       {"tell me a story", "who's there"}},
      {"NOTIFICATION_QUESTION", NOTIFICATION_QUESTION, How::anywhere,
       {"any notifications?", "when does my order arrive", "is the delivery here", "מתי המשלוח יגיע", "איפה המונית"},
       {"in the border town", "a pride parade"}},
      {"TEXTS_ASKED", TEXTS_ASKED, How::anywhere,
       {"check my texts", "what did she text me", "in the Messages app", "הודעות טקסט מדנה", "הודעו טקסט",
        "אסמס מרון", "איימסג"},
       {"the context of it", "textbook"}},
  };
  for (const PatternCase& c : cases) {
    const auto found = [&](const std::string& message) {
      return c.how == How::whole ? c.regex().fullmatch(message).has_value() : c.regex().contains(message);
    };
    for (const std::string& message : c.matching) EXPECT_TRUE(found(message)) << c.pattern << ": " << message;
    for (const std::string& message : c.not_matching) EXPECT_FALSE(found(message)) << c.pattern << ": " << message;
  }
}

TEST(TurnPatterns, TheAskedPersonIsTrimmedAndNeverTheUserOrTheTopic) {
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"tell me about Dana Levi", "Dana Levi"},
      {"who is Omer?", "Omer"},
      {"what do you know about O'Brien?", "O'Brien"},
      {"tell me about דנה כהן", "דנה"},
      {"מי זה יוסי?", "יוסי"},
      {"מה אני יודעת על נועה", "נועה"},
      {"tell me about it", std::nullopt},
      {"who is this?", std::nullopt},
      {"tell me about me", std::nullopt},
      {"מי זה אתה", std::nullopt},
      {"what's the weather", std::nullopt},
  };
  for (const auto& [message, name] : cases) EXPECT_EQ(asked_person(message), name) << message;
}

}  // namespace
}  // namespace agent
