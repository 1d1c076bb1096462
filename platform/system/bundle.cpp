#include "platform/system/bundle.h"

#include <unistd.h>

#include <array>
#include <mutex>

#include "platform/system/file_manager.h"
#include "platform/system/process_info.h"

namespace platform {
namespace {

constexpr std::string_view IN_BUNDLE = ".app/Contents/MacOS/";

struct InstalledProgram {
  std::string_view macos_path;
  std::string_view local_path;
};
constexpr InstalledProgram INSTALLED[] = {
    {"/Applications/Google Chrome.app/Contents/MacOS/Google Chrome", "/usr/lib/chromium/chromium"},
};

std::mutex set_mutex;
std::optional<std::string> set_path;
std::optional<std::vector<std::string>> set_arguments;

}  // namespace

std::string main_bundle_executable_path() {
  {
    std::lock_guard lock(set_mutex);
    if (set_path) return *set_path;
  }
  std::array<char, 4096> buf{};
  ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n <= 0) return "";
  return std::string(buf.data(), static_cast<std::size_t>(n));
}

std::string main_bundle_path() {
  std::string executable = main_bundle_executable_path();
  if (auto at = executable.rfind(IN_BUNDLE); at != std::string::npos)
    return executable.substr(0, at + 4);
  auto slash = executable.rfind('/');
  if (slash == std::string::npos) return "";
  return slash == 0 ? "/" : executable.substr(0, slash);
}

std::string application_executable(std::string_view macos_executable_path) {
  for (const auto& program : INSTALLED)
    if (program.macos_path == macos_executable_path) return std::string(program.local_path);
  return file_manager::local_path(macos_executable_path).string();
}

std::vector<std::string> process_arguments() {
  {
    std::lock_guard lock(set_mutex);
    if (set_arguments) return *set_arguments;
  }
  return command_line(getpid()).value_or(std::vector<std::string>{});
}

}  // namespace platform

namespace platform::sim {

void set_main_bundle_executable_path(std::optional<std::string> path) {
  std::lock_guard lock(set_mutex);
  set_path = std::move(path);
}

void set_process_arguments(std::optional<std::vector<std::string>> arguments) {
  std::lock_guard lock(set_mutex);
  set_arguments = std::move(arguments);
}

}  // namespace platform::sim
