// A script that shows a notification, as a timer's shell runs it once its sleep is over:
//   on run argv
//   display notification (item 1 of argv) with title "<title>" sound name "<sound>"
//   end run
// The simulated Mac has no screen: each notification shown is appended to
// sim_dir()/notifications.jsonl as {"title", "text", "sound"}.
#include "base/files.h"
#include "base/json.h"
#include "base/regex.h"
#include "platform/programs/osascript/scripts.h"
#include "platform/system/sim_dir.h"

namespace osascript {

bool shows_notification(const Script& script) {
  static const base::Regex shown(R"re(^\s*display notification \(item 1 of argv\))re", base::re::MULTILINE);
  return script.name.empty() && shown.contains(script.text);
}

int display_notification(const Script& script) {
  static const base::Regex title(R"re(with title "([^"]*)")re");
  static const base::Regex sound(R"re(sound name "([^"]*)")re");
  if (script.args.empty()) return execution_error(script, "Can’t get item 1 of {}.", -1728);
  auto word = [&](const base::Regex& pattern) {
    auto m = pattern.search(script.text);
    return m ? m->group(1) : std::string();
  };
  base::Json shown{{"title", word(title)}, {"text", script.args[0]}, {"sound", word(sound)}};
  base::files::make_private_dir(platform::sim_dir());
  base::files::append(platform::sim_dir() / "notifications.jsonl", base::dump(shown, {.compact = true, .ensure_ascii = false}) + "\n");
  return 0;
}

}  // namespace osascript
