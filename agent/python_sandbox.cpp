#include "agent/python_sandbox.h"

#include <fmt/format.h>
#include <sys/stat.h>

#include <algorithm>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "agent/streamed.h"
#include "base/clock.h"
#include "base/files.h"
#include "base/log.h"
#include "base/process.h"
#include "base/text.h"
#include "base/url.h"
#include "core/app_info.h"
#include "platform/system/system_programs.h"

namespace agent {
namespace {

namespace fs = std::filesystem;
namespace text = base::text;

constexpr std::string_view SANDBOX_EXEC = "/usr/bin/sandbox-exec";
constexpr double KEEP_UNSAVED = 86400;

std::mutex runtime_mutex;
std::vector<std::string> runtime_command;

// Symbolic links resolved, as far as the path exists.
fs::path canonical_or_same(const fs::path& p) {
  std::error_code ec;
  fs::path real = fs::weakly_canonical(p, ec);
  return ec ? p : real;
}

// A path inside a profile string: its quote marks and backslashes escaped.
std::string profile_string(const fs::path& p) {
  std::string out;
  for (char c : p.string()) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

// The script runtime's installation folders and the application's own folder (two levels
// above its executable), each once.
std::string python_clauses() {
  std::vector<std::string> seen;
  std::string out;
  std::vector<fs::path> folders;
  for (std::string_view dir : text::split(SCRIPT_RUNTIME_DIRS, ":"))
    if (!dir.empty()) folders.emplace_back(dir);
  folders.push_back(canonical_or_same(core::own_executable()).parent_path().parent_path());
  for (const fs::path& folder : folders) {
    const std::string real = canonical_or_same(folder).string();
    if (std::find(seen.begin(), seen.end(), real) != seen.end()) continue;
    seen.push_back(real);
    out += (out.empty() ? "" : " ") + fmt::format("(subpath \"{}\")", profile_string(real));
  }
  return out;
}

// The files at the top of the folder other than main.py, with their modification times.
std::map<std::string, fs::file_time_type> top_files(const fs::path& folder) {
  std::map<std::string, fs::file_time_type> out;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    std::error_code e;
    if (!entry.is_regular_file(e) || entry.path().filename() == "main.py") continue;
    const auto when = entry.last_write_time(e);
    if (!e) out[entry.path().filename().string()] = when;
  }
  return out;
}

base::ProcessResult run_confined(const fs::path& work, const fs::path& script, double timeout) {
  base::ProcessOptions options;
  options.argv = {platform::program_path(SANDBOX_EXEC), "-p", sandbox_profile(work)};
  for (const std::string& part : script_runtime()) options.argv.push_back(part);
  options.argv.push_back(script.string());
  options.clear_env = true;
  options.env_set = {{"PATH", "/usr/bin:/bin"},
                     {"HOME", work.string()},
                     {"TMPDIR", work.string()},
                     {"PYTHONDONTWRITEBYTECODE", "1"}};
  // The simulated Mac's sandbox keeps its own variables from the program it confines.
  options.env_set.merge(platform::program_environment());
  options.cwd = work.string();
  return base::run_process(options, {}, timeout);
}

std::string report_of(const base::ProcessResult& result) {
  std::string report = text::valid_utf8(result.out);
  const std::string err = text::valid_utf8(result.err);
  if (!text::strip(err).empty()) report += "\n(stderr)\n" + err;
  const int status = result.signal ? -result.signal : result.exit_code;
  if (status != 0) report += "\n(exit code " + std::to_string(status) + ")";
  const std::size_t length = text::length(report);
  if (length > PYTHON_ROOM)
    report = text::slice(report, 0, static_cast<long>(PYTHON_ROOM)) +
             fmt::format(fmt::runtime(CUT), length - PYTHON_ROOM);
  return report.empty() ? "(printed nothing)" : report;
}

std::string files_written(const fs::path& work,
                          const std::map<std::string, fs::file_time_type>& before) {
  std::vector<std::string> links;
  for (const auto& [name, when] : top_files(work)) {
    auto it = before.find(name);
    if (it != before.end() && it->second == when) continue;
    links.push_back("[" + name + "](" + base::url::file_url((work / name).string()) + ")");
  }
  return links.empty() ? "" : "\n\n(Files written: " + text::join(links, ", ") + ")";
}

// One lock per chat: runs of one chat share its folder and main.py.
std::shared_ptr<std::mutex> chat_lock(const std::string& chat_id) {
  static std::mutex mu;
  static std::map<std::string, std::weak_ptr<std::mutex>> locks;
  std::lock_guard lock(mu);
  auto held = locks[chat_id].lock();
  if (!held) {
    held = std::make_shared<std::mutex>();
    locks[chat_id] = held;
  }
  return held;
}

fs::path chat_folder(const std::string& chat_id) {
  if (chat_id.empty() || chat_id == "." || chat_id == ".." ||
      chat_id.find('/') != std::string::npos || chat_id.find('\0') != std::string::npos)
    throw std::invalid_argument("Not a chat id: " + chat_id);
  base::files::make_private_dir(WORK_PATH());
  const fs::path folder = WORK_PATH() / chat_id;
  base::files::make_private_dir(folder);
  return fs::canonical(folder);
}

}  // namespace

fs::path WORK_PATH() { return base::files::home() / ".kelbrin_work"; }

std::string sandbox_profile(const fs::path& work) {
  const std::map<std::string_view, std::string> values = {
      {"{work}", profile_string(work)},
      {"{home}", profile_string(canonical_or_same(base::files::home()))},
      {"{chats}", profile_string(canonical_or_same(WORK_PATH()))},
      {"{python}", python_clauses()}};
  std::string out;
  std::string_view rest = PYTHON_SANDBOX;
  while (!rest.empty()) {
    auto open = rest.find('{');
    out += rest.substr(0, open);
    if (open == std::string_view::npos) break;
    rest.remove_prefix(open);
    auto close = rest.find('}');
    auto it = values.find(rest.substr(0, close + 1));
    out += it != values.end() ? it->second : std::string(rest.substr(0, close + 1));
    rest.remove_prefix(close + 1);
  }
  return out;
}

std::vector<std::string> script_runtime() {
  std::lock_guard lock(runtime_mutex);
  return runtime_command;
}

void use_script_runtime(std::vector<std::string> command) {
  std::lock_guard lock(runtime_mutex);
  runtime_command = std::move(command);
}

namespace {

// The trial's answer by the sandbox program's path, and the trials running: a caller that may
// not wait sees a running trial as no answer yet.
struct PythonProbes {
  std::mutex mu;
  std::condition_variable done;
  std::map<std::string, bool> answered;
  std::set<std::string> running;
};

PythonProbes& python_probes() {
  static PythonProbes* p = new PythonProbes;
  return *p;
}

bool python_trial_run() {
  try {
    const fs::path work = fs::canonical(base::files::create_private_temp_dir(
        fs::temp_directory_path(), "kelbrin-python-probe-"));
    base::files::write_atomic(work / "main.py", "pass\n");
    const base::ProcessResult result = run_confined(work, work / "main.py", PYTHON_TIMEOUT);
    std::error_code ec;
    fs::remove_all(work, ec);
    if (!result.ok())
      base::log::failed("Confining Python scripts (runPython stays off)",
                        text::strip(text::valid_utf8(result.err + result.out)));
    return result.ok();
  } catch (const std::exception& e) {
    base::log::failed("Confining Python scripts (runPython stays off)", e);
    return false;
  }
}

std::optional<bool> python_probed(bool wait) {
  // A program that names no script runtime has none to confine: started with --python, any
  // other program would run as a whole inside the trial.
  if (script_runtime().empty()) return false;
  const std::string program = platform::program_path(SANDBOX_EXEC);
  PythonProbes& p = python_probes();
  std::unique_lock lock(p.mu);
  if (wait) p.done.wait(lock, [&] { return !p.running.contains(program); });
  if (auto it = p.answered.find(program); it != p.answered.end()) return it->second;
  if (p.running.contains(program)) return std::nullopt;
  p.running.insert(program);
  lock.unlock();
  bool confined = false;
  struct Done {
    PythonProbes& p;
    const std::string& program;
    bool& confined;
    ~Done() {
      {
        std::lock_guard lock(p.mu);
        p.answered[program] = confined;
        p.running.erase(program);
      }
      p.done.notify_all();
    }
  } done{p, program, confined};
  confined = python_trial_run();
  return confined;
}

}  // namespace

bool python_offered() { return *python_probed(true); }

bool python_offered_without_waiting() { return python_probed(false).value_or(false); }

void _forget_trials() {
  PythonProbes& p = python_probes();
  std::unique_lock lock(p.mu);
  p.done.wait(lock, [&] { return p.running.empty(); });
  p.answered.clear();
}

std::string run_python(const std::string& code, const std::optional<std::string>& chat_id,
                       double timeout) {
  if (!python_offered())
    return "Not run: scripts cannot be confined in the sandbox on this Mac, and they never run "
           "outside it.";
  std::shared_ptr<std::mutex> lock_of_chat;
  std::unique_lock<std::mutex> turn;
  fs::path work;
  if (chat_id) {
    lock_of_chat = chat_lock(*chat_id);
    turn = std::unique_lock(*lock_of_chat);
    work = chat_folder(*chat_id);
  } else {
    work = fs::canonical(base::files::create_private_temp_dir(fs::temp_directory_path(),
                                                              "kelbrin-python-"));
  }
  struct Cleanup {
    fs::path dir;
    ~Cleanup() {
      std::error_code ec;
      if (!dir.empty()) fs::remove_all(dir, ec);
    }
  } cleanup{chat_id ? fs::path() : work};

  const auto before = top_files(work);
  base::files::write_atomic(work / "main.py", code);
  const base::ProcessResult result = run_confined(work, work / "main.py", timeout);
  if (result.timed_out)
    return fmt::format("Stopped: still running after {} seconds.", timeout);
  std::string report = report_of(result);
  if (chat_id) report += files_written(work, before);
  return report;
}

void _prune_work(const std::set<std::string>& keep) {
  std::error_code ec;
  fs::directory_iterator entries(WORK_PATH(), ec);
  if (ec) return;
  const double before = base::clock().time() - KEEP_UNSAVED;
  for (const auto& entry : entries) {
    struct stat st {};
    if (keep.count(entry.path().filename().string()) || ::lstat(entry.path().c_str(), &st) != 0)
      continue;
    const double changed = static_cast<double>(st.st_mtim.tv_sec) + st.st_mtim.tv_nsec / 1e9;
    if (changed < before) fs::remove_all(entry.path(), ec);
  }
}

}  // namespace agent
