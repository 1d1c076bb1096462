#include "vimbry/tool_choice.h"

#include <array>
#include <set>
#include <utility>

#include "base/regex.h"
#include "platform/model/foundation_models.h"
#include "vimbry/model.h"

namespace vimbry {

namespace fm = platform::fm;

namespace {

struct ToolGroup {
  std::string_view pattern;
  std::vector<std::string_view> tools;
};

// Most English words carry no word boundary and match inside longer words (return holds
// turn); Hebrew words are stems that take prefixes and suffixes.
const std::vector<ToolGroup>& toolGroups() {
  static const std::vector<ToolGroup> groups{
      {R"re(weather|temperature|forecast|rain|snow|sunny|\bcold\b|\bhot\b|מזג|גשם|טמפרטור|שלג)re",
       {"getWeather"}},
      {R"re(where am i|location|address|near|map|directions|איפה|מיקום|כתובת|ליד |קרוב|מפה)re",
       {"getMyLocation", "findPlace"}},
      {R"re(picture|image|photo|show me|look like|תמונ|איך נרא)re",
       {"findImage"}},
      {R"re(meeting|calendar|schedule|event|appointment|busy|\bfree\b|agenda|what do i have|invit|rsvp|reschedul|פגיש|יומן|אירוע|לו"ז|פנוי|מה יש לי|הזמנ)re",
       {"getEvents", "createEvent", "changeEvent"}},
      {R"re(mail|inbox|מייל|דואר)re",
       {"getEmails", "sendEmail", "findContact"}},
      {R"re(contact|phone number|whose number|email address|איש קשר|אנשי קשר|הטלפון של|המספר של|כתובת המייל)re",
       {"findContact"}},
      {R"re(remind|reminder|to-?do|task|תזכיר|תזכורת|משימ)re",
       {"reminders"}},
      {R"re(timer|alarm|wake me|\bin \d+ (min|sec|hour)|טיימר|שעון מעורר|תעיר|בעוד \d+)re",
       {"setTimer"}},
      {R"re(\bcall\b|\bphone\b|\bdial|\bring\b|תתקשר|התקשר|חייג|תחייג)re",
       {"call", "findContact"}},
      {R"re(directions|navigat|route|how (long|far)|get to|drive to|walk to|traffic|\beta\b|נווט|ניווט|הוראות הגעה|איך מגיעים|כמה זמן|נסיעה)re",
       {"getDirections"}},
      {R"re(clipboard|copied|\bcopy\b|הועתק|העתקתי|לוח ההעתקה)re",
       {"getClipboardHistory"}},
      {R"re(recent|opened|worked on|download|אחרונ|פתחתי|עבדתי על|הורד)re",
       {"recentFiles"}},
      {R"re(\bnotes?\b|פתק|פתקים|הערות)re",
       {"searchNotes"}},
      {R"re(photo|picture|screenshot|receipt|צילום|תמונ|קבלה)re",
       {"findPhotos"}},
      {R"re(command|terminal|shell|\bran\b|פקודה|פקודות|טרמינל)re",
       {"shellHistory"}},
      {R"re(commit|git|repo|shipped|what did i (do|work)|מה עשיתי|על מה עבדתי)re",
       {"gitActivity"}},
      {R"re(battery|charg|wi-?fi|network|display|monitor|bluetooth|airpods|headphones|at the office|at home|סוללה|טעינה|רשת|מסך|אוזניות|במשרד|בבית)re",
       {"deviceState"}},
      {R"re(\bsms|\btext|message|chat|number|הודע|סמס|מספר|שיח)re",
       {"getChats", "sendMessage", "findContact"}},
      {R"re(\bfiles?\b|document|\bdocs?\b|pdf|spreadsheet|presentation|contract|invoice|קובץ|קבצים|מסמך|חוזה|חשבונית)re",
       {"findFiles"}},
      {R"re(stock|shares?\b|ticker|nasdaq|s&p|dow jones|index|market|crypto|bitcoin|ethereum|currenc|exchange rate|dollar|euro|pound|shekel|\byen\b|\b(usd|eur|ils|gbp|btc)\b|מניה|מניות|בורסה|מדד|שער|דולר|יורו|שקל|ביטקוין|מטבע|קריפטו)re",
       {"getQuote"}},
      {R"re(shortcut|קיצור)re",
       {"runShortcut"}},
      {R"re(https?://|www\.|\.(com|org|net|io|co\.il)\b|\blink\b|\burl\b|web ?page|article|קישור|כתבה|דף)re",
       {"readPage"}},
      {R"re(open|launch|browse|go to|website|\bsite|\bapps?\b|running|פתח|תפתח|אתר|אפליקצי|גלוש)re",
       {"openWebsite", "openApp", "listOpenApps"}},
      {R"re(turn|\bset\b|play|pause|volume|mute|dark mode|quit|close|create|make|\badd\b|note|wi-?fi|bluetooth|brightness|trash|folder|file|lock|הדלק|תדליק|כבה|תכבה|הפעל|תפעיל|נגן|השתק|עוצמ|ווליום|צור|תיצור|הוסף|תוסיף|פתק|סגור|תסגור|קובץ|תיקי)re",
       {"doOnMac"}},
  };
  return groups;
}

const std::vector<base::Regex>& groupPatterns() {
  static const std::vector<base::Regex> patterns = [] {
    std::vector<base::Regex> compiled;
    for (const auto& group : toolGroups()) compiled.emplace_back(group.pattern, base::re::IGNORECASE);
    return compiled;
  }();
  return patterns;
}

constexpr std::array<std::string_view, 2> webTools{"searchWeb", "readWikipedia"};

// The kinds of help, in the order of the generable choice, with the tools each brings.
const std::vector<std::pair<std::string, std::vector<std::string_view>>>& needs() {
  static const std::vector<std::pair<std::string, std::vector<std::string_view>>> table{
      {"none", {}},
      {"web", {"searchWeb", "readWikipedia"}},
      {"weather", {"getWeather"}},
      {"places", {"getMyLocation", "findPlace"}},
      {"pictures", {"findImage"}},
      {"calendar", {"getEvents", "createEvent", "changeEvent"}},
      {"mail", {"getEmails", "sendEmail", "findContact"}},
      {"contacts", {"findContact"}},
      {"reminders", {"reminders"}},
      {"timer", {"setTimer"}},
      {"call", {"call", "findContact"}},
      {"directions", {"getDirections"}},
      {"clipboard", {"getClipboardHistory"}},
      {"messages", {"getChats", "sendMessage", "findContact"}},
      {"shortcuts", {"runShortcut"}},
      {"apps", {"openWebsite", "openApp", "listOpenApps"}},
      {"macAction", {"doOnMac"}},
      {"files", {"findFiles"}},
      {"quotes", {"getQuote"}},
  };
  return table;
}

fm::GenerationSchema needsSchema() {
  std::vector<std::string> names;
  for (const auto& [name, tools] : needs()) names.push_back(name);
  return fm::GenerationSchema(fm::Schema::object(
      "Needs", {fm::Schema::property("needs", "What answering the message takes: none for plain conversation",
                                     fm::Schema::array(fm::Schema::choice("Need", names)))}));
}

constexpr std::string_view needsInstructions =
    "Pick what the user's message needs from the web, their own data or Mac. Plain conversation (a greeting, thanks, good night, small talk), writing or rewriting text, or math needs: none. web: a question about a fact, a famous person, a place, news or anything current. weather: a forecast. places: where the user is, or finding a place on the map. pictures: a picture of something. calendar: their meetings or schedule. mail: their email. contacts: the number or email of someone they know. reminders: their reminders. timer: a timer or alarm. call: phoning someone. directions: getting somewhere. clipboard: what they copied. messages: their texts (SMS, iMessage). shortcuts: their Shortcuts. apps: opening an app or website, or which apps are open. macAction: doing something on their Mac. files: finding or reading a file or document of theirs. quotes: a stock's, index's or cryptocurrency's price, or a currency's exchange rate.";

void addNamed(Tools& tools, std::string_view name) {
  if (auto tool = toolNamed(name)) tools.push_back(std::move(tool));
}

}  // namespace

