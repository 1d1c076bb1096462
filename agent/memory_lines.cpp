#include "agent/memory_lines.h"

#include <algorithm>

#include "agent/calendar_events.h"
#include "agent/saved_chats.h"
#include "agent/short_text.h"
#include "base/clock.h"
#include "base/text.h"
#include "core/backend.h"
#include "core/notices.h"
#include "memory/recall.h"

namespace agent {
namespace {

namespace text = base::text;
using base::Json;

constexpr double CALENDAR_BACK = 5184000;   // 60 days
constexpr double CALENDAR_AHEAD = 2592000;  // 30 days

std::string who(const memory::ChatLine& line) {
  if (line.direction == "sent") return "Me";
  return line.sender.empty() ? "they" : line.sender;
}

std::string joined(const std::vector<std::string>& texts) { return text::join(texts, ""); }

std::string promise_text(const memory::Promise& p) {
  std::string t = "[" + base::format_local(p.ts, "%d/%m %H:%M") + "] Me in " + p.app + " · " + p.channel +
                  ": " + p.text + "\n";
  for (const auto& line : p.before) t += "   (answering " + who(line) + ": " + cut(line.text, 200) + ")\n";
  for (const auto& line : p.after) t += "   (later in that chat, " + who(line) + ": " + cut(line.text, 200) + ")\n";
  return t;
}

std::string thread_text(const memory::ChatThread& chat, const std::string& head) {
  std::string t = "[" + head + ", " + base::format_local(chat.ts, "%d/%m %H:%M") + "] " + chat.app + " · " +
                  chat.channel + "\n";
  for (const auto& line : chat.lines) t += "   " + who(line) + ": " + cut(line.text, 200) + "\n";
  return t;
}

// The person's name words, and whether a text names them in either script.
class Naming {
 public:
  explicit Naming(const std::string& name) {
    const std::string lowered = text::lower(name);
    for (const auto& m : memory::WORD().find_all(lowered)) {
      std::string word = m.group();
      const std::u32string letters = text::to_u32(word);
      if (!std::all_of(letters.begin(), letters.end(), text::is_digit)) words_.push_back(std::move(word));
    }
  }
  const std::vector<std::string>& words() const { return words_; }
  bool names(const std::string& s) const {
    const std::string lowered = text::lower(s);
    for (const auto& m : memory::WORD().find_all(lowered)) {
      for (const auto& word : words_) {
        if (memory::_same_name(m.group(), word)) return true;
      }
    }
    return false;
  }

 private:
  std::vector<std::string> words_;
};

std::string body_or(const std::string& body, const char* none) { return body.empty() ? none : body; }

std::string latest_messages(const Naming& naming) {
  std::string body;
  for (const auto& hit : memory::by_person(naming.words(), 15).hits) {
    if (hit.row.direction == "sent" || hit.row.direction == "received") body += memory::_recalled(hit);
  }
  return body_or(body, "none kept");
}

std::string promises_to(const Naming& naming, std::size_t room) {
  std::vector<memory::Promise> theirs;
  for (auto& p : memory::promises(30)) {
    const bool asked_by_them = std::any_of(p.before.begin(), p.before.end(), [&](const memory::ChatLine& line) {
      return line.direction != "sent" && naming.names(line.sender);
    });
    if (naming.names(p.channel) || asked_by_them) theirs.push_back(std::move(p));
  }
  return body_or(joined(_promise_lines(theirs, room / 5)), "none found");
}

std::string meetings_naming(const std::string& name, const Naming& naming) {
  std::string body;
  int taken = 0;
  for (const auto& hit : memory::search(name, std::nullopt, 30)) {
    if (taken == 6) break;
    if (hit.row.app != "Meeting" || !naming.names(hit.row.text)) continue;
    body += memory::_recalled(hit);
    ++taken;
  }
  return body_or(body, "none");
}

std::string events_with(const Naming& naming) {
  const double now = base::clock().time();
  const std::optional<Json> events = calendar_events(now - CALENDAR_BACK, now + CALENDAR_AHEAD, false);
  std::vector<const Json*> theirs;
  if (events) {
    for (const Json& event : *events) {
      if (!event.is_object()) continue;
      bool named = naming.names(event.value("title", ""));
      for (const Json& attendee : event.value("attendees", Json::array())) {
        named = named || (attendee.is_string() && naming.names(attendee.get<std::string>()));
      }
      if (named) theirs.push_back(&event);
    }
  }
  std::string body;
  for (std::size_t i = theirs.size() > 12 ? theirs.size() - 12 : 0; i < theirs.size(); ++i) {
    const Json& event = *theirs[i];
    body += "[" + base::format_local(event.value("start", 0.0), "%a %d/%m %H:%M") + "] " + event.value("title", "");
    std::vector<std::string> attendees;
    for (const Json& a : event.value("attendees", Json::array())) {
      if (a.is_string() && attendees.size() < 6) attendees.push_back(a.get<std::string>());
    }
    if (!attendees.empty()) body += " (with " + text::join(attendees, ", ") + ")";
    body += "\n";
  }
  return body_or(body, "none");
}

// Every word of the query worth looking for: its keywords, else its runs of three word
// characters or more.
std::vector<std::string> query_words(const std::string& query) {
  std::vector<std::string> words;
  for (const auto& w : memory::_keywords(query)) words.push_back(text::lower(w));
  if (!words.empty()) return words;
  static const base::Regex runs(R"(\w{3,})");
  const std::string lowered = text::lower(query);
  for (const auto& m : runs.find_all(lowered)) words.push_back(m.group());
  return words;
}

std::string chat_date(const std::string& id) {
  if (id.empty() || !std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '9'; })) return "";
  try {
    return base::format_local(static_cast<double>(std::stoll(id) / 1000000000), "%d/%m/%Y");
  } catch (const std::exception&) {
    return "";  // more digits than a time holds
  }
}

}  // namespace

