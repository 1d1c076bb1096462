// "-- mail inbox" and "-- mail action ...": the simulated Mac's Mail inbox read in Mail's order
// and its messages sorted. Inbox messages (mail.json, see mail.cpp) carry an "id", "read" and
// "flagged", and the "account" they came to; an account keeps its own mailboxes by name:
//   {"accounts": [{"name": "Work", "mailboxes": {"Archive": [], "All Mail": []}}],
//    "inbox": [{"id": 7, "account": "Work", "received": ..., "read": false, "flagged": false}],
//    "trash": [...]}
// Archiving moves a message to its account's "Archive", else to its "All Mail"; a message whose
// account has neither stays where it is, and counts as not done. Trashing moves it to "trash".
#include <cstdio>
#include <optional>
#include <string>

#include "base/json.h"
#include "base/text.h"
#include "platform/programs/osascript/scripts.h"

namespace osascript {
namespace {

using base::Json;

constexpr std::size_t inbox_content_at_most = 200;

// The mailbox of the message's own account that archiving moves it to, or null.
Json* archive_of(Json& state, const Json& message) {
  const std::string account = message.value("account", std::string());
  for (auto& candidate : list_in(state, "accounts")) {
    if (!candidate.is_object() || candidate.value("name", std::string()) != account) continue;
    auto mailboxes = candidate.find("mailboxes");
    if (mailboxes == candidate.end() || !mailboxes->is_object()) return nullptr;
    for (const char* name : {"Archive", "All Mail"}) {
      auto box = mailboxes->find(name);
      if (box != mailboxes->end() && box->is_array()) return &*box;
    }
    return nullptr;
  }
  return nullptr;
}

// Does the action to the inbox message at `index`; false when it cannot be done.
bool act(Json& state, const std::string& action, std::size_t index) {
  if (action == "read" || action == "unread") {
    list_in(state, "inbox")[index]["read"] = action == "read";
    return true;
  }
  if (action == "flag") {
    list_in(state, "inbox")[index]["flagged"] = true;
    return true;
  }
  // A copy: finding the destination may add a key to the state, which moves its values.
  const Json message = list_in(state, "inbox")[index];
  Json* destination = action == "trash" ? &list_in(state, "trash") : archive_of(state, message);
  if (destination == nullptr) return false;
  destination->push_back(message);
  Json& inbox = list_in(state, "inbox");
  inbox.erase(inbox.begin() + static_cast<long>(index));
  return true;
}

// The inbox position of the first message with that id, or none.
std::optional<std::size_t> first_with_id(Json& state, const std::string& id_text) {
  long long id = 0;
  try {
    std::size_t used = 0;
    id = std::stoll(id_text, &used);
    if (used != id_text.size()) return std::nullopt;
  } catch (const std::exception&) {
    return std::nullopt;
  }
  Json& inbox = list_in(state, "inbox");
  for (std::size_t i = 0; i < inbox.size(); ++i)
    if (inbox[i].is_object() && inbox[i].value("id", Json()) == Json(id)) return i;
  return std::nullopt;
}

}  // namespace

int mail_inbox(const Script& script) {
  if (int refused = refused_automation(script, "com.apple.mail", "Mail")) return refused;
  if (script.args.size() < 2) return execution_error(script, "Can’t get item 2 of argv.", -1728);
  long long wanted = 0;
  try {
    wanted = std::stoll(script.args[0]);
  } catch (const std::exception&) {
    return execution_error(script, "Can’t make \"" + script.args[0] + "\" into type integer.", -1700);
  }
  const bool unread_only = script.args[1] == "1";
  Json state = read_mail();
  std::string output;
  long long given = 0;
  for (const auto& message : list_in(state, "inbox")) {
    if (given >= wanted) break;
    if (!message.is_object() || (unread_only && message.value("read", false))) continue;
    ++given;
    output += message.value("id", Json(0)).dump() + "\t" + date_text(message.value("received", 0.0)) + "\t" +
              message.value("sender", std::string()) + "\t" + message.value("subject", std::string()) + "\t" +
              base::text::grapheme_prefix(message.value("content", std::string()), inbox_content_at_most) + "\x1e";
  }
  std::printf("%s\n", output.c_str());
  return 0;
}

int mail_action(const Script& script) {
  if (int refused = refused_automation(script, "com.apple.mail", "Mail")) return refused;
  const std::string action = script.name.substr(std::string("mail action ").size());
  Json state = read_mail();
  int done = 0;
  for (const std::string& id : script.args) {
    auto index = first_with_id(state, id);
    if (index && act(state, action, *index)) ++done;
  }
  if (done > 0) save_mail(state);
  std::printf("%d\n", done);
  return 0;
}

}  // namespace osascript
