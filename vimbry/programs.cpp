#include "vimbry/programs.h"

#include "base/process.h"
#include "base/text.h"
#include "platform/system/system_programs.h"

namespace vimbry {

namespace {

base::ProcessResult started(const std::string& path, const std::vector<std::string>& arguments) {
  base::ProcessOptions options;
  options.argv.reserve(arguments.size() + 1);
  options.argv.push_back(platform::program_path(path));
  options.argv.insert(options.argv.end(), arguments.begin(), arguments.end());
  options.new_process_group = false;
  return base::run_process(options);
}

}  // namespace

Ran run(const std::string& path, const std::vector<std::string>& arguments) {
  base::ProcessResult result;
  try {
    result = started(path, arguments);
  } catch (const std::exception& e) {
    return {false, e.what()};
  }
  // Only spaces, tabs and line ends: a record separator (character 30) ending a script's
  // output is data, and so is a last field left empty before it.
  auto trimmed = [](const std::string& said) { return base::text::strip_chars(base::text::valid_utf8(said), " \t\r\n"); };
  if (result.exit_code == 0) return {true, trimmed(result.out)};
  return {false, trimmed(result.err)};
}

std::string outputOf(const std::string& path, const std::vector<std::string>& arguments) {
  try {
    return started(path, arguments).out;
  } catch (const std::exception&) {
    return "";
  }
}

Ran osascript(std::string_view script, const std::vector<std::string>& arguments) {
  std::vector<std::string> args = {"-e", std::string(script)};
  args.insert(args.end(), arguments.begin(), arguments.end());
  Ran ran = run("/usr/bin/osascript", args);
  if (ran.said.find("-1743") == std::string::npos) return ran;
  std::string application = script.find("\"Messages\"") != std::string_view::npos ? "Messages"
                            : script.find("\"Notes\"") != std::string_view::npos  ? "Notes"
                                                                                   : "Mail";
  return {false, "Orvessa may not control " + application +
                     ": System Settings, Privacy & Security, Automation"};
}

std::optional<std::string> open(const std::vector<std::string>& arguments) {
  Ran ran = run("/usr/bin/open", arguments);
  if (ran.ok) return std::nullopt;
  return ran.said;
}

}  // namespace vimbry
