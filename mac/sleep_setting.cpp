#include "mac/sleep_setting.h"

#include <string>
#include <vector>

#include "base/regex.h"
#include "platform/system/system_programs.h"

namespace mac {
namespace {

// The one administrator line the program runs: fixed, apart from the digit. Its first line
// names the script.
std::string disable_sleep_script(bool on) {
  return std::string("-- administrator shell\n") +
         "do shell script \"/usr/bin/pmset -a disablesleep " + (on ? "1" : "0") +
         "\" with administrator privileges";
}

}  // namespace

bool sleep_disabled() {
  static const base::Regex setting(R"re(SleepDisabled\s+1)re");
  auto shown = platform::run_program("/usr/bin/pmset", {"-g"});
  return shown.ok() && setting.contains(shown.out);
}

bool set_sleep_disabled(bool on) {
  return platform::run_program("/usr/bin/osascript", {"-e", disable_sleep_script(on)}).ok();
}

}  // namespace mac
