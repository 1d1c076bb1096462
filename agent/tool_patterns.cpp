#include "agent/tool_patterns.h"

#include <algorithm>
#include <string_view>

#include "core/settings.h"

namespace agent {

// A pattern compiled at its first use and shared from then on.
#define PATTERN(name, text)                 \
  const base::Regex& name() {               \
    static const base::Regex pattern(text); \
    return pattern;                         \
  }

namespace {

// Every pattern text as the program reads it; PCRE2 spells all of them as they stand.
constexpr std::string_view HISTORY_TEXT =
    R"re((?i)\bhistory\b|\bvisited\b|\bi (?:read|saw|was on)\b|bookmark|\bdownload|היסטורי|גלשתי|ביקרתי|קראתי|סימני(?:ה|ות)|מועדפ|הורד)re";
constexpr std::string_view CATCH_UP_TEXT =
    R"re((?i)catch (?:me )?up|what did i miss|what'?s new in|מה פספסתי|תעדכן אותי|מה חדש ב|עדכן אותי)re";
constexpr std::string_view READ_LATER_TEXT =
    R"re((?i)\bsave (?:this|it|that)\b|read(?:ing)? (?:it )?later|reading list|saved for later|(?:I|i) saved|שמור|לקרוא אחר כך|לקרוא אחר-כך|שמרתי)re";
constexpr std::string_view TIME_TEXT =
    R"re((?i)my time|time (?:did i|i) spen[dt]|how (?:much|long) (?:time )?(?:did i|have i)|hours? (?:in|on)|screen time|הזמן שלי|כמה זמן (?:ביליתי|העברתי|הייתי)|לאן הלך)re";
constexpr std::string_view TABS_TEXT = R"re((?i)\btabs?\b|לשוניות|לשונית|טאבים|טאב)re";
constexpr std::string_view INBOX_TEXT =
    R"re((?i)inbox|triage|clean (?:up )?my (?:mail|email)|archive|תיבת הדואר|האינבוקס|לנקות את המייל|לארכב|ארכיון)re";
constexpr std::string_view DAY_TEXT =
    R"re((?i)what did i (?:do|work on)|\bmy day\b|\byesterday\b|week(?:ly)? review|\bon (?:sun|mon|tue|wed|thu|fri|sat)\w*day\b|מה עשיתי|על מה עבדתי|אתמול|סיכום שבוע)re";
constexpr std::string_view TEXTS_TEXT =
    R"re((?i)\b(texts?|texted|sms|imessages?|messages app)\b|סמס|מסרון|הודעות? טקסט|אסמס|איי ?מסג)re";
constexpr std::string_view FEED_TEXT =
    R"re((?i)linkedin|twitter|tweet|\bx\b|\bfeeds?\b|לינקדאין|לינקדין|טוויטר|ציוצ|פיד)re";
constexpr std::string_view BROWSER_TEXT =
    R"re((?i)\b(?:browser|chrome|safari|website|invoice|download|cdp|profile)s?\b|https?://|דפדפן|כרום|ספארי|אתר|חשבוני|הורד|פרופיל)re";
constexpr std::string_view CONTROL_TEXT =
    R"re((?i)\b(app|window|click|button|checkbox|type into|fill|toggle|select|useapp|seeapp)\b|אפליקצי|חלון|לחץ|כפתור|סמן)re";
constexpr std::string_view WORKFLOW_TEXT =
    R"re((?i)\b(file|folder|organize|rename|move|copy|trash|attachment|draft|note|export|pdf|invoice|accountant)s?\b|קובץ|קבצים|תיקי|צרופ|צירופ|טיוט|פתק|ייצא|חשבוני|רואה חשבון)re";
constexpr std::string_view EVENT_TEXT =
    R"re((?i)\bwhenever\b|\b(?:tell|notify|alert|ping|let)\s+me\s+(?:know\s+)?when\b|\bwhen\s+.{1,40}?\b(?:writes|messages|texts|emails|replies|(?:is|gets)\s+downloaded|drops|falls|goes\s+below)\b|תודיע לי כש|תגיד לי כש|כל פעם ש|ברגע ש)re";
constexpr std::string_view GIT_TEXT = R"re((?i)\bcommit(?:s|ted)?\b(?!\s+to\b)|\bgit\b|\brepos?\b|קומיט)re";
constexpr std::string_view PROMISED_TEXT = R"re((?i)promis|commitment|התחייב|הבטח)re";
constexpr std::string_view MAC_TEXT =
    R"re((?i)\b(?:files?|documents?)\b.{0,30}\b(?:chang|edit|open|work|touch)\w*|\b(?:terminal|shell|command|commits?|committed|git|repos?|download\w*|bookmark\w*|browsing|battery|charg\w*|vpn|wi-?fi|disk|storage|bluetooth|airpods|screenshots?|notes?)\b|פקוד|טרמינל|קומיט|הורד|סימני|מועדפ|סוללה|דיסק|אחסון|צילומי מסך|פתק)re";
constexpr std::string_view TASK_TEXT =
    R"re((?i)\b(?:every|each)\s+(?:\d+\s+)?(?:morning|evening|night|day|hour|week|month|minute|monday|tuesday|wednesday|thursday|friday|saturday|sunday|weekday)s?\b|\b(?:daily|weekly|hourly|schedul\w*|remind\s+me|tomorrow\s+at|tonight\s+at|at\s+\d{1,2}(?::\d\d)?\s*(?:am|pm)\b|my\s+tasks?|cancel\s+(?:the\s+)?task)\b|כל\s+(?:בוקר|ערב|לילה|יום|שעה|שבוע)|תזמ|תזכיר|מחר\s+ב)re";
constexpr std::string_view DOC_EDIT_TEXT =
    R"re((?i)\b(?:edit|fix|rewrite|reword|rephrase|format|shorten|change|replace)\b.{0,60}\b(?:doc|docs|document|paragraph|passage|section|sentence|heading|word|pages|notion)\b|google docs?|ערוך|לערוך|תקן|לתקן|נסח|לנסח|שכתב|לשכתב|מסמך|פסקה|סעיף|כותרת)re";

// Topic words of their own (the memory topic's are joined with other patterns).
constexpr std::string_view FILES_WORDS =
    R"re((?i)\b(file|folder|organize|rename|move|copy|trash|export|pdf|invoice)s?\b|קובץ|קבצים|תיקי|חשבוני|ייצא)re";
constexpr std::string_view NOTES_WORDS = R"re((?i)\bnotes?\b|פתק)re";
constexpr std::string_view PLACES_WORDS =
    R"re((?i)\b(weather|forecast|rain|temperature|beach|directions|traffic|route|eta|nearby)\b|\bhow (long|far)\b|\bwhere is\b|\b[ובלהש]?(ים|חוף|חם|קר|פקק)\b|מזג|תחזית|גשם|טמפרטור|ניווט|איך מגיעים|כמה זמן.*(להגיע|לנסוע|ללכת)|קרוב ל|איפה)re";
constexpr std::string_view CALENDAR_WORDS =
    R"re((?i)\b(calendar|meeting|event|remind|reminder|timer|schedule|invite|invitation)s?\b|free time|יומן|פגיש|אירוע|תזכ|טיימר)re";
constexpr std::string_view WEB_WORDS =
    R"re((?i)https?://|\bwww\.|\b[\w-]+\.(com|org|net|io|dev|ai|app|co|il|me)\b|\bwebsite\b|אתר|\b(linkedin|twitter|feed)\b|\bon x\b|\bx posts?\b|לינקדאין|לינקדין|טוויטר|פיד|ב-?X\b)re";
constexpr std::string_view MEMORY_OWN_WORDS =
    R"re((?i)\b(?:need|have) to (?:answer|reply)|\bwaiting (?:on|for)\b|\bunanswered\b|\b(?:know|tell me) about\b|\bwho is\b|\bpromis|למי (?:אני צריך|צריך) לענות|מחכה ל|מה אני יודע על|מי זה|מי זאת)re";
constexpr std::string_view COMMUNICATION_WORDS =
    R"re((?i)\b(e-?mails?|mails?|inbox(es)?|whatsapp|contacts?|calls?|called|send|texts?|texted|sms)\b|^\s*text\b|מייל|דואר|וואטסאפ|ווטסאפ|איש קשר|אנשי קשר|תתקשר|לשלוח|שלח|התקשר|שיחה|שיחות|סמס)re";

constexpr std::string_view FLIGHT_WORDS =
    R"re((?i)\b(flights?|fly|flying|airfares?|plane tickets?)\b|טיס|לטוס)re";
constexpr std::string_view HOTEL_WORDS =
    R"re((?i)\b(hotels?|hostels?|resorts?|accommodations?|lodging|places? to stay|where to stay)\b|מלון|מלונות|הוסטל|צימר|לינה)re";

// A pattern joined after another: without its leading case flag, which holds for the whole
// joined pattern already.
std::string_view unflagged(std::string_view pattern) {
  constexpr std::string_view flag = "(?i)";
  return pattern.substr(0, flag.size()) == flag ? pattern.substr(flag.size()) : pattern;
}

PATTERN(FILES_TOPIC, FILES_WORDS)
PATTERN(NOTES_TOPIC, NOTES_WORDS)
PATTERN(PLACES_TOPIC, PLACES_WORDS)
PATTERN(CALENDAR_TOPIC, CALENDAR_WORDS)
PATTERN(WEB_TOPIC, WEB_WORDS)
PATTERN(MEMORY_TOPIC, MEMORY_OWN_WORDS)
PATTERN(COMMUNICATION_TOPIC, COMMUNICATION_WORDS)

}  // namespace

PATTERN(HISTORY_ASKED, HISTORY_TEXT)
PATTERN(CATCH_UP_ASKED, CATCH_UP_TEXT)
PATTERN(READ_LATER_ASKED, READ_LATER_TEXT)
PATTERN(TIME_ASKED, TIME_TEXT)
PATTERN(TABS_ASKED, TABS_TEXT)
PATTERN(INBOX_ASKED, INBOX_TEXT)
PATTERN(DAY_ASKED, DAY_TEXT)
PATTERN(TEXTS_ASKED, TEXTS_TEXT)
PATTERN(FEED_ASKED, FEED_TEXT)
PATTERN(BROWSER_ASKED, BROWSER_TEXT)
PATTERN(CONTROL_ASKED, CONTROL_TEXT)
PATTERN(WORKFLOW_ASKED, WORKFLOW_TEXT)
PATTERN(EVENT_ASKED, EVENT_TEXT)
PATTERN(GIT_ASKED, GIT_TEXT)
PATTERN(PROMISED_WORDS, PROMISED_TEXT)
PATTERN(MAC_ASKED, MAC_TEXT)
PATTERN(TASK_ASKED, TASK_TEXT)
PATTERN(DOC_EDIT_ASKED, DOC_EDIT_TEXT)

#undef PATTERN

std::string TopicWords::pattern() const {
  std::string joined(patterns.front()->pattern());
  for (std::size_t i = 1; i < patterns.size(); ++i)
    joined += "|" + std::string(unflagged(patterns[i]->pattern()));
  return joined;
}

const std::vector<TopicWords>& TOPIC_WORDS() {
  static const std::vector<TopicWords> topics = {
      {"browser", {&BROWSER_ASKED()}},
      {"files", {&FILES_TOPIC()}},
      {"notes", {&NOTES_TOPIC()}},
      {"places", {&PLACES_TOPIC()}},
      {"calendar", {&CALENDAR_TOPIC()}},
      {"web", {&WEB_TOPIC()}},
      {"memory", {&MEMORY_TOPIC(), &CATCH_UP_ASKED(), &READ_LATER_ASKED(), &TIME_ASKED(), &DAY_ASKED()}},
      {"computer", {&TABS_ASKED(), &MAC_ASKED()}},
      {"tasks", {&TASK_ASKED(), &EVENT_ASKED()}},
      {"communication", {&COMMUNICATION_TOPIC()}},
  };
  return topics;
}

AskedIn::AskedIn(std::string text) : text_(std::move(text)) {}

bool AskedIn::operator()(const base::Regex& pattern) {
  const auto [place, first] = found_.try_emplace(&pattern, false);
  if (first) place->second = pattern.contains(text_);
  return place->second;
}

bool AskedIn::operator()(const TopicWords& topic) {
  return std::any_of(topic.patterns.begin(), topic.patterns.end(),
                     [this](const base::Regex* pattern) { return (*this)(*pattern); });
}

const std::vector<std::pair<std::string, base::Regex>>& MCP_WORDS() {
  static const std::vector<std::pair<std::string, base::Regex>> words = [] {
    std::vector<std::pair<std::string, base::Regex>> list;
    const auto& [flights, hotels] = core::BUILT_IN_MCP;
    list.emplace_back(std::string(flights.url), base::Regex(FLIGHT_WORDS));
    list.emplace_back(std::string(hotels.url), base::Regex(HOTEL_WORDS));
    return list;
  }();
  return words;
}

}  // namespace agent
