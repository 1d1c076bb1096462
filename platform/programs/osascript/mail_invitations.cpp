// "-- mail sender" and "-- mail invite": the simulated Mac's Mail account and the invitations
// it sends. The account's sender is sim_dir()/mail.json's "sender", as Mail writes it
// ("Name <address>" or the address alone); an invitation sent is appended to
// sim_dir()/mail_sent.jsonl as {"recipients": [...], "subject", "content",
// "attachment": {"name", "text"}}.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "base/files.h"
#include "base/json.h"
#include "base/text.h"
#include "platform/programs/osascript/scripts.h"
#include "platform/system/sim_dir.h"

namespace osascript {

int mail_sender(const Script& script) {
  if (int refused = refused_automation(script, "com.apple.mail", "Mail")) return refused;
  std::string sender = platform::read_sim_object(platform::sim_dir() / "mail.json").value("sender", std::string());
  if (sender.empty()) return execution_error(script, "Mail got an error: There is no account to send from.", -1728);
  // As the script does: from after the first "<" to before the last character.
  if (std::size_t open = sender.find('<'); open != std::string::npos) {
    sender = open + 1 < sender.size() - 1 ? sender.substr(open + 1, sender.size() - 1 - (open + 1)) : "";
  }
  std::printf("%s\n", sender.c_str());
  return 0;
}

int mail_invite(const Script& script) {
  if (int refused = refused_automation(script, "com.apple.mail", "Mail")) return refused;
  if (script.args.size() < 4) return execution_error(script, "Can’t get item 4 of argv.", -1728);
  base::Json recipients = base::Json::array();
  for (const auto& line : base::text::split(script.args[0], "\n")) {
    if (line.empty()) continue;
    if (line.find('@') == std::string::npos) {
      return execution_error(script, "Mail got an error: The address “" + line + "” is not valid.", -2700);
    }
    recipients.push_back(line);
  }
  const std::filesystem::path attached = script.args[3];
  auto text = base::files::read(attached);
  if (!text) {
    return execution_error(script, "Mail got an error: The file “" + attached.filename().string() + "” couldn’t be opened.",
                           -43);
  }
  base::Json sent = {{"recipients", recipients},
                     {"subject", script.args[1]},
                     {"content", script.args[2]},
                     {"attachment", {{"name", attached.filename().string()}, {"text", *text}}}};
  base::files::append(platform::sim_dir() / "mail_sent.jsonl",
                      base::dump(sent, {.compact = true, .ensure_ascii = false}) + "\n");
  return 0;
}

}  // namespace osascript
