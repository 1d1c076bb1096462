// "-- mail read" and "-- mail send": the simulated Mac's Mail, its inbox kept in
// sim_dir()/mail.json, {"inbox": [{"received": <epoch seconds>, "sender": "...", "subject": "...",
// "content": "...", "read": false}]}, newest first as Mail lists it; what it sends is appended
// to sim_dir()/mail_sent.jsonl as {"to", "subject", "content"}.
#include <cstdio>
#include <filesystem>
#include <string>

#include "base/clock.h"
#include "base/files.h"
#include "base/json.h"
#include "base/text.h"
#include "platform/programs/osascript/scripts.h"
#include "platform/stores/privacy.h"
#include "platform/system/sim_dir.h"

namespace osascript {
namespace {

constexpr std::size_t found_messages_at_most = 8;
constexpr std::size_t found_content_at_most = 300;

namespace fs = std::filesystem;


fs::path mail_file() { return platform::sim_dir() / "mail.json"; }

}  // namespace

base::Json read_mail() { return platform::read_sim_object(mail_file()); }

void save_mail(const base::Json& state) {
  base::files::write_atomic(mail_file(), base::dump(state, {.ensure_ascii = false}));
}

base::Json& list_in(base::Json& state, const char* key) {
  if (!state.contains(key) || !state[key].is_array()) state[key] = base::Json::array();
  return state[key];
}

std::string date_text(double epoch) { return base::format_local(epoch, "%A, %d %B %Y at %H:%M:%S"); }

int refused_automation(const Script& script, std::string_view bundle_id, const std::string& application) {
  if (platform::privacy::determine_permission_to_automate(bundle_id, false) != platform::privacy::errAEEventNotPermitted)
    return 0;
  return execution_error(script, "Not authorized to send Apple events to " + application + ".",
                         platform::privacy::errAEEventNotPermitted);
}

int mail_read(const Script& script) {
  if (int refused = refused_automation(script, "com.apple.mail", "Mail")) return refused;
  if (script.args.size() < 2) return execution_error(script, "Can’t get item 2 of argv.", -1728);
  const std::string& searched = script.args[0];
  const bool unread_only = script.args[1] == "1";
  auto kept = read_mail();
  auto inbox = kept.find("inbox");
  std::string output;
  std::size_t found = 0;
  if (inbox != kept.end() && inbox->is_array()) {
    for (const auto& message : *inbox) {
      if (found == found_messages_at_most) break;
      if (!message.is_object()) continue;
      std::string sender = message.value("sender", std::string());
      std::string subject = message.value("subject", std::string());
      if (unread_only && message.value("read", false)) continue;
      if (!searched.empty() && !contains(subject, searched) && !contains(sender, searched)) continue;
      ++found;
      std::string content = base::text::grapheme_prefix(message.value("content", std::string()), found_content_at_most);
      output += date_text(message.value("received", 0.0)) + "\t" + sender +
                "\t" + subject + "\t" + content + "\x1e";
    }
  }
  std::printf("%s\n", output.c_str());
  return 0;
}

int mail_send(const Script& script) {
  if (int refused = refused_automation(script, "com.apple.mail", "Mail")) return refused;
  if (script.args.size() < 3) return execution_error(script, "Can’t get item 3 of argv.", -1728);
  if (script.args[0].find('@') == std::string::npos) {
    return execution_error(script, "Mail got an error: The address “" + script.args[0] + "” is not valid.", -2700);
  }
  base::Json sent = {{"to", script.args[0]}, {"subject", script.args[1]}, {"content", script.args[2]}};
  base::files::append(platform::sim_dir() / "mail_sent.jsonl", base::dump(sent, {.compact = true, .ensure_ascii = false}) + "\n");
  return 0;
}

}  // namespace osascript
