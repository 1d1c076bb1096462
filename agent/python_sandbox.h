#pragma once
// Python programs the model writes, run under the Mac's sandbox: one working folder per chat
// that persists from one run to the next, and a report of what the program printed, its
// error stream and exit status, and links to the files it wrote.
//
// Model code never runs unconfined: where the sandbox cannot confine a trial run,
// `python_offered` is false, the tool is not offered and a run is refused.
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace agent {

// ~/.kelbrin_work: one folder per chat id, holding main.py and the files the programs wrote.
std::filesystem::path WORK_PATH();
inline constexpr double PYTHON_TIMEOUT = 30;
inline constexpr std::size_t PYTHON_ROOM = 20000;
// The sandbox profile; {work}, {home}, {chats} and {python} are filled in for each run.
inline constexpr std::string_view PYTHON_SANDBOX =
    "(version 1)\n"
    "(allow default)\n"
    "(deny network*)\n"
    "(deny appleevent-send)\n"
    "(deny mach-lookup (global-name \"com.apple.SecurityServer\") (global-name "
    "\"com.apple.pasteboard.1\")\n"
    "  (global-name \"com.apple.coreservices.launchservicesd\") (global-name "
    "\"com.apple.lsd.mapdb\"))\n"
    "(deny process-exec (literal \"/usr/bin/open\") (literal \"/usr/bin/osascript\") (literal "
    "\"/usr/bin/security\"))\n"
    "(deny file-write*)\n"
    "(allow file-write* (subpath \"{work}\") (literal \"/dev/null\"))\n"
    "(deny file-read-data (subpath \"{home}\") (subpath \"/Volumes\") (subpath \"{chats}\"))\n"
    "(allow file-read-data (subpath \"{work}\") {python})\n";

// The profile for a run in `work` (a canonical path), placeholders filled with canonical paths.
std::string sandbox_profile(const std::filesystem::path& work);

// The program and leading arguments that run a script as the main program: the application
// names its own executable and "--python" at start-up, a test or a benchmark the script
// runtime built beside it. None named (empty): scripts are not offered.
std::vector<std::string> script_runtime();
void use_script_runtime(std::vector<std::string> command);

// Whether scripts can be run confined here: a trial run under the sandbox, once per process
// for each sandbox program the path table names; a caller meanwhile waits for its answer.
bool python_offered();
// The same without waiting on a trial another thread runs (the launch's, while the first chat
// turn offers its tools): false until that trial answers. With none run yet, it runs one.
bool python_offered_without_waiting();

// Runs the code as main.py in the chat's folder (a temporary one, deleted afterwards, without
// a chat id) and gives the report. The program's own failures are in the report, never raised;
// a folder or main.py that cannot be written raises std::system_error. Runs of one chat take
// turns: they share its folder and main.py.
std::string run_python(const std::string& code, const std::optional<std::string>& chat_id,
                       double timeout = PYTHON_TIMEOUT);

// Forgets every trial's answer, as a fresh start of the program (the first turn's benchmark).
void _forget_trials();

// Deletes the folders of WORK_PATH that belong to no kept chat and were last changed more than
// a day ago. Never raises.
void _prune_work(const std::set<std::string>& keep);

}  // namespace agent
