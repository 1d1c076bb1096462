// Our own posix_spawn + poll wrapper: Boost.Process 1.74 deadlocks when reading two pipes
// synchronously and leaves grandchildren running after terminate() on a time-out.
#include "base/process.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>

#include <fmt/format.h>

#include "base/unique_fd.h"

extern char** environ;

namespace base {
namespace {

// Child processes run in real time, so their waits use the steady clock rather than the
// injectable one: a test clock cannot make a real child finish sooner.
using SteadyClock = std::chrono::steady_clock;

class Deadline {
 public:
  static Deadline after(double seconds) {
    Deadline d;
    if (seconds >= 0) {
      d.at_ = SteadyClock::now() + std::chrono::duration_cast<SteadyClock::duration>(
                                       std::chrono::duration<double>(seconds));
    }
    return d;
  }
  bool none() const { return !at_; }
  bool passed() const { return at_ && SteadyClock::now() >= *at_; }
  // Milliseconds left for poll(): -1 when there is no deadline, never negative otherwise.
  int poll_ms() const {
    if (!at_) return -1;
    auto left = std::chrono::duration<double, std::milli>(*at_ - SteadyClock::now()).count();
    return static_cast<int>(std::clamp(std::ceil(left), 0.0, 2'000'000'000.0));
  }
  double seconds_left() const {
    if (!at_) return -1;
    return std::max(0.0, std::chrono::duration<double>(*at_ - SteadyClock::now()).count());
  }

 private:
  std::optional<SteadyClock::time_point> at_;
};

struct Pipe {
  Fd read, write;
};

Pipe make_pipe() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    throw ProcessError(fmt::format("cannot make a pipe: {}", std::strerror(errno)));
  }
  return {Fd(fds[0]), Fd(fds[1])};
}

void set_nonblocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

// Writes with SIGPIPE blocked in this thread only: a child that closed its stdin gives EPIPE
// instead of killing the program, and the process-wide disposition stays as the program set
// it. A SIGPIPE the write left pending is consumed before the mask is restored.
ssize_t write_without_sigpipe(int fd, const char* data, size_t size) {
  sigset_t pipe_only, old_mask, pending;
  sigemptyset(&pipe_only);
  sigaddset(&pipe_only, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_only, &old_mask);
  sigpending(&pending);
  const bool was_pending = sigismember(&pending, SIGPIPE);
  ssize_t written = ::write(fd, data, size);
  const int saved_errno = errno;
  if (written < 0 && saved_errno == EPIPE && !was_pending) {
    const timespec no_wait{};
    while (sigtimedwait(&pipe_only, nullptr, &no_wait) < 0 && errno == EINTR) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
  errno = saved_errno;
  return written;
}

bool is_executable_file(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::optional<std::string> search_path(std::string_view name, std::string_view path_list) {
  if (name.empty()) return std::nullopt;
  if (name.find('/') != std::string_view::npos) {
    std::string path(name);
    return is_executable_file(path) ? std::optional(path) : std::nullopt;
  }
  size_t start = 0;
  while (start <= path_list.size()) {
    size_t end = path_list.find(':', start);
    if (end == std::string_view::npos) end = path_list.size();
    std::string dir(path_list.substr(start, end - start));
    std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + std::string(name);
    if (is_executable_file(candidate)) return candidate;
    start = end + 1;
  }
  return std::nullopt;
}

std::vector<std::string> child_environment(const ProcessOptions& options) {
  std::vector<std::string> env;
  if (!options.clear_env) {
    for (char** e = environ; e && *e; ++e) env.emplace_back(*e);
  }
  auto drop = [&env](std::string_view name) {
    std::erase_if(env, [name](const std::string& entry) {
      return entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 &&
             entry[name.size()] == '=';
    });
  };
  for (const auto& name : options.env_unset) drop(name);
  for (const auto& [name, value] : options.env_set) {
    drop(name);
    env.push_back(name + "=" + value);
  }
  return env;
}

// A program is looked up on the PATH the child will have, as a shell would for `PATH=... cmd`.
std::string resolve_program(const std::string& name, const std::vector<std::string>& env) {
  std::string path_list;
  auto in_env = std::find_if(env.begin(), env.end(),
                             [](const std::string& e) { return e.rfind("PATH=", 0) == 0; });
  if (in_env != env.end()) {
    path_list = in_env->substr(5);
  } else if (const char* inherited = std::getenv("PATH")) {
    path_list = inherited;
  } else {
    path_list = "/usr/local/bin:/usr/bin:/bin";
  }
  auto found = search_path(name, path_list);
  if (!found) throw ProcessError(fmt::format("cannot start {}: program not found", name));
  return *found;
}

ProcessResult status_result(int status) {
  ProcessResult r;
  if (WIFEXITED(status)) {
    r.exit_code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    r.signal = WTERMSIG(status);
    r.exit_code = 128 + r.signal;
  }
  return r;
}

}  // namespace

struct Child::Impl {
  pid_t pid = -1;
  bool own_group = true;
  bool reaped = false;
  int status = 0;

  Fd in, out, err;
  std::string out_buffer;
  bool out_eof = false;
  bool read_while_writing = true;

  Fd stop_drain;  // eventfd that tells the stderr thread to take what is left and end
  std::thread drain;
  std::mutex err_mutex;
  std::string err_buffer;

  void start(const ProcessOptions& options);
  void drain_stderr();
  void stop_stderr_drain();

  // One read of stdout, waiting at most until deadline; false when the deadline passed.
  bool read_stdout_once(const Deadline& deadline);
  void read_stdout_available();
  bool read_stdout_to_end(const Deadline& deadline);
  bool write_stdin(std::string_view data, const Deadline& deadline);

  bool try_reap();
  bool reap_until(const Deadline& deadline);
  void signal_children(int sig);
};

void Child::Impl::start(const ProcessOptions& options) {
  if (options.argv.empty()) throw ProcessError("cannot start a process without a program");
  std::vector<std::string> env = child_environment(options);
  std::string program = resolve_program(options.argv[0], env);

  const bool drained = !options.merge_stderr && !options.discard_stderr;
  read_while_writing = options.read_stdout_while_writing;
  if (drained) {
    stop_drain = Fd(::eventfd(0, EFD_CLOEXEC));
    if (!stop_drain) throw ProcessError(fmt::format("cannot make an eventfd: {}", std::strerror(errno)));
  }
  Pipe stdin_pipe = make_pipe();
  Pipe stdout_pipe = make_pipe();
  Pipe stderr_pipe;
  if (drained) stderr_pipe = make_pipe();

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // dup2 clears close-on-exec on the copies; every other end of our pipes closes at exec.
  posix_spawn_file_actions_adddup2(&actions, stdin_pipe.read.get(), 0);
  posix_spawn_file_actions_adddup2(&actions, stdout_pipe.write.get(), 1);
  if (options.discard_stderr && !options.merge_stderr) {
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  } else {
    posix_spawn_file_actions_adddup2(
        &actions, options.merge_stderr ? stdout_pipe.write.get() : stderr_pipe.write.get(), 2);
  }
  if (!options.cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, options.cwd.c_str());

  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  if (options.new_process_group) {
    flags |= POSIX_SPAWN_SETPGROUP;
    posix_spawnattr_setpgroup(&attr, 0);
  }
  posix_spawnattr_setflags(&attr, flags);
  sigset_t none, defaults;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attr, &none);
  // An ignored SIGPIPE would survive exec and change how the child's own pipelines end.
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attr, &defaults);

