// `do shell script "<command>" with administrator privileges`, after the password prompt.
#include <cstdio>

#include "base/process.h"
#include "base/regex.h"
#include "platform/programs/osascript/scripts.h"
#include "platform/system/sim_dir.h"
#include "platform/system/system_programs.h"

namespace osascript {
namespace {

constexpr int USER_CANCELED = -128;

bool cancelled_by_user() {
  auto answers = platform::read_sim_object(platform::sim_dir() / "osascript.json");
  return answers.value("administrator", std::string("allow")) == "cancel";
}

}  // namespace

int administrator_shell(const Script& script) {
  static const base::Regex line(
      R"re(do shell script "([^"\\]*)" with administrator privileges\s*)re");
  auto found = line.fullmatch(script.body);
  if (!found) return execution_error(script, "The script is not an administrator shell line.", -2741);
  if (cancelled_by_user()) return execution_error(script, "User canceled.", USER_CANCELED);
  // The command's words are run as they are, without a shell: this stand-in takes only
  // plain words, and finds a macOS program through the simulated Mac's path table.
  static const base::Regex plain_words(R"re([A-Za-z0-9_./=:-]+( [A-Za-z0-9_./=:-]+)*)re");
  std::string command = found->group(1);
  if (!plain_words.fullmatch(command))
    return execution_error(script, "This simulated Mac runs only plain commands.", 1);
  base::ProcessOptions options;
  std::size_t start = 0;
  while (start <= command.size()) {
    std::size_t space = command.find(' ', start);
    if (space == std::string::npos) space = command.size();
    options.argv.push_back(command.substr(start, space - start));
    start = space + 1;
  }
  options.argv[0] = platform::program_path(options.argv[0]);
  base::ProcessResult ran;
  try {
    ran = base::run_process(options);
  } catch (const std::exception& e) {
    return execution_error(script, e.what(), 127);
  }
  if (!ran.ok()) {
    std::string said = ran.err.empty() ? ran.out : ran.err;
    while (!said.empty() && (said.back() == '\n' || said.back() == '\r')) said.pop_back();
    return execution_error(script, said, ran.exit_code);
  }
  // do shell script gives the output without its last line end; osascript prints the result.
  std::string out = ran.out;
  while (!out.empty() && out.back() == '\n') out.pop_back();
  std::printf("%s\n", out.c_str());
  return 0;
}

}  // namespace osascript
