#include "platform/spawn.h"

#include <fcntl.h>
#include <spawn.h>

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

}  // namespace platform
