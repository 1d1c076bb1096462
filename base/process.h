#pragma once
// Child processes started from an argument vector (never a shell) with pipes on stdin,
// stdout and stderr read without deadlock, and time-outs that kill the whole process group.
#include <sys/types.h>

#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace base {

struct ProcessOptions {
  std::vector<std::string> argv;                  // argv[0] looked up on PATH when it has no '/'
  std::map<std::string, std::string> env_set;     // added to or replacing the inherited environment
  std::vector<std::string> env_unset;
  bool clear_env = false;                         // start from an empty environment
  std::string cwd;                                // empty: the current folder
  bool merge_stderr = false;                      // stderr into the stdout pipe
  bool discard_stderr = false;                    // stderr to /dev/null (a long-lived child's log)
  // False when one thread reads stdout (read_line) while another writes: write() then leaves
  // stdout to that reader instead of reading it meanwhile.
  bool read_stdout_while_writing = true;
  bool new_process_group = true;                  // time-outs and kill() reach grandchildren too
};

struct ProcessResult {
  int exit_code = -1;      // exit status, or 128 + signal when killed by one
  int signal = 0;          // the signal that ended it, or 0
  bool timed_out = false;
  std::string out;
  std::string err;
  bool ok() const { return exit_code == 0 && !timed_out; }
};

struct ProcessError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Runs to the end, feeding input to stdin then closing it. timeout <= 0: no limit.
ProcessResult run_process(const ProcessOptions& options, std::string_view input = {},
                          double timeout = 0);

// A running child kept for a conversation over its pipes.
class Child {
 public:
  explicit Child(const ProcessOptions& options);  // throws ProcessError when it cannot start
  ~Child();                                       // kills the group if still running
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  pid_t pid() const;
  // Keeps reading stdout meanwhile, so a child that answers while it reads never stalls us.
  // False once the child's stdin is closed or broken, or when timeout (seconds, < 0 for
  // none) passes before all of data is written. Never raises SIGPIPE.
  bool write(std::string_view data, double timeout = -1);
  void close_stdin();
  // The next line of stdout without its "\n"; nullopt on end of output or when timeout
  // (seconds, < 0 for none) passes. timed_out tells the two apart.
  std::optional<std::string> read_line(double timeout = -1, bool* timed_out = nullptr);
  std::string read_all_stdout(double timeout = -1);
  std::string take_stderr();  // what stderr has written so far (drained in the background)
  bool running();
  // Closes stdin and waits for the exit; on time-out kills the group and reports timed_out.
  // The result holds the stdout not yet read and the stderr not yet taken.
  ProcessResult wait(double timeout = -1);
  void kill(int signal = 9);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The full path of a program found on PATH, or nullopt.
std::optional<std::string> find_program(std::string_view name);

}  // namespace base
