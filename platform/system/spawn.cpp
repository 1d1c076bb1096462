#include "platform/system/spawn.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <system_error>

extern char** environ;

namespace platform {
namespace {

std::vector<char*> c_args(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  return args;
}

}  // namespace

pid_t spawn_disclaimed(const std::string& program, const std::vector<std::string>& argv) {
  auto args = c_args(argv);
  // Linux keeps no responsible-process record, so the disclaim attribute has nothing to set:
  // default attributes give the same process.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, program.c_str(), nullptr, &attributes, args.data(), environ);
  posix_spawnattr_destroy(&attributes);
  if (rc != 0) throw std::system_error(rc, std::generic_category(), "posix_spawn " + program);
  return pid;
}

pid_t spawn_detached(const std::string& program, const std::vector<std::string>& argv) {
  auto args = c_args(argv);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, program.c_str(), &actions, &attributes, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (rc != 0) throw std::system_error(rc, std::generic_category(), "posix_spawn " + program);
  return pid;
}

void spawn_orphaned(const std::string& program, const std::vector<std::string>& argv) {
  auto args = c_args(argv);
  // The program's launch error comes back through this pipe; a successful exec closes it.
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), "pipe");
  pid_t middle = fork();
  if (middle < 0) {
    int error = errno;
    close(report[0]);
    close(report[1]);
    throw std::system_error(error, std::generic_category(), "fork " + program);
  }
  if (middle == 0) {
    // Between fork and exec only async-signal-safe calls: another thread of the parent may
    // have held a lock at the fork. _Fork runs no fork handlers.
    int back = report[1] > 2 ? report[1] : fcntl(report[1], F_DUPFD_CLOEXEC, 3);
    auto fail = [back](int error) {
      (void)!write(back, &error, sizeof error);
      _exit(127);
    };
    if (setsid() < 0) fail(errno);
    pid_t pid = _Fork();
    if (pid < 0) fail(errno);
    if (pid > 0) _exit(0);
    int in = open("/dev/null", O_RDONLY);
    int out = open("/dev/null", O_WRONLY);
    if (in < 0 || out < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(out, 2) < 0) fail(errno);
    if (back > 3) close_range(3, back - 1, 0);
    close_range(back + 1, ~0U, 0);
    execve(program.c_str(), args.data(), environ);
    fail(errno);
  }
  close(report[1]);
  int error = 0;
  ssize_t got = 0;
  do {
    got = read(report[0], &error, sizeof error);
  } while (got < 0 && errno == EINTR);
  close(report[0]);
  while (waitpid(middle, nullptr, 0) < 0 && errno == EINTR) {
  }
  if (got == static_cast<ssize_t>(sizeof error)) {
    throw std::system_error(error, std::generic_category(), "exec " + program);
  }
}

}  // namespace platform