  std::vector<char*> argv;
  for (const auto& a : options.argv) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  int rc = posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) {
    pid = -1;
    std::string where = options.cwd.empty() ? "" : fmt::format(" in {}", options.cwd);
    throw ProcessError(fmt::format("cannot start {}{}: {}", program, where, std::strerror(rc)));
  }
  own_group = options.new_process_group;

  in = std::move(stdin_pipe.write);
  out = std::move(stdout_pipe.read);
  set_nonblocking(in.get());
  set_nonblocking(out.get());
  if (drained) {
    err = std::move(stderr_pipe.read);
    set_nonblocking(err.get());
    drain = std::thread([this] { drain_stderr(); });
  }
}

// A background reader for stderr, so a child that fills it while we wait on stdout (or on
// its exit) never blocks.
void Child::Impl::drain_stderr() {
  char buffer[65536];
  auto read_some = [&]() -> ssize_t {
    ssize_t n = ::read(err.get(), buffer, sizeof buffer);
    if (n > 0) {
      std::lock_guard lock(err_mutex);
      err_buffer.append(buffer, static_cast<size_t>(n));
    }
    return n;
  };
  pollfd fds[2] = {{err.get(), POLLIN, 0}, {stop_drain.get(), POLLIN, 0}};
  for (;;) {
    int ready = ::poll(fds, 2, -1);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents) {
      while (read_some() > 0) {
      }
      return;
    }
    if (fds[0].revents) {
      ssize_t n = read_some();
      if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) return;
    }
  }
}

