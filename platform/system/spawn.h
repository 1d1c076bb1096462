#pragma once
// Process spawning: with the responsibility for privacy permissions disclaimed (the new
// process answers for its own permissions instead of its parent's), or detached, as a
// program that outlives whatever started it.
#include <sys/types.h>

#include <string>
#include <vector>

namespace platform {

// Starts program with argv (argv[0] included) and this process's environment, sharing this
// process's standard input, output and error. Returns the child's pid; throws
// std::system_error when it cannot be started.
pid_t spawn_disclaimed(const std::string& program, const std::vector<std::string>& argv);

// Starts program with argv (argv[0] included) and this process's environment in a session of
// its own, its standard streams on /dev/null, so that neither this process's end nor whoever
// reads this process's streams waits for it. Throws std::system_error when it cannot start.
pid_t spawn_detached(const std::string& program, const std::vector<std::string>& argv);

// Starts program like spawn_detached, but through an intermediate process that ends at once,
// so the program is adopted by init: a long-lived caller keeps no child to wait for, however
// long the program runs, and no descriptor of the caller's stays open in it. Throws
// std::system_error, with the program's launch error, when it cannot start.
void spawn_orphaned(const std::string& program, const std::vector<std::string>& argv);

}  // namespace platform