const std::string NONE_SEEN =
    "(No notifications kept from then: Orvessa keeps the banners as they come, while it runs, not the ones from "
    "before)\n";

std::vector<std::string> fill_room(const std::vector<std::string>& texts, std::size_t room) {
  std::vector<std::string> taken;
  for (const auto& t : texts) {
    const std::size_t n = text::length(t);
    if (n > room) continue;
    room -= n;
    taken.push_back(t);
  }
  return taken;
}

std::vector<std::string> _promise_lines(const std::vector<memory::Promise>& promises, std::size_t room) {
  std::vector<std::string> texts;
  for (const auto& p : promises) texts.push_back(promise_text(p));
  return fill_room(texts, room);
}

std::string _thread_lines(const memory::OpenThreads& found, std::size_t room) {
  std::vector<std::string> texts;
  for (const auto& chat : found.reply) texts.push_back(thread_text(chat, "Waiting for my answer"));
  for (const auto& chat : found.waiting) texts.push_back(thread_text(chat, "I asked, no answer yet"));
  return joined(fill_room(texts, room));
}

std::vector<std::string> _notification_lines(const std::vector<memory::Notification>& rows, std::size_t room,
                                             const std::string& app) {
  std::vector<std::string> lines;
  const std::string wanted = text::lower(app);
  if (core::has_backend()) {
    for (const auto& activity : core::backend().notices().live_activities()) {
      const std::string owner = text::lower(activity.substr(0, activity.find(':')));
      if (owner.find(wanted) == std::string::npos) continue;
      lines.push_back("[now, Live Activity] " + activity +
                      ": a time there is when it is expected (an order's arrival)\n");
    }
  }
  std::vector<std::string> texts;
  for (const auto& row : rows) {
    std::string t = "[" + base::format_local(row.ts, "%d/%m %H:%M") + "] " + row.app;
    if (!row.title.empty()) t += " · " + row.title;
    texts.push_back(t + ": " + row.text + "\n");
  }
  for (auto& t : fill_room(texts, room)) lines.push_back(std::move(t));
  return lines;
}

std::string about_person(const std::string& asked, const ToolRunner& apple, std::size_t room) {
  const std::string name = detail::_person_name(asked);
  const Naming naming(name);
  std::vector<std::pair<std::string, std::string>> parts;
  if (apple) parts.emplace_back("Contact", apple("findContact", {{"name", name}}));
  parts.emplace_back("Latest messages", latest_messages(naming));
  parts.emplace_back("My promises to them", promises_to(naming, room));
  parts.emplace_back("Recorded meetings that name them", meetings_naming(name, naming));
  parts.emplace_back("Calendar events with them", events_with(naming));

  bool known = false;
  for (const auto& [head, body] : parts) {
    const std::string b = text::strip(body);
    if (head == "Contact") {
      known = known || !(b.starts_with("No contact") || b.starts_with("אין איש קשר"));
    } else {
      known = known || !(b == "none" || b == "none kept" || b == "none found");
    }
  }
  if (!known) return "";
  std::vector<std::string> texts;
  for (const auto& [head, body] : parts) texts.push_back(head + ":\n" + cut(text::strip(body), room / 5) + "\n");
  return text::join(texts, "\n");
}

std::string past_chats(const std::string& query, const std::string& skip) {
  const std::vector<std::string> words = query_words(query);
  struct Hit {
    std::size_t score;
    std::string text;
  };
  std::vector<Hit> hits;
  for (const Json& entry : load_chats()) {
    const SavedChat chat = SavedChat::from_json(entry);
    if (chat.id == skip) continue;
    const std::string date = chat_date(chat.id);
    const std::string title = chat.json().value("title", "");
    for (const auto& turn : chat.turns) {
      const std::string message = turn.empty() ? "" : turn[0];
      const std::string answer = turn.size() < 2 ? "" : turn[1];
      const std::string lowered = text::lower(message + "\n" + answer);
      std::size_t score = 0;
      for (const auto& w : words) score += lowered.find(w) != std::string::npos ? 1 : 0;
      if (score == 0) continue;
      hits.push_back({score, "[" + date + " · " + title + "]\nUser: " + cut(message, 1000) + "\nYou: " +
                                 cut(answer, 3000) + "\n\n"});
    }
  }
  std::stable_sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) { return a.score > b.score; });
  std::vector<std::string> texts;
  for (auto& hit : hits) texts.push_back(std::move(hit.text));
  const std::string found = joined(fill_room(texts, PAST_ROOM));
  return found.empty() ? "No earlier chat has those words." : found;
}

namespace detail {

std::string _person_name(const std::string& name) {
  const std::size_t at = name.find('@');
  if (at == std::string::npos) return text::strip(name);
  static const base::Regex separators(R"([._\-]+)");
  return text::strip(separators.sub(name.substr(0, at), " "));
}

}  // namespace detail
}  // namespace agent