void Child::Impl::stop_stderr_drain() {
  if (!drain.joinable()) return;
  uint64_t one = 1;
  [[maybe_unused]] ssize_t n = ::write(stop_drain.get(), &one, sizeof one);
  drain.join();
  err.reset();
  stop_drain.reset();
}

bool Child::Impl::read_stdout_once(const Deadline& deadline) {
  if (out_eof) return true;
  pollfd fd{out.get(), POLLIN, 0};
  int ready = ::poll(&fd, 1, deadline.poll_ms());
  if (ready < 0 && errno == EINTR) return !deadline.passed();
  if (ready == 0) return false;
  read_stdout_available();
  return true;
}

void Child::Impl::read_stdout_available() {
  char buffer[65536];
  while (!out_eof) {
    ssize_t n = ::read(out.get(), buffer, sizeof buffer);
    if (n > 0) {
      out_buffer.append(buffer, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return;
    out_eof = true;
    out.reset();
  }
}

bool Child::Impl::read_stdout_to_end(const Deadline& deadline) {
  while (!out_eof) {
    if (!read_stdout_once(deadline)) return false;
  }
  return true;
}

bool Child::Impl::write_stdin(std::string_view data, const Deadline& deadline) {
  size_t done = 0;
  while (done < data.size()) {
    if (!in) return false;
    // Another thread's reader owns stdout, its descriptor included, when not read_while_writing.
    const bool watch_stdout = read_while_writing && !out_eof;
    pollfd fds[2] = {{in.get(), POLLOUT, 0}, {watch_stdout ? out.get() : -1, POLLIN, 0}};
    nfds_t count = watch_stdout ? 2 : 1;
    int ready = ::poll(fds, count, deadline.poll_ms());
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    if (count == 2 && fds[1].revents) read_stdout_available();
    if (!fds[0].revents) continue;
    ssize_t n = write_without_sigpipe(in.get(), data.data() + done, data.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
      in.reset();  // EPIPE: the child closed its stdin or ended
      return false;
    }
  }
  return true;
}

bool Child::Impl::try_reap() {
  if (reaped) return true;
  int st = 0;
  pid_t r = ::waitpid(pid, &st, WNOHANG);
  if (r == pid) {
    status = st;
    reaped = true;
  }
  return reaped;
}

bool Child::Impl::reap_until(const Deadline& deadline) {
  if (deadline.none()) {
    while (!reaped) {
      int st = 0;
      pid_t r = ::waitpid(pid, &st, 0);
      if (r == pid) {
        status = st;
        reaped = true;
      } else if (r < 0 && errno != EINTR) {
        return false;
      }
    }
    return true;
  }
  // waitpid has no time-out: poll it with a short, growing pause.
  auto pause = std::chrono::milliseconds(1);
  while (!try_reap()) {
    double left = deadline.seconds_left();
    if (left <= 0) return false;
    std::this_thread::sleep_for(std::min<std::chrono::duration<double>>(pause, std::chrono::duration<double>(left)));
    pause = std::min(pause * 2, std::chrono::milliseconds(50));
  }
  return true;
}

void Child::Impl::signal_children(int sig) {
  // Once reaped, the pid may belong to someone else: never signal it again.
  if (reaped || pid <= 0) return;
  ::kill(own_group ? -pid : pid, sig);
}

Child::Child(const ProcessOptions& options) : impl_(std::make_unique<Impl>()) {
  try {
    impl_->start(options);
  } catch (...) {
    impl_->signal_children(SIGKILL);  // started, but its stderr reader could not be
    if (impl_->pid > 0) impl_->reap_until(Deadline::after(-1));
    throw;
  }
}

Child::~Child() {
  if (impl_->pid > 0 && !impl_->reaped) {
    impl_->signal_children(SIGKILL);
    impl_->reap_until(Deadline::after(-1));
  }
  impl_->stop_stderr_drain();
}

pid_t Child::pid() const { return impl_->pid; }

bool Child::write(std::string_view data, double timeout) {
  return impl_->write_stdin(data, Deadline::after(timeout));
}

void Child::close_stdin() { impl_->in.reset(); }

std::optional<std::string> Child::read_line(double timeout, bool* timed_out) {
  if (timed_out) *timed_out = false;
  Deadline deadline = Deadline::after(timeout);
  auto& buffer = impl_->out_buffer;
  for (;;) {
    size_t newline = buffer.find('\n');
    if (newline != std::string::npos) {
      std::string line = buffer.substr(0, newline);
      buffer.erase(0, newline + 1);
      return line;
    }
    if (impl_->out_eof) {
      if (buffer.empty()) return std::nullopt;
      return std::exchange(buffer, {});
    }
    if (!impl_->read_stdout_once(deadline)) {
      if (timed_out) *timed_out = true;
      return std::nullopt;
    }
  }
}

std::string Child::read_all_stdout(double timeout) {
  impl_->read_stdout_to_end(Deadline::after(timeout));
  return std::exchange(impl_->out_buffer, {});
}

std::string Child::take_stderr() {
  std::lock_guard lock(impl_->err_mutex);
  return std::exchange(impl_->err_buffer, {});
}

bool Child::running() { return !impl_->try_reap(); }

ProcessResult Child::wait(double timeout) {
  Deadline deadline = Deadline::after(timeout);
  close_stdin();
  bool finished = impl_->read_stdout_to_end(deadline) && impl_->reap_until(deadline);
  if (!finished) {
    impl_->signal_children(SIGKILL);
    impl_->reap_until(Deadline::after(-1));
    impl_->read_stdout_available();
  }
  impl_->stop_stderr_drain();
  ProcessResult result = status_result(impl_->status);
  result.timed_out = !finished;
  result.out = std::exchange(impl_->out_buffer, {});
  result.err = take_stderr();
  return result;
}

void Child::kill(int signal) { impl_->signal_children(signal); }

ProcessResult run_process(const ProcessOptions& options, std::string_view input, double timeout) {
  Deadline deadline = Deadline::after(timeout > 0 ? timeout : -1);
  Child child(options);
  if (!input.empty()) child.write(input, deadline.seconds_left());
  return child.wait(deadline.seconds_left());
}

std::optional<std::string> find_program(std::string_view name) {
  const char* path = std::getenv("PATH");
  return search_path(name, path ? path : "/usr/local/bin:/usr/bin:/bin");
}

}  // namespace base