Tools toolsFor(std::string_view text) {
  std::vector<std::string_view> added;
  std::set<std::string_view> seen;
  const auto& patterns = groupPatterns();
  for (std::size_t i = 0; i < patterns.size(); ++i) {
    if (!patterns[i].contains(text)) continue;
    for (std::string_view name : toolGroups()[i].tools) {
      if (seen.insert(name).second) added.push_back(name);
    }
  }
  Tools tools;
  if (added.empty()) return tools;
  for (std::string_view name : webTools) addNamed(tools, name);
  for (std::string_view name : added) addNamed(tools, name);
  return tools;
}

Tools neededTools(std::string_view text) {
  Tools tools;
  try {
    fm::GeneratedContent content = readInto(needsSchema(), needsInstructions, text);
    for (const auto& need : content.at("needs").elements()) {
      std::string name = need.text();
      for (const auto& [kind, kindTools] : needs()) {
        if (kind != name) continue;
        for (std::string_view tool : kindTools) addNamed(tools, tool);
      }
    }
  } catch (...) {
    return {};
  }
  return tools;
}

bool smallTalk(std::string_view typedWords) {
  static const base::Regex smallTalkWords(
      R"re(^[\s\p{P}\p{So}]*(?:(?:hi|hello|hey|yo|hiya|good (?:morning|afternoon|evening|night)|thanks?(?: you)?|thx|ty|ok(?:ay)?|cool|nice|great|bye|see you|how are you|what'?s up|sup|שלום|היי|הי|אהלן|הלו|תודה(?: רבה)?|בוקר טוב|צהריים טובים|ערב טוב|לילה טוב|יופי|סבבה|אוקיי|ביי|להתראות|מה נשמע|מה קורה|מה שלומך)(?: there| kelbrin)?[\s\p{P}\p{So}]*)+$)re",
      base::re::IGNORECASE);
  return smallTalkWords.contains(typedWords);
}

}  // namespace vimbry
