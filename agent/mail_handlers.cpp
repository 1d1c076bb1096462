#include "agent/mail_handlers.h"

#include <algorithm>
#include <array>
#include <exception>

#include "agent/acting_rules.h"
#include "agent/disk_access.h"
#include "agent/tool_arguments.h"
#include "base/text.h"
#include "core/backend.h"
#include "core/chat_data.h"

namespace agent {
namespace {

namespace text = base::text;
using base::Json;

// Where the turn keeps its inbox numbering among the handlers' own keys: number (as text) to
// Mail's message id. Every triage of the turn replaces it; a new turn starts without it.
constexpr const char* INBOX_NUMBERS = "inbox";
constexpr std::string_view NOT_DONE = "Not done: an action of archive, read, unread, flag or trash, and numbers from triageInbox.";
constexpr std::array<std::string_view, 5> MAIL_ACTIONS = {"archive", "read", "unread", "flag", "trash"};

int days_between(const Json& arguments, int fallback, int most) {
  const long days = integer_arg(arguments, "days");
  return static_cast<int>(std::clamp(days == 0 ? fallback : days, 1L, static_cast<long>(most)));
}

ToolResult recent_calls(const SharedTurn& turn, const Json& arguments, const Status& status) {
  show(status, turn->say("Reading your calls…", "קורא את השיחות…"));
  const std::optional<core::Texts> calls = core::backend().chat_data().recent_calls(days_between(arguments, 7, 90));
  if (!calls) {
    ask_disk_access(turn->confirm, turn->say("Reading your calls", "קריאת השיחות"), turn->hebrew);
    return "Not read: Full Disk Access is off, which calls need. The user was offered to turn it on in System "
           "Settings; tell them to ask again once it is";
  }
  return calls->empty() ? "No calls in those days." : text::join(*calls, "\n");
}

ToolResult triage_inbox(const SharedTurn& turn, const Json& arguments, const Status& status) {
  show(status, turn->say("Reading your inbox…", "קורא את תיבת הדואר…"));
  const long asked = integer_arg(arguments, "count");
  const int count = static_cast<int>(std::clamp(asked == 0 ? 30L : asked, 1L, static_cast<long>(INBOX_MOST)));
  const bool unread = text::lower(text_arg(arguments, "unread")).starts_with("y");
  std::vector<core::MailItem> mails;
  try {
    mails = core::backend().chat_data().inbox(count, unread);
  } catch (const std::exception& e) {
    return std::string("Could not read the mail: ") + e.what();
  }
  Json numbers = Json::object();
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < mails.size(); ++i) {
    const core::MailItem& mail = mails[i];
    numbers[std::to_string(i + 1)] = mail.id;
    lines.push_back("[" + std::to_string(i + 1) + "] " + mail.date + " · " + mail.sender + " · " + mail.subject + "\n" +
                    mail.start);
  }
  turn->state->with([&](TurnFacts& facts) { facts.own[INBOX_NUMBERS] = numbers; });
  return lines.empty() ? "The inbox is empty." : text::join(lines, "\n");
}

struct Numbered {
  std::string number;
  std::string id;  // Mail's own
};

// Every run of digits in the text that is a number of this turn's triage, with the mail it
// names (a repeated number stays repeated).
std::vector<Numbered> triaged_numbers(const SharedTurn& turn, std::string_view said) {
  const Json numbers = turn->state->with([](const TurnFacts& facts) {
    const auto it = facts.own.find(INBOX_NUMBERS);
    return it == facts.own.end() ? Json::object() : *it;
  });
  std::vector<Numbered> kept;
  std::size_t i = 0;
  while (i < said.size()) {
    if (said[i] < '0' || said[i] > '9') {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < said.size() && said[end] >= '0' && said[end] <= '9') ++end;
    std::string digits(said.substr(i, end - i));
    digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size() - 1));  // "02" is mail 2
    if (const auto it = numbers.find(digits); it != numbers.end()) kept.push_back({digits, it->get<std::string>()});
    i = end;
  }
  return kept;
}

std::string capitalised(const std::string& word) {
  const std::string lowered = text::lower(word);
  return text::upper(text::slice(lowered, 0, 1)) + text::slice(lowered, 1);
}

ToolResult manage_emails(const SharedTurn& turn, const Json& arguments, const Status& status) {
  const std::string action = text::lower(text::strip(text_arg(arguments, "action")));
  const std::vector<Numbered> numbers = triaged_numbers(turn, text_arg(arguments, "numbers"));
  if (std::find(MAIL_ACTIONS.begin(), MAIL_ACTIONS.end(), action) == MAIL_ACTIONS.end() || numbers.empty()) {
    return std::string(NOT_DONE);
  }
  const std::string count = std::to_string(numbers.size());
  core::ConfirmRequest request;
  request.title = turn->say(capitalised(action) + " " + count + " emails?", "לבצע " + action + " ל-" + count + " מיילים?");
  std::vector<std::string> listed;
  core::Texts ids;
  for (const Numbered& mail : numbers) {
    listed.push_back("[" + mail.number + "]");
    ids.push_back(mail.id);
  }
  request.details = text::join(listed, "\n");
  request.button = turn->say(capitalised(action), "אישור");
  if (!allowed(ask(*turn, request))) return std::string(DIDNT_ALLOW);
  show(status, turn->say("Sorting your mail…", "מסדר את הדואר…"));
  try {
    const int done = core::backend().chat_data().manage_mail(action, ids);
    return "Done to " + std::to_string(done) + " of " + count + ".";
  } catch (const std::exception& e) {
    return std::string("Failed: ") + e.what();
  }
}

}  // namespace

void add_mail_handlers(TurnTools& tools, const std::shared_ptr<const TurnContext>& turn) {
  tools.add_handler("recentCalls",
                    [turn](const Json& arguments, const Status& status) { return recent_calls(turn, arguments, status); });
  tools.add_handler("triageInbox",
                    [turn](const Json& arguments, const Status& status) { return triage_inbox(turn, arguments, status); });
  tools.add_handler("manageEmails", [turn](const Json& arguments, const Status& status) {
    return manage_emails(turn, arguments, status);
  });
}

}  // namespace agent
