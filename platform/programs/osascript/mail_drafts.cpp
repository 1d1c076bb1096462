// "-- mail accounts", "-- mail draft", "-- mail attachments" and "-- mail attachment save": the
// simulated Mac's Mail accounts, drafts and attachments, kept in sim_dir()/mail.json beside the
// inbox (mail.cpp):
//   {"accounts": [{"name": "Work", "enabled": true, "addresses": ["me@work.example"]}],
//    "inbox": [{"id": 41, ..., "attachments": [{"id": "1", "name": "a.pdf", "data": <Base64>}]}],
//    "sent": [...], "drafts": [{"id", "subject", "content", "to": [...], "sender", "attachments"}]}
// How Mail misbehaves comes from sim_dir()/osascript.json's "draft": {"appears": false (the
// draft never shows in Drafts), "named_sender": true (read back as "Name <address>"), "crlf":
// true (the body rewrapped with CR LF), "altered_attachment": true (an attachment's content
// differs from the file given)}.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include "base/base64.h"
#include "base/files.h"
#include "base/json.h"
#include "base/text.h"
#include "platform/programs/osascript/scripts.h"
#include "platform/system/sim_dir.h"

namespace osascript {
namespace {

namespace fs = std::filesystem;
using base::Json;

// The next message id: one past the highest of every mailbox.
long long next_message_id(Json& state) {
  long long highest = 0;
  for (const char* box : {"inbox", "sent", "drafts"})
    for (const auto& message : list_in(state, box))
      if (message.is_object() && message.contains("id") && message["id"].is_number_integer())
        highest = std::max(highest, message["id"].get<long long>());
  return highest + 1;
}

// Mail's messageByID: the first of inbox, sent and drafts where exactly one message has the id.
const Json* message_by_id(Json& state, const std::string& id_text) {
  long long id = 0;
  try {
    id = std::stoll(id_text);
  } catch (const std::exception&) {
    return nullptr;
  }
  for (const char* box : {"inbox", "sent", "drafts"}) {
    std::vector<const Json*> found;
    for (const auto& message : list_in(state, box))
      if (message.is_object() && message.value("id", Json()) == Json(id)) found.push_back(&message);
    if (found.size() == 1) return found.front();
  }
  return nullptr;
}

constexpr const char* NO_SUCH_MESSAGE =
    "No such message in Inbox, Sent or Drafts. Use an observed message ID from those mailboxes.";

std::string attachment_bytes(const Json& attachment) {
  auto bytes = base::unbase64(attachment.value("data", std::string()));
  return bytes ? *bytes : std::string();
}

}  // namespace

int mail_accounts(const Script& script) {
  if (int refused = refused_automation(script, "com.apple.mail", "Mail")) return refused;
  Json state = read_mail();
  Json names = Json::array(), addresses = Json::array();
  for (const auto& account : list_in(state, "accounts")) {
    if (!account.is_object() || !account.value("enabled", true)) continue;
    for (const auto& address : account.value("addresses", Json::array())) {
      names.push_back(account.value("name", std::string()));
      addresses.push_back(address);
    }
  }
  print_result({{"names", names}, {"addresses", addresses}});
  return 0;
}

int mail_draft(const Script& script) {
  if (int refused = refused_automation(script, "com.apple.mail", "Mail")) return refused;
  if (script.args.size() < 5) return execution_error(script, "Can’t get item 5 of argv.", -1728);
  const std::string& recipient = script.args[0];
  const std::string& subject = script.args[1];
  const std::string& body = script.args[2];
  const std::string& sender = script.args[3];
  const fs::path readback = script.args[4];
  const Json quirks = platform::read_sim_object(platform::sim_dir() / "osascript.json").value("draft", Json::object());

  Json state = read_mail();
  Json attachments = Json::array();
  for (std::size_t i = 5; i < script.args.size(); ++i) {
    const fs::path file = script.args[i];
    auto bytes = base::files::read(file);
    if (!bytes)
      return execution_error(script, "Mail got an error: The file “" + file.filename().string() + "” couldn’t be opened.", -43);
    if (quirks.value("altered_attachment", false)) *bytes += "\n";
    attachments.push_back({{"id", std::to_string(attachments.size() + 1)},
                           {"name", file.filename().string()},
                           {"data", base::base64(*bytes)}});
  }
  const long long compose_id = state.value("next_compose_id", 1);
  state["next_compose_id"] = compose_id + 1;
  std::string sender_shown = sender;
  if (quirks.value("named_sender", false)) {
    for (const auto& account : list_in(state, "accounts"))
      for (const auto& address : account.value("addresses", Json::array()))
        if (address == sender) sender_shown = account.value("name", std::string()) + " <" + sender + ">";
  }
  const long long id = next_message_id(state);
  const std::string content = quirks.value("crlf", false) ? base::text::replace_all(body, "\n", "\r\n") : body;
  if (quirks.value("appears", true)) {
    list_in(state, "drafts").push_back({{"id", id},
                                        {"subject", subject},
                                        {"content", content},
                                        {"to", Json::array({recipient})},
                                        {"sender", sender_shown},
                                        {"attachments", attachments}});
  }
  save_mail(state);
  if (!quirks.value("appears", true)) {
    print_result({{"compose_id", compose_id}, {"saved", false}});
    return 0;
  }
  Json saved_paths = Json::array(), names = Json::array();
  for (std::size_t i = 0; i < attachments.size(); ++i) {
    const fs::path saved = readback / std::to_string(i + 1);
    base::files::write_atomic(saved, attachment_bytes(attachments[i]));
    saved_paths.push_back(saved.string());
    names.push_back(attachments[i]["name"]);
  }
  print_result({{"id", id},
         {"compose_id", compose_id},
         {"subject", subject},
         {"body", content},
         {"to", Json::array({recipient})},
         {"sender", sender_shown},
         {"attachments", names},
         {"saved_paths", saved_paths},
         {"saved", true}});
  return 0;
}

int mail_attachments(const Script& script) {
  if (int refused = refused_automation(script, "com.apple.mail", "Mail")) return refused;
  if (script.args.empty()) return execution_error(script, "Can’t get item 1 of argv.", -1728);
  Json state = read_mail();
  const Json* message = message_by_id(state, script.args[0]);
  if (!message) return execution_error(script, NO_SUCH_MESSAGE, -2700);
  Json ids = Json::array(), names = Json::array(), sizes = Json::array();
  for (const auto& attachment : message->value("attachments", Json::array())) {
    ids.push_back(attachment.value("id", std::string()));
    names.push_back(attachment.value("name", std::string()));
    sizes.push_back(attachment_bytes(attachment).size());
  }
  print_result({{"message_id", message->value("id", Json())},
         {"subject", message->value("subject", std::string())},
         {"ids", ids},
         {"names", names},
         {"sizes", sizes}});
  return 0;
}

int mail_attachment_save(const Script& script) {
  if (int refused = refused_automation(script, "com.apple.mail", "Mail")) return refused;
  if (script.args.size() < 3) return execution_error(script, "Can’t get item 3 of argv.", -1728);
  Json state = read_mail();
  const Json* message = message_by_id(state, script.args[0]);
  if (!message) return execution_error(script, NO_SUCH_MESSAGE, -2700);
  std::vector<Json> matches;
  for (const auto& attachment : message->value("attachments", Json::array()))
    if (attachment.value("id", std::string()) == script.args[1]) matches.push_back(attachment);
  if (matches.size() != 1) return execution_error(script, "The selected attachment is missing or ambiguous.", -2700);
  try {
    base::files::write_atomic(script.args[2], attachment_bytes(matches.front()));
  } catch (const std::exception& e) {
    return execution_error(script, std::string("Mail got an error: ") + e.what(), -1);
  }
  print_result({{"id", matches.front().value("id", std::string())}, {"name", matches.front().value("name", std::string())}});
  return 0;
}

}  // namespace osascript
