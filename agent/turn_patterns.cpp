#include "agent/turn_patterns.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "base/text.h"

namespace agent {
namespace {

// "what's", "whats" or "what is", the apostrophe either way it is typed.
#define WHAT_IS R"re((?:what['’]?s|what\s+is))re"

constexpr std::string_view CLOCK_ONLY_TEXT =
    R"re((?i)^\s*(?:)re" WHAT_IS R"re(\s+the\s+(?:time|date)(?:\s+(?:now|today))?)re"
    R"re(|what\s+time\s+is\s+it(?:\s+now)?|what\s+day\s+is\s+(?:it|today))re"
    R"re(|)re" WHAT_IS R"re(\s+today['’]?s\s+date|current\s+time)re"
    R"re(|מה\s+השעה(?:\s+עכשיו)?|מה\s+התאריך(?:\s+היום)?|איזה\s+יום\s+(?:היום|זה|יש\s+היום))re"
    R"re()\s*[?.!]*\s*$)re";

// One greeting or thanks; the message is a run of them, each perhaps after a comma.
#define GREETING                                                                                   \
  R"re((?:hi|hey|hello|yo|sup|)re" WHAT_IS R"re(\s+up|how\s+are\s+you(?:\s+doing)?)re"           \
  R"re(|how['’]?s\s+it\s+going|good\s+morning|good\s+evening|thanks?(?:\s+you)?)re"               \
  R"re(|מה\s+(?:המצב|נשמע|קורה|העניינים|איתך|שלומך|הולך)|היי|הי|שלום|אהלן|בוקר\s+טוב|ערב\s+טוב)re" \
  R"re(|תודה(?:\s+רבה)?))re"
#define ADDRESS_WORD R"re((?:אחי|אחותי|גבר|מאמי|חבר|bro|man|dude|buddy))re"

constexpr std::string_view SMALL_TALK_TEXT =
    R"re((?i)^\s*(?:,?\s*)re" GREETING R"re((?!\w)\s*[?.!]*\s*)+)re"
    R"re((?:,?\s*)re" ADDRESS_WORD R"re((?!\w)\s*[?.!]*\s*)?$)re";

constexpr std::string_view TIME_QUESTION_TEXT =
    R"re((?i)\bwhat\s+time\b|\btime\s+is\s+it\b|\b)re" WHAT_IS R"re(\s+the\s+(?:time|date)\b)re"
    R"re(|\bcurrent\s+time\b|\bwhat\s+day\b|\btoday['’]?s\s+date\b)re"
    R"re(|מה\s+השעה|מה\s+התאריך|איזה\s+יום|באיזה\s+תאריך)re";

constexpr std::string_view CALENDAR_TEXT =
    R"re((?i)\b(?:next|upcoming)\s+(?:meeting|event|call|appointment))re"
    R"re(|(?:הפגישה|האירוע|השיחה)\s+(?:הבאה|הבא|הקרובה|הקרוב))re";

constexpr std::string_view TASKS_TEXT =
    R"re((?i)\b(?:my|scheduled)\s+(?:tasks?|goals?)\b|\btasks?\b.*?\bscheduled\b)re"
    R"re(|\b)re" WHAT_IS R"re(\s+scheduled\b|משימות\s+(?:שלי|מתוזמנות)|מה\s+מתוזמן)re";

constexpr std::string_view TRIP_TEXT =
    R"re((?i)\bhow\s+(?:long|far)\b.*?\b(?:get|drive|walk|ride|take))re"
    R"re(|\beta\b|\btraffic\b|\bdirections\b|\broute\b)re"
    R"re(|כמה\s+זמן.*?(?:להגיע|לנסוע|ללכת|נסיעה|הליכה)|פקק|הוראות\s+הגעה|איך\s+מגיעים|נווט|ניווט)re";

constexpr std::string_view PROMISE_TEXT =
    R"re((?i)\bpromis|\bowe\b|\bcommit|\bi\s+said\s+i['’]?d\b|\bwhat\s+did\s+i\s+say\s+i['’]?d\b)re"
    R"re(|הבטחתי|התחייבתי|אמרתי\s+ש|אני\s+חייב\s+ל|מה\s+אני\s+צריך\s+להחזיר)re";

constexpr std::string_view THREADS_TEXT =
    R"re((?i)\b(?:need|have)\s+to\s+(?:answer|reply)\b|\bwho\s+(?:should|do)\s+i\s+(?:answer|reply)\b)re"
    R"re(|\bwaiting\s+(?:on|for)\b|\bunanswered\b|\bopen\s+chats?\b)re"
    R"re(|למי\s+(?:אני\s+)?(?:צריך|צריכה)\s+לענות|על\s+מה\s+(?:אני\s+)?מחכה|לא\s+עניתי|מחכים\s+לי)re";

// Group 1 is an English question's name (one word, and a second that starts with a Latin
// letter), group 2 a Hebrew question's.
constexpr std::string_view PERSON_TEXT =
    R"re((?i)\b(?:what\s+do\s+(?:i|you)\s+know\s+about|tell\s+me\s+about|remind\s+me\s+who|who\s+is)\s+)re"
    R"re((\p{L}[\w'’-]*(?:\s+[a-z][\w'’-]*)?))re"
    R"re(|(?:מה\s+אני\s+יודעת?\s+על|מה\s+ידוע\s+לי\s+על|מה\s+אתה\s+יודע\s+על|מי\s+זה|מי\s+זאת|ספר\s+לי\s+על)\s+)re"
    R"re(([\x{05D0}-\x{05EA}'׳-]+))re";

constexpr std::string_view NOTIFICATION_TEXT =
    R"re((?i)\b(?:notification|order|deliver|arriv|ride))re"
    R"re(|התראות|התראה|נוטיפיקציות|משלוח|ההזמנה|יגיע|תגיע|המונית)re";

#undef WHAT_IS
#undef GREETING
#undef ADDRESS_WORD

// Words that name the user, the assistant or the topic itself, never a person asked about.
constexpr std::array<std::string_view, 9> NOT_A_PERSON = {"i", "me", "you", "it", "this", "that",
                                                           "אני", "אתה", "זה"};

}  // namespace

#define PATTERN(name, text)                 \
  const base::Regex& name() {               \
    static const base::Regex pattern(text); \
    return pattern;                         \
  }

PATTERN(CLOCK_ONLY, CLOCK_ONLY_TEXT)
PATTERN(SMALL_TALK, SMALL_TALK_TEXT)
PATTERN(TIME_QUESTION, TIME_QUESTION_TEXT)
PATTERN(CALENDAR_QUESTION, CALENDAR_TEXT)
PATTERN(TASKS_QUESTION, TASKS_TEXT)
PATTERN(TRIP_QUESTION, TRIP_TEXT)
PATTERN(PROMISE_QUESTION, PROMISE_TEXT)
PATTERN(THREADS_QUESTION, THREADS_TEXT)
PATTERN(PERSON_QUESTION, PERSON_TEXT)
PATTERN(NOTIFICATION_QUESTION, NOTIFICATION_TEXT)

#undef PATTERN

std::optional<std::string> asked_person(const std::string& message) {
  const auto m = PERSON_QUESTION().search(message);
  if (!m) return std::nullopt;
  static const base::Regex edges(R"re(^[\s?'’]+|[\s?'’]+$)re");
  const std::string captured = m->matched(1) ? m->group(1) : m->group(2);
  std::string name = edges.sub(captured, "");
  const std::string lowered = base::text::lower(name);
  if (name.empty() || std::find(NOT_A_PERSON.begin(), NOT_A_PERSON.end(), lowered) != NOT_A_PERSON.end()) {
    return std::nullopt;
  }
  return name;
}

}  // namespace agent
