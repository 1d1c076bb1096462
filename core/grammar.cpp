#include "core/grammar.h"

#include <algorithm>
#include <array>
#include <unordered_map>
#include <unordered_set>

#include "base/regex.h"
#include "base/text.h"
#include "core/lexicon.h"
#include "core/word_letters.h"

namespace core {

namespace text = base::text;

namespace {

using Words = std::unordered_set<std::string_view>;

// Words often doubled in ordinary writing, never collapsed.
const Words _DOUBLES{"had",  "that", "is",   "very",   "no",   "yes",  "bye",   "so",
                     "ha",   "haha", "ho",   "la",     "really", "now", "well",  "please",
                     "knock", "tsk", "כן",   "לא",     "מה",   "טוב",  "רגע",   "יאללה",
                     "די",   "מאוד", "ממש",  "עוד",    "לאט",  "פעם",  "בדיוק", "נו",
                     "אז",   "ביי",  "חחח",  "ככה",    "מהר"};

const Words _TIME_FOLLOW{"after", "and",   "at",     "because", "before", "but",      "est",
                         "for",   "from",  "gmt",    "he",      "i",      "if",       "in",
                         "ist",   "it",    "of",     "on",      "or",     "please",   "pst",
                         "sharp", "she",   "so",     "thanks",  "then",   "they",     "till",
                         "to",    "today", "tomorrow", "tonight", "until", "utc",     "we",
                         "when",  "with",  "you"};

const Words _HAVE{"had",  "hadn't", "has",    "hasn't",  "have",  "haven't",
                  "i've", "they've", "we've", "who've", "you've"};

const Words _BE{"am",    "are",    "aren't", "be",      "been",   "being",  "he's",  "i'm",
                "is",    "isn't",  "it's",   "she's",   "that's", "there's", "they're",
                "this's", "was",   "wasn't", "we're",   "were",   "weren't", "what's", "you're"};

const Words _BETWEEN{"already", "also",     "always", "been",  "being", "finally",
                     "just",    "never",    "not",    "recently", "still"};

const Words _HAVE_NOUNS{"answer", "book",  "build",   "call",   "change", "check", "copy", "drink",
                        "fix",    "meet",  "order",   "plan",   "release", "report", "review",
                        "schedule", "share", "show",  "start",  "test",   "update", "use"};

const Words DETERMINERS{"a",   "an",   "the",   "my",   "your", "his",   "her",
                        "its", "our",  "their", "this", "that", "these", "those"};

// Verbs whose participle takes "ed", or "d" after a final "e".
constexpr std::array<std::string_view, 67> REGULAR{
    "disable", "enable",  "delete",   "create",    "update",  "upload",    "download",
    "install", "uninstall", "approve", "merge",    "fix",     "finish",    "deploy",
    "add",     "remove",  "attach",   "mention",   "cancel",  "confirm",   "receive",
    "ask",     "share",   "save",     "publish",   "release", "push",      "accept",
    "reject",  "block",   "allow",    "decide",    "move",    "join",      "invite",
    "inform",  "assign",  "resolve",  "solve",     "handle",  "paste",     "upgrade",
    "restart", "refresh", "rename",   "configure", "implement", "include", "exclude",
    "convert", "load",    "schedule", "sign",      "start",   "happen",    "arrive",
    "die",     "use",     "change",   "check",     "test",    "call",      "answer",
    "review",  "order",   "book",     "report"};

struct Irregular {
  std::string_view verb, participle;
};
constexpr std::array<Irregular, 74> IRREGULAR{{
    {"send", "sent"},         {"spend", "spent"},       {"lend", "lent"},
    {"build", "built"},       {"bend", "bent"},         {"make", "made"},
    {"do", "done"},           {"see", "seen"},          {"know", "known"},
    {"buy", "bought"},        {"pay", "paid"},          {"tell", "told"},
    {"say", "said"},          {"find", "found"},        {"think", "thought"},
    {"bring", "brought"},     {"lose", "lost"},         {"choose", "chosen"},
    {"forget", "forgotten"},  {"break", "broken"},      {"speak", "spoken"},
    {"begin", "begun"},       {"write", "written"},     {"take", "taken"},
    {"give", "given"},        {"eat", "eaten"},         {"drive", "driven"},
    {"show", "shown"},        {"grow", "grown"},        {"throw", "thrown"},
    {"catch", "caught"},      {"teach", "taught"},      {"sell", "sold"},
    {"hold", "held"},         {"keep", "kept"},         {"meet", "met"},
    {"feel", "felt"},         {"hear", "heard"},        {"sleep", "slept"},
    {"understand", "understood"}, {"win", "won"},       {"hide", "hidden"},
    {"steal", "stolen"},      {"wear", "worn"},         {"fall", "fallen"},
    {"fly", "flown"},         {"draw", "drawn"},        {"bite", "bitten"},
    {"lead", "led"},          {"feed", "fed"},          {"get", "gotten"},
    {"forgive", "forgiven"},  {"ring", "rung"},         {"sing", "sung"},
    {"drink", "drunk"},       {"swim", "swum"},         {"stop", "stopped"},
    {"plan", "planned"},      {"commit", "committed"},  {"submit", "submitted"},
    {"ship", "shipped"},      {"drop", "dropped"},      {"admit", "admitted"},
    {"prefer", "preferred"},  {"refer", "referred"},    {"reply", "replied"},
    {"try", "tried"},         {"apply", "applied"},     {"deny", "denied"},
    {"copy", "copied"},       {"notify", "notified"},   {"verify", "verified"},
    {"marry", "married"},     {"born", "born"},
}};

// Verb to past participle.
const std::unordered_map<std::string, std::string>& _PARTICIPLES() {
  static const auto table = [] {
    std::unordered_map<std::string, std::string> t;
    for (std::string_view v : REGULAR) {
      std::string p(v);
      p += v == "cancel" ? "ed" : v.ends_with('e') ? "d" : "ed";
      t.emplace(std::string(v), p);
    }
    for (const Irregular& i : IRREGULAR) t.emplace(std::string(i.verb), std::string(i.participle));
    return t;
  }();
  return table;
}

const base::Regex& _NO_NEED() {
  static const base::Regex re(
      R"re((?:^|(?<=[.!?;:])[ \t]+|\n[ \t]*)(?:(?:there[ \t]+(?:is|was)|there['’]s)[ \t]+)?(not)([ \t]+)need\b)re",
      base::re::IGNORECASE);
  return re;
}

const base::Regex& _TIME_PREPOSITION() {
  static const base::Regex re(
      R"re((?<![\w@#./'’\"`])(?P<prep>in|on|at)(?P<gap>[ \t]+)(?:(?P<date>[12]\d{3}-\d{2}-\d{2})|(?P<weekday>(?:Monday|Tuesday|Wednesday|Thursday|Friday|Saturday|Sunday)(?:[ \t]+(?:morning|afternoon|evening|night))?)|(?P<month>(?:January|February|March|April|May|June|July|August|September|October|November|December)(?:[ \t]+(?:[12]\d{3}|(?:[1-9]|[12]\d|3[01])(?:st|nd|rd|th)?))?)|(?P<clock>(?:0?[1-9]|1[0-2])(?::[0-5]\d)?[ \t]*(?:a\.?m\.?|p\.?m\.?)|(?:[01]?\d|2[0-3]):[0-5]\d)|(?P<year>[12]\d{3})|(?P<period>the[ \t]+(?:morning|afternoon|evening))|(?P<instant>noon|midnight|night))(?=$|[\s,;!?)\]]|\.(?:\s|$)))re",
      base::re::IGNORECASE);
  return re;
}

const base::Regex& _TIME_CUE() {
  static const base::Regex re(
      R"re(\b(?:meet|met|meeting|call|chat|talk|schedule|scheduled|reschedule|start|starts|starting|finish|finished|arrive|arrives|arrived|leave|leaves|leaving|available|availability|free|busy|happen|happens|happened|back|return|deadline|due|born|launch|launching|release|released|send|sent|deliver|delivery|come|coming)\b|see you)re",
      base::re::IGNORECASE);
  return re;
}

// The word written in the case of the typed one: capitals, capitalised or as given.
std::string in_case_of(std::string_view typed, std::string_view word, bool caps_need_two = false) {
  if (all_capitals(typed) && (!caps_need_two || text::length(typed) > 1)) return text::upper(word);
  if (starts_capital(typed)) return text::upper(text::slice(word, 0, 1)) + text::slice(word, 1);
  return std::string(word);
}

std::string normal_quote(std::string_view word) { return text::replace_all(text::lower(word), "’", "'"); }

}  // namespace

std::optional<std::string> fix_repeat(std::string_view input) {
  static const base::Regex re(R"re((?<!\S)[\"'(\[“‘]*(\w+)([ \t]+)(\w+)([^\w\s]*\s*)$)re");
  const std::string s = text::valid_utf8(input);
  const auto m = re.search(s);
  if (!m) return std::nullopt;
  const std::string first = m->group(1), second = m->group(3);
  if (!all_letters(first)) return std::nullopt;
  const std::string lowered = text::lower(first);
  if (lowered != text::lower(second)) return std::nullopt;
  if (_DOUBLES.contains(lowered)) return std::nullopt;
  if (_personal(first) || _personal(first + " " + second)) return std::nullopt;
  return s.substr(0, m->start(2)) + s.substr(m->end(3));
}

std::optional<std::string> fix_no_need(std::string_view input) {
  const std::string s = text::valid_utf8(input);
  const std::vector<base::Match> found = _NO_NEED().find_all(s);
  if (found.empty()) return std::nullopt;
  const base::Match& m = found.back();
  if (_personal(m.group(1) + m.group(2) + "need")) return std::nullopt;
  const std::string typed = m.group(1);
  const std::string no = all_capitals(typed) ? "NO" : starts_capital(typed) ? "No" : "no";
  return s.substr(0, m.start(1)) + no + s.substr(m.end(1));
}

std::vector<Edit> no_need_edits(std::string_view input) {
  const std::string s = text::valid_utf8(input);
  std::vector<Edit> edits;
  for (const base::Match& m : _NO_NEED().find_all(s)) {
    const std::string typed = m.group(1), gap = m.group(2);
    const std::string phrase = s.substr(m.start(1), m.end() - m.start(1));
    if (_personal(typed + gap + "need")) continue;
    const std::string no = all_capitals(typed) ? "NO" : starts_capital(typed) ? "No" : "no";
    edits.push_back({m.start_cp(1), phrase, {no + s.substr(m.end(1), m.end() - m.end(1))}});
  }
  return edits;
}

std::vector<Edit> preposition_edits(std::string_view input, bool complete) {
  static const base::Regex following(R"re(^[ \t]*([\w'’]+))re");
  static const base::Regex digits(R"re(\d+)re");
  const std::string s = text::valid_utf8(input);
  std::vector<Edit> edits;
  for (const base::Match& m : _TIME_PREPOSITION().find_all(s)) {
    const std::string_view before = std::string_view(s).substr(0, m.start());
    const std::size_t end = before.find_last_of(".!?;\n\r");
    const std::string clause = text::strip(end == std::string_view::npos ? before : before.substr(end + 1));
    if (!clause.empty() && !_TIME_CUE().contains(clause)) continue;

    const std::string_view after = std::string_view(s).substr(m.end());
    const auto next = following.search(after);
    const std::string follow = next ? text::lower(next->group(1)) : std::string();
    if (next && !_TIME_FOLLOW.contains(follow)) continue;

    std::string wanted;
    if (m.matched("date") || m.matched("weekday")) {
      wanted = "on";
    } else if (m.matched("month")) {
      const std::string month = m.group("month");  // the match below points into it
      const auto number = digits.search(month);
      if (number) {
        wanted = number->group().size() <= 2 ? "on" : "in";
      } else {
        const bool ended = !after.empty() && std::string_view(".!?;,").find(after[0]) != std::string_view::npos;
        if (!complete && !next && !ended) continue;  // may still grow into a date
        wanted = "in";
      }
    } else if (m.matched("clock") || m.matched("instant")) {
      wanted = "at";
    } else if (m.matched("period")) {
      if (follow == "on" || follow == "when" || follow == "after" || follow == "before") continue;
      wanted = follow == "of" ? "on" : "in";
    } else {
      wanted = "in";
    }

    const std::string prep = m.group("prep");
    if (text::lower(prep) == wanted || _personal(m.group())) continue;
    const std::string replacement = in_case_of(prep, wanted) + s.substr(m.end(1), m.end() - m.end(1));
    edits.push_back({m.start_cp(), m.group(), {replacement}});
  }
  return edits;
}

std::optional<std::string> fix_prepositions(std::string_view input, bool sent,
                                            const std::optional<std::string>& context) {
  const std::string s = text::valid_utf8(input);
  const std::vector<Edit> edits = preposition_edits(context ? *context : s, sent);
  const std::size_t length = text::length(s);
  for (auto it = edits.rbegin(); it != edits.rend(); ++it) {
    const std::size_t phrase_length = text::length(it->phrase);
    if (it->start + phrase_length > length) continue;
    const std::size_t at = text::byte_offset(s, it->start);
    if (std::string_view(s).substr(at, it->phrase.size()) != it->phrase) continue;
    return s.substr(0, at) + it->replacements.front() + s.substr(at + it->phrase.size());
  }
  return std::nullopt;
}

std::optional<std::string> fix_participle(std::string_view input,
                                          const std::optional<std::string>& context) {
  static const base::Regex determiner_end(
      R"re(\b(a|an|the|my|your|his|her|its|our|their|this|that|these|those)(\s*)$)re",
      base::re::IGNORECASE);
  static const base::Regex last_word(R"re(([A-Za-z'’]+)\s*$)re");
  static const base::Regex two_words(R"re((?<![\w'’])([A-Za-z'’]+)() +([A-Za-z]+)([^\w\s]*\s*)$)re");
  static const base::Regex three_words(
      R"re((?<![\w'’])([A-Za-z'’]+) +([A-Za-z]+) +([A-Za-z]+)([^\w\s]*\s*)$)re");
  static const base::Regex next_word(R"re(^\s+([\w'’]+))re");
  const std::string s = text::valid_utf8(input);
  const auto& participles = _PARTICIPLES();

  if (const auto det = determiner_end.search(s)) {
    const std::string before = s.substr(0, det->start(1));
    const auto verb = last_word.search(before);
    if (verb && participles.contains(text::lower(verb->group(1)))) {
      if (auto fixed = fix_participle(before, context ? *context : s))
        return *fixed + s.substr(det->start(1));
    }
  }

  auto m = two_words.search(s);
  if (!m || (!_HAVE.contains(normal_quote(m->group(1))) && !_BE.contains(normal_quote(m->group(1)))))
    m = three_words.search(s);
  if (!m) return std::nullopt;

  const std::string aux = normal_quote(m->group(1));
  const std::string between = text::lower(m->group(2));
  const std::string verb = m->group(3);
  const std::string verb_lower = text::lower(verb);
  const auto found = participles.find(verb_lower);
  if (found == participles.end() || found->second == verb_lower) return std::nullopt;
  if (!between.empty() && !_BETWEEN.contains(between)) return std::nullopt;
  if (_personal(verb)) return std::nullopt;

  bool object_follows = false;
  const std::string_view up_to_verb = std::string_view(s).substr(0, m->end(3));
  if (context && std::string_view(*context).starts_with(up_to_verb)) {
    const auto next = next_word.search(std::string_view(*context).substr(up_to_verb.size()));
    object_follows = next && DETERMINERS.contains(text::lower(next->group(1)));
  }
  const bool have = _HAVE.contains(aux);
  const bool ambiguous = _HAVE_NOUNS.contains(verb_lower) ||
                         ((verb_lower == "send" || verb_lower == "write") &&
                          (aux == "had" || aux == "has" || aux == "have"));
  if (have && between.empty() && ambiguous && !object_follows) return std::nullopt;
  if (!have && !_BE.contains(aux)) return std::nullopt;

  return s.substr(0, m->start(3)) + in_case_of(verb, found->second, true) + s.substr(m->end(3));
}

}  // namespace core
