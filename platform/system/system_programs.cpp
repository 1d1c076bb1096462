#include "build_paths.h"
#include "platform/system/system_programs.h"

#include <cstdlib>
#include <map>
#include <system_error>

#include "base/files.h"
#include "platform/system/sim_dir.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// The macOS programs this simulated Mac has a stand-in for, by the stand-in's name.
const std::map<std::string, std::string, std::less<>>& stand_ins() {
  static const std::map<std::string, std::string, std::less<>> table{
      {"/bin/rm", "rm"},
      {"/sbin/route", "route"},
      {"/usr/bin/caffeinate", "caffeinate"},
      {"/usr/bin/codesign", "codesign"},
      {"/usr/bin/ditto", "ditto"},
      {"/usr/bin/hdiutil", "hdiutil"},
      {"/usr/bin/mdfind", "mdfind"},
      {"/usr/bin/open", "open"},
      {"/usr/bin/osascript", "osascript"},
      {"/usr/bin/pkill", "pkill"},
      {"/usr/bin/pmset", "pmset"},
      {"/usr/bin/sandbox-exec", "sandbox-exec"},
      {"/usr/bin/say", "say"},
      {"/usr/bin/security", "security"},
      {"/usr/bin/textutil", "textutil"},
      {"/usr/sbin/screencapture", "screencapture"},
      {"/usr/sbin/scutil", "scutil"},
      {"/usr/sbin/sysctl", "sysctl"},
      {"/usr/sbin/system_profiler", "system_profiler"},
  };
  return table;
}

fs::path runs_file() { return sim_dir() / "program_runs.jsonl"; }

}  // namespace

fs::path stand_in_dir() {
  if (const char* env = std::getenv("KELBRIN_PROGRAMS"); env != nullptr && *env != '\0')
    return env;
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    const fs::path beside = exe.parent_path() / "programs";
    if (fs::is_directory(beside, ec)) return beside;
  }
  return fs::path(ORVESSA_BINARY_DIR) / "platform" / "programs";
}

std::string program_path(std::string_view macos_path) {
  // Read at each look-up: programs are started rarely and a test may change the table.
  const base::Json table = read_sim_object(sim_dir() / "programs.json");
  auto it = table.find(std::string(macos_path));
  if (it != table.end() && it->is_string()) return it->get<std::string>();
  auto stand_in = stand_ins().find(macos_path);
  if (stand_in != stand_ins().end()) return (stand_in_dir() / stand_in->second).string();
  return std::string(macos_path);
}

std::map<std::string, std::string> program_environment() {
  return {{"KELBRIN_SIM_DIR", sim_dir().string()}};
}

base::ProcessResult run_program(std::string_view macos_path,
                                const std::vector<std::string>& args, double timeout) {
  base::ProcessOptions options;
  options.argv = {program_path(macos_path)};
  options.argv.insert(options.argv.end(), args.begin(), args.end());
  try {
    return base::run_process(options, {}, timeout);
  } catch (const std::exception&) {
    return {};
  }
}

void record_program_run(std::string_view program, const std::vector<std::string>& argv) {
  try {
    base::files::make_private_dir(sim_dir());
    base::Json line{{"program", program}, {"argv", argv}};
    base::files::append(runs_file(), base::dump(line) + "\n");
  } catch (const std::exception&) {
  }
}

namespace sim {

std::vector<std::vector<std::string>> program_runs(std::string_view program) {
  std::vector<std::vector<std::string>> runs;
  for (const auto& line : read_sim_records(runs_file())) {
    if (!program.empty() && line.value("program", std::string()) != program) continue;
    auto argv = line.find("argv");
    if (argv == line.end() || !argv->is_array()) continue;
    std::vector<std::string> args;
    for (const auto& a : *argv)
      if (a.is_string()) args.push_back(a.get<std::string>());
    runs.push_back(std::move(args));
  }
  return runs;
}

}  // namespace sim

}  // namespace platform
