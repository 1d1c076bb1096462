#pragma once
// The system programs the Mac ships (osascript, open, security, pmset, say...), each named by
// its macOS path. The simulated Mac looks each up in a path table: the programs it has a
// stand-in for map to that stand-in (see stand_in_dir), and the table sim_dir()/programs.json,
// an object from the macOS path to the program to start instead, overrides them:
//   {"/usr/bin/osascript": "/path/to/fake-osascript"}
// A program neither names keeps its macOS path (and so fails to start here).
//
// Each stand-in appends what it was started with to sim_dir()/program_runs.jsonl, one JSON
// object a line: {"program": "<name>", "argv": [...]} (argv without the program itself).
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/process.h"

namespace platform {

std::string program_path(std::string_view macos_path);

// Runs a system program, by its macOS path, to its end; the arguments go to it one by one,
// never through a shell. One that cannot start gives a failed result with no output. With a
// `timeout` (seconds, > 0), one still running then is killed and reported as timed out.
base::ProcessResult run_program(std::string_view macos_path, const std::vector<std::string>& args,
                                double timeout = 0);

// Where the stand-ins are: $KELBRIN_PROGRAMS when set, else a "programs" folder beside the
// running executable when it exists, else the build tree's.
std::filesystem::path stand_in_dir();

// A stand-in's record of its start; never fails its caller (a program runs on without it).
void record_program_run(std::string_view program, const std::vector<std::string>& argv);

namespace sim {

// The argument vectors a stand-in was started with, in order ("" for every program).
std::vector<std::vector<std::string>> program_runs(std::string_view program = "");

}  // namespace sim

// What a system program started with an environment of the caller's choosing must still be
// given to find the simulated Mac (its state folder). Empty on a real Mac.
std::map<std::string, std::string> program_environment();

}  // namespace platform
