#include "agent/memory_handlers.h"

#include <algorithm>

#include "agent/helper_tool.h"
#include "agent/memory_lines.h"
#include "agent/tool_arguments.h"
#include "base/clock.h"
#include "base/text.h"
#include "memory/learned_facts.h"
#include "memory/memory.h"
#include "memory/recall.h"

namespace agent {
namespace {

namespace text = base::text;
using base::Json;

void add_found(const SharedTurn& turn, const std::vector<std::string>& lines) {
  turn->state->with([&](TurnFacts& facts) {
    for (const auto& line : lines) {
      if (std::find(facts.found.begin(), facts.found.end(), line) == facts.found.end()) facts.found.push_back(line);
    }
  });
}

int days_or(const Json& arguments, int fallback) {
  const long days = integer_arg(arguments, "days");
  return days == 0 ? fallback : static_cast<int>(days);
}

ToolResult search_my_messages(const SharedTurn& turn, const Json& arguments, const Status& status) {
  turn->note_fetched();
  status(turn->say("Searching your messages…", "מחפש בהודעות שלך…"));
  const std::vector<std::string> lines = memory::recall(text_arg(arguments, "query"), turn->vendor);
  add_found(turn, lines);
  return lines.empty() ? "Nothing found." : text::join(lines, "");
}

ToolResult find_promises(const SharedTurn& turn, const Json& arguments, const Status& status) {
  turn->note_fetched();
  status(turn->say("Looking for your promises…", "מחפש הבטחות…"));
  const std::vector<std::string> lines =
      _promise_lines(memory::promises(days_or(arguments, 14)), memory::RECALL_ROOM(turn->vendor));
  add_found(turn, lines);
  return lines.empty() ? "No sent messages that look like promises." : text::join(lines, "");
}

ToolResult find_open_chats(const SharedTurn& turn, const Json& arguments, const Status& status) {
  turn->note_fetched();
  status(turn->say("Looking at your chats…", "בודק את הצ'אטים שלך…"));
  const std::string found = _thread_lines(memory::open_threads(days_or(arguments, 7)), memory::RECALL_ROOM(turn->vendor));
  return found.empty() ? "No open chats kept (Remember messages in Settings → Privacy keeps them)." : found;
}

ToolResult about_person_tool(const SharedTurn& turn, const Json& arguments, const Status& status) {
  turn->note_fetched();
  std::string name = trimmed_arg(arguments, "person");
  if (name.empty()) name = trimmed_arg(arguments, "name");
  status(turn->say("Looking up " + name + "…", "מחפש את " + name + "…"));
  if (name.empty()) return "Whose? Give a name.";
  const ToolRunner runner = [&](const std::string& tool, const Json& tool_arguments) {
    return helper_tool(*turn, tool, tool_arguments, status);
  };
  const std::string known = about_person(name, runner, memory::RECALL_ROOM(turn->vendor));
  return known.empty() ? "Nothing known about " + name + "." : known;
}

ToolResult read_notifications(const SharedTurn& turn, const Json& arguments, const Status& status) {
  turn->note_fetched();
  status(turn->say("Reading your notifications…", "קורא את ההתראות שלך…"));
  const std::string app = text_arg(arguments, "app");
  const long hours = integer_arg(arguments, "hours");
  const auto rows = memory::notifications(app, hours == 0 ? 24 : static_cast<double>(hours));
  const std::string lines = text::join(_notification_lines(rows, memory::RECALL_ROOM(turn->vendor), app), "");
  return lines.empty() ? NONE_SEEN : lines;
}

ToolResult forget_about_user(const Json& arguments) {
  const std::vector<std::string> gone = memory::forget(text_arg(arguments, "fact"));
  return gone.empty() ? "No saved fact has those words." : "Forgot: " + text::join(gone, "; ");
}

ToolResult search_past_chats(const SharedTurn& turn, const Json& arguments, const Status& status) {
  turn->note_fetched();
  status(turn->say("Searching your earlier chats…", "מחפש בצ'אטים קודמים…"));
  return past_chats(text_arg(arguments, "query"), turn->chat_id);
}

ToolResult catch_up(const SharedTurn& turn, const Json& arguments, const Status& status) {
  status(turn->say("Reading the chat…", "קורא את הצ'אט…"));
  const std::string name = trimmed_arg(arguments, "chat");
  if (name.empty()) {
    std::vector<std::string> lines;
    for (const auto& chat : memory::catch_up()) {
      lines.push_back(chat.app + " · " + chat.channel + ": " + std::to_string(chat.count) + " new");
    }
    return lines.empty() ? "No new messages kept." : text::join(lines, "\n");
  }
  const std::optional<memory::CatchUp> chat = memory::catch_up(name);
  if (!chat) return "No chat named " + name + " kept (Remember messages on, and the chat opened once).";
  if (chat->lines.empty()) return "Nothing new there since the user last wrote.";
  std::vector<std::string> lines{chat->app + " · " + chat->channel + ", since the user last wrote there:"};
  for (const auto& line : chat->lines) {
    lines.push_back("[" + base::format_local(line.ts, "%a %H:%M") + "] " + (line.sender.empty() ? "?" : line.sender) +
                    ": " + line.text);
  }
  return text::join(lines, "\n");
}

ToolResult save_for_later(const Json& arguments) {
  const std::string title = trimmed_arg(arguments, "title");
  if (title.empty()) return "Not saved: give it a title.";
  const std::string link = trimmed_arg(arguments, "link");
  memory::MessageRow row;
  row.app = "Read later";
  row.channel = title;
  row.direction = "saved";
  row.text = text::strip(title + "\n" + link + "\n" + text_arg(arguments, "summary"));
  row.ts = base::clock().time();
  row.context = link.empty() ? Json::object() : Json{{"url", link}};
  memory::add({row});
  return "Saved for later: " + title;
}

ToolResult saved_for_later(const Json& arguments) {
  std::vector<std::string> items;
  for (const auto& item : memory::saved(trimmed_arg(arguments, "query"), 30)) {
    items.push_back("[" + base::format_local(item.ts, "%Y-%m-%d") + "] " + item.text);
  }
  return items.empty() ? "Nothing saved for later." : text::join(items, "\n\n");
}

}  // namespace

void add_memory_handlers(TurnTools& tools, const std::shared_ptr<const TurnContext>& turn) {
  const auto over_turn = [&](ToolResult (*handler)(const SharedTurn&, const Json&, const Status&)) -> Handler {
    return [turn, handler](const Json& arguments, const Status& status) {
      const Status shown = status ? status : Status([](const std::string&) {});
      return handler(turn, arguments, shown);
    };
  };
  tools.add_handler("searchMyMessages", over_turn(search_my_messages));
  tools.add_handler("findPromises", over_turn(find_promises));
  tools.add_handler("findOpenChats", over_turn(find_open_chats));
  tools.add_handler("aboutPerson", over_turn(about_person_tool));
  tools.add_handler("readNotifications", over_turn(read_notifications));
  tools.add_handler("rememberAboutUser", [](const Json& arguments, const Status&) {
    memory::remember(text_arg(arguments, "fact"));
    return ToolResult("Saved.");
  });
  tools.add_handler("offerToRemember", [turn](const Json& arguments, const Status&) {
    return ToolResult(memory::offer_fact(text_arg(arguments, "fact"), turn->confirm, turn->hebrew));
  });
  tools.add_handler("forgetAboutUser", [](const Json& arguments, const Status&) { return forget_about_user(arguments); });
  tools.add_handler("searchPastChats", over_turn(search_past_chats));
  tools.add_handler("catchUp", over_turn(catch_up));
  tools.add_handler("saveForLater", [](const Json& arguments, const Status&) { return save_for_later(arguments); });
  tools.add_handler("savedForLater", [](const Json& arguments, const Status&) { return saved_for_later(arguments); });
}

}  // namespace agent
