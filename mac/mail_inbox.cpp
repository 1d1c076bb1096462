#include "mac/mail_inbox.h"

#include <fmt/format.h>

#include <map>

#include "base/text.h"
#include "mac/script_output.h"

namespace mac {
namespace detail {

const char* const _INBOX_SCRIPT = R"as(-- mail inbox
on run argv
  set wanted to (item 1 of argv) as integer
  set found to ""
  tell application "Mail"
    if item 2 of argv is "1" then
      set picked to (messages of inbox whose read status is false)
    else
      set picked to messages of inbox
    end if
    set n to count of picked
    if n > wanted then set n to wanted
    repeat with i from 1 to n
      set m to item i of picked
      set body to content of m
      if (length of body) > 200 then set body to text 1 thru 200 of body
      set found to found & (id of m) & tab & ((date received of m) as text) & tab & (sender of m) & tab & (subject of m) & tab & body & (ASCII character 30)
    end repeat
  end tell
  return found
end run)as";

namespace {

// What each action does to the message `m`, inside the script that finds it.
const std::map<std::string, std::string>& _MAIL_ACTIONS() {
  static const std::map<std::string, std::string> actions{
      {"read", "set read status of m to true"},
      {"unread", "set read status of m to false"},
      {"flag", "set flagged status of m to true"},
      {"trash", "delete m"},
      {"archive",
       "try\n          move m to mailbox \"Archive\" of account of mailbox of m\n        on error\n"
       "          move m to mailbox \"All Mail\" of account of mailbox of m\n        end try"},
  };
  return actions;
}

std::string action_script(const std::string& name, const std::string& action) {
  return fmt::format(R"as(-- mail action {}
on run argv
  set done to 0
  tell application "Mail"
    repeat with anId in argv
      try
        set m to first message of inbox whose id is (anId as integer)
        {}
        set done to done + 1
      end try
    end repeat
  end tell
  return done
end run)as",
                     name, action);
}

}  // namespace

const char* _mail_action_script(const std::string& action) {
  static const std::map<std::string, std::string> scripts = [] {
    std::map<std::string, std::string> made;
    for (const auto& [name, step] : _MAIL_ACTIONS()) made[name] = action_script(name, step);
    return made;
  }();
  auto it = scripts.find(action);
  if (it == scripts.end()) throw std::invalid_argument("No mail action " + action);
  return it->second.c_str();
}

}  // namespace detail

namespace {

// Runs a Mail script with its arguments; its output, or MailError with Mail's message.
std::string run_mail_script(const char* script, const std::vector<std::string>& args) {
  std::vector<std::string> argv{"-e", script};
  argv.insert(argv.end(), args.begin(), args.end());
  try {
    return detail::program_output("/usr/bin/osascript", argv, MAIL_TIMEOUT, "Mail");
  } catch (const std::runtime_error& e) {
    throw MailError(e.what());
  }
}

}  // namespace

std::vector<core::MailItem> inbox(int count, bool unread) {
  const std::string out = run_mail_script(detail::_INBOX_SCRIPT, {std::to_string(count), unread ? "1" : "0"});
  std::vector<core::MailItem> items;
  for (const auto& fields : detail::script_records(out, 5)) {
    if (fields.size() != 5) continue;
    items.push_back({fields[0], fields[1], fields[2], fields[3],
                     base::text::join(base::text::split_ws(fields[4]), " ")});
  }
  return items;
}

int manage_mail(const std::string& action, const std::vector<std::string>& ids) {
  const std::string said = base::text::strip(run_mail_script(detail::_mail_action_script(action), ids));
  if (said.empty()) return 0;
  try {
    return std::stoi(said);
  } catch (const std::exception&) {
    throw MailError("Mail gave no count: " + said);
  }
}

}  // namespace mac
