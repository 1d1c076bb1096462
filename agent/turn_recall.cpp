#include "agent/turn_recall.h"

#include <fmt/format.h>

#include "agent/apple_helper.h"
#include "agent/chat_prompts.h"
#include "agent/mcp_choice.h"
#include "agent/memory_lines.h"
#include "agent/time_text.h"
#include "agent/tool_patterns.h"
#include "agent/turn_patterns.h"
#include "base/log.h"
#include "base/regex.h"
#include "base/text.h"
#include "core/backend.h"
#include "memory/memory.h"
#include "memory/on_device_gates.h"
#include "memory/recall.h"

namespace agent {
namespace {

namespace text = base::text;

enum class Kind { search, promises, notifications, threads, person };

struct Route {
  Kind kind = Kind::search;
  std::string person;
  bool skipped = false;
};

bool is_memory_word(const std::string& word) {
  const std::string lowered = text::lower(word);
  return std::find(memory::MEMORY_WORDS.begin(), memory::MEMORY_WORDS.end(), lowered) != memory::MEMORY_WORDS.end();
}

// A follow-up that names nothing new is looked up together with the question before it.
std::string looked_up(const RecallAsked& asked) {
  if (!asked.previous) return asked.message;
  for (const std::string& word : memory::_keywords(asked.message)) {
    if (!is_memory_word(word)) return asked.message;
  }
  return *asked.previous + "\n" + asked.message;
}

bool names_a_server(const RecallAsked& asked) {
  for (const mcp::Server& server : chat_servers(asked.config, {})) {
    if (server.name.empty()) continue;
    const base::Regex named("(?i)(?<!\\w)" + base::regex_escape(server.name) + "(?!\\w)");
    if (named.contains(asked.message)) return true;
  }
  return false;
}

Route route(const RecallAsked& asked) {
  Route r;
  const bool apple = asked.vendor == "apple";
  if (PROMISE_QUESTION().contains(asked.message)) {
    r.kind = Kind::promises;
  } else if (NOTIFICATION_QUESTION().contains(asked.message)) {
    r.kind = Kind::notifications;
  } else if (apple && THREADS_QUESTION().contains(asked.message)) {
    r.kind = Kind::threads;
  } else if (apple) {
    if (auto person = asked_person(asked.message)) {
      r.kind = Kind::person;
      r.person = *person;
    }
  }
  r.skipped = SMALL_TALK().fullmatch(asked.message) || TIME_QUESTION().contains(asked.message) ||
              CALENDAR_QUESTION().contains(asked.message) || TASKS_QUESTION().contains(asked.message) ||
              TRIP_QUESTION().contains(asked.trip) || names_a_server(asked) ||
              (core::backend().offers(core::Op::read_feed) && FEED_ASKED().contains(asked.message)) ||
              memory::SELF_QUESTION().contains(asked.message);
  return r;
}

// Everything the memory knows of one person, its contact read by the on-device helper's own
// tool, which may ask nothing of the user.
std::string person_card(core::TextControl& c, const std::string& name, std::size_t room) {
  const ToolRunner runner = [](const std::string& tool, const base::Json& arguments) {
    ToolRunState own;
    const OnConfirm refuse = [](const core::ConfirmRequest&) { return core::ConfirmAnswer(false); };
    return _apple_tool(tool, arguments, "", [](const std::string&) {}, refuse, own);
  };
  try {
    return c.wait_for([name, runner, room] { return about_person(name, runner, room); }).value_or("");
  } catch (const std::exception& e) {
    base::log::failed("Looking up " + name + " failed", e);
    return "";
  }
}

}  // namespace

Recalled recall_for(core::TextControl& c, const RecallAsked& asked, const Status& partial) {
  const bool apple = asked.vendor == "apple";
  const std::string question = looked_up(asked);
  Route r = route(asked);
  if (apple && r.kind == Kind::search && !r.skipped && !memory::SENT_DETAIL().contains(question)) {
    r.skipped = !c.wait_for([question] { return memory::personal(question); }).value_or(false);
  }
  const bool searching = r.kind == Kind::search && !r.skipped;
  partial("*" + std::string(asked.hebrew ? (searching ? "מחפש בהודעות שלך…" : "חושב…")
                                         : (searching ? "Searching your messages…" : "Thinking…")) +
          "*");
  const std::size_t room = memory::RECALL_ROOM(asked.vendor);
  const std::string card = r.kind == Kind::person ? person_card(c, r.person, room) : "";

  Recalled recalled;
  std::vector<std::string>& found = recalled.found;
  if (r.skipped && r.kind != Kind::threads && card.empty()) {
    // nothing is looked for
  } else if (!card.empty()) {
    found = {card};
  } else if (r.kind == Kind::threads) {
    const std::string lines = _thread_lines(memory::open_threads(), room);
    found = {lines.empty() ? "(No open chats kept)\n" : lines};
  } else if (r.kind == Kind::promises) {
    found = _promise_lines(memory::promises(), room);
  } else if (r.kind == Kind::notifications) {
    found = _notification_lines(memory::notifications(), room);
    if (found.empty()) found = {NONE_SEEN};
  } else {
    const std::string vendor = asked.vendor;
    found = c.wait_for([question, vendor] { return memory::recall(question, vendor); })
                .value_or(std::vector<std::string>());
  }

  const bool about_memory = memory::speaks_of_memory(question);
  if (apple && !found.empty() && !about_memory && r.kind != Kind::promises && r.kind != Kind::threads &&
      card.empty()) {
    const std::vector<std::string> lines = found;
    found = c.wait_for([question, lines] { return memory::relevant(question, lines); })
                .value_or(std::vector<std::string>());
  }
  if (searching) partial("*" + std::string(asked.hebrew ? "חושב…" : "Thinking…") + "*");
  if (apple && asked.hebrew) {
    for (std::string& line : found) line = detail::_hebrew_days(line);
  }

  if (found.empty() && !about_memory && r.kind != Kind::promises && r.kind != Kind::notifications) {
    return recalled;
  }
  const std::string_view how = !card.empty()                     ? PERSON_ABOUT
                               : r.kind == Kind::threads         ? THREADS_ABOUT
                               : r.kind == Kind::promises        ? PROMISES_ABOUT
                               : r.kind == Kind::notifications   ? NOTIFICATIONS_ABOUT
                               : about_memory                    ? RECALL_ABOUT
                                                                 : RECALL_ELSE;
  recalled.block = fmt::format(fmt::runtime(RECALL_PROMPT), fmt::arg("how", how),
                               fmt::arg("found", found.empty() ? std::string("(nothing)\n") : text::join(found, "")));
  return recalled;
}

}  // namespace agent
