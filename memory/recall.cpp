#include "memory/recall.h"

#include <algorithm>
#include <optional>
#include <set>

#include "base/clock.h"
#include "base/log.h"
#include "base/text.h"
#include "core/lexicon.h"
#include "memory/embedder.h"
#include "memory/meeting_files.h"

namespace memory {
namespace {

using base::re::IGNORECASE;
namespace text = base::text;

constexpr std::string_view SENT_THERE = "The last message I sent there: ";
constexpr std::string_view GOT_THERE = "The last message I got there: ";

bool is_memory_word(const std::string& lowered) {
  return std::find(MEMORY_WORDS.begin(), MEMORY_WORDS.end(), lowered) != MEMORY_WORDS.end();
}

// The word a frequency list would hold: "Dana's" is ranked as "Dana".
std::string without_ending(const std::string& word) {
  static const base::Regex ending(R"re((?:'|\x{2019})\w*\z)re");
  auto m = ending.search(word);
  if (!m || m->start() == 0) return word;
  return word.substr(0, m->start());
}

std::optional<Vector> meaning_of(const std::string& message) {
  auto vectors = embed({message}, true);
  return vectors.empty() ? std::nullopt : vectors.front();
}

// Who said a row, as its line names them.
std::string who(const MessageHit& hit) {
  if (hit.row.direction == "sent") return "Me";
  if (hit.row.direction == "seen") return "On my screen";
  if (hit.row.direction == "saved") return "Saved for later";
  return hit.row.sender.empty() ? "?" : hit.row.sender;
}

// The rows found and the person's rows after them, with the replies read under a sent message
// (received, nobody named as sender) left out.
struct Found {
  std::vector<MessageHit> hits;    // the search's best first, then the person's rows
  std::vector<MessageHit> person;  // newest first
};

Found find(const std::string& message, const std::vector<std::string>& words,
           const std::string& vendor) {
  PersonHits people = by_person(words);
  std::vector<std::string> rest;
  for (const auto& w : words) {
    if (!people.names.count(text::lower(w))) rest.push_back(w);
  }
  const bool words_only = people.names.empty() && speaks_of_memory(message);
  std::optional<Vector> meaning;
  if (!words_only) meaning = meaning_of(message);
  Found found;
  if (!rest.empty()) {
    const std::string query = text::join(rest, " ");
    found.hits = search(query, meaning, RECALL_HITS);
    if (words_only && found.hits.empty() && vendor != "apple") {
      found.hits = search(query, meaning_of(message), RECALL_HITS);
    }
  }
  std::set<std::int64_t> ids;
  for (const auto& h : found.hits) ids.insert(h.id);
  for (const auto& h : people.hits) {
    if (!ids.count(h.id)) found.hits.push_back(h);
  }
  found.person = std::move(people.hits);
  auto unnamed_reply = [](const MessageHit& h) {
    return h.row.direction == "received" && h.row.sender.empty();
  };
  std::erase_if(found.hits, unnamed_reply);
  std::erase_if(found.person, unnamed_reply);
  return found;
}

}  // namespace

const std::vector<std::string> MEMORY_WORDS = {
    "chat",  "said",   "send",  "sent",  "told",    "asked",   "reply",   "wrote",   "texted",
    "meeting", "message", "replied", "meetings", "messages", "אמר", "כתב", "שלח", "שלחה",
    "אמרתי", "הודעה", "כתבתי", "פגישה", "שאלתי", "שלחתי", "הודעות"};

const base::Regex& SELF_QUESTION() {
  static const base::Regex pattern(
      R"re(\b(?:who are you|who am i|my name|your tools|your name)\b)re"
      R"re(|tools (?:are )?(?:available|do you))re"
      R"re(|(?<!\w)ו?מי (?:אתה|אני)(?!\w))re"
      R"re(|השם שלי|(?<!\w)שמי(?!\w)|הכלים (?:שלך|שיש לך))re",
      IGNORECASE);
  return pattern;
}

const base::Regex& SENT_DETAIL() {
  static const base::Regex pattern(
      R"re(\b(?:password|passcode|code|pin|link|zoom)\b|סיסמ|(?<!\w)[הלב]?קוד(?!\w)|לינק|קישור)re",
      IGNORECASE);
  return pattern;
}

const base::Regex& LEARN_CUE() {
  static const base::Regex pattern(
      R"re((?<!\w)(?:i|i'm|i've|my|we|we're|our)(?!\w))re"
      R"re(|(?<!\w)(?:אני|שלי|אנחנו|שלנו|אשתי|בעלי|הבת|הבן|גר|גרה|עובד|עובדת|עברתי|עברנו)(?!\w))re",
      IGNORECASE);
  return pattern;
}

const base::Regex& RELATIONS() {
  static const base::Regex pattern(
      R"re(wife|husband|partner|son|daughter|kid|kids|child|children|mother|father|mom|dad)re"
      R"re(|brother|sister|manager|boss|dog|cat)re"
      R"re(|אישה|אשה|בעל|בן זוג|בת זוג|בן|בת|ילדים|ילד|ילדה|אמא|אבא|אח|אחות|מנהל|מנהלת)re"
      R"re(|כלב|כלבה|חתול|חתולה)re",
      IGNORECASE);
  return pattern;
}

std::size_t RECALL_ROOM(std::string_view vendor) {
  return vendor == "apple" ? APPLE_ROOM : meetings::MEETING_CHUNK;
}

bool speaks_of_memory(std::string_view message) {
  static const base::Regex own_word(R"re(\w+)re");
  const std::string lowered = text::lower(message);
  for (const auto& m : own_word.find_all(lowered)) {
    if (is_memory_word(m.group())) return true;
  }
  return false;
}

std::string _recalled(const MessageHit& hit) {
  std::string line = "[" + base::format_local(hit.row.ts, "%Y-%m-%d %H:%M") + "] ";
  if (hit.row.app == "Meeting") {
    line += "Meeting · " + hit.row.channel + " (" + hit.row.direction + "): " + hit.row.text;
  } else {
    line += hit.row.app + " · " + hit.row.channel + " · " + who(hit) + ": " + hit.row.text;
  }
  return line + "\n";
}

std::vector<std::string> _keywords(std::string_view subject) {
  std::vector<std::string> words;
  for (const auto& m : WORD().find_all(subject)) {
    std::string word = m.group();
    if (text::length(word) < 3) continue;
    if (core::_word_rank(without_ending(word)) < COMMON_RANK) continue;
    words.push_back(std::move(word));
  }
  return words;
}

std::vector<std::string> recall(const std::string& message, const std::string& vendor) {
  std::vector<std::string> words;
  for (auto& w : _keywords(message)) {
    if (!is_memory_word(text::lower(w))) words.push_back(std::move(w));
  }
  if (words.empty()) return {};
  Found found;
  try {
    found = find(message, words, vendor);
  } catch (const std::exception& e) {
    base::log::failed("Recall failed", e);
    return {};
  }

  // Fit and skip: a line too long for the room left is passed over, a later shorter one taken.
  std::size_t room = RECALL_ROOM(vendor);
  std::vector<std::pair<const MessageHit*, std::string>> taken;
  for (const auto& hit : found.hits) {
    std::string line = _recalled(hit);
    const std::size_t n = text::length(line);
    if (n > room) continue;
    room -= n;
    taken.emplace_back(&hit, std::move(line));
  }
  std::stable_sort(taken.begin(), taken.end(), [](const auto& a, const auto& b) {
    if (a.first->row.ts != b.first->row.ts) return a.first->row.ts < b.first->row.ts;
    return a.second < b.second;
  });

  std::vector<std::string> lines;
  auto newest = [&](std::string_view direction) {
    return std::find_if(found.person.begin(), found.person.end(),
                        [&](const MessageHit& h) { return h.row.direction == direction; });
  };
  if (auto sent = newest("sent"); sent != found.person.end()) {
    lines.push_back(std::string(SENT_THERE) + _recalled(*sent));
  }
  if (auto got = newest("received"); got != found.person.end()) {
    lines.push_back(std::string(GOT_THERE) + _recalled(*got));
  }
  for (auto& [hit, line] : taken) lines.push_back(std::move(line));
  return lines;
}

}  // namespace memory
