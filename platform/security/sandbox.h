#pragma once
// The script sandbox (sandbox-exec). A sandbox profile, in the Mac's sandbox language, is
// turned into a bubblewrap command line that confines a program the same way: the profile's
// network, write, read, program and service rules become namespaces and mounts. A rule the
// translation cannot honour is refused, never dropped: nothing runs less confined than its
// profile asks.
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct SandboxError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The bubblewrap arguments (without the program's own path) that run `command` in `cwd`
// confined by `profile`. Throws SandboxError for a profile it cannot read or honour.
std::vector<std::string> sandbox_arguments(std::string_view profile,
                                           const std::vector<std::string>& command,
                                           const std::filesystem::path& cwd);

}  // namespace platform
