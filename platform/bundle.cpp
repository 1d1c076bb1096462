#include "platform/bundle.h"

#include <unistd.h>

#include <array>
#include <mutex>

#include "base/files.h"

namespace platform {
namespace {

constexpr std::string_view IN_BUNDLE = ".app/Contents/MacOS/";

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

std::vector<std::string> process_arguments() {
  {
    std::lock_guard lock(set_mutex);
    if (set_arguments) return *set_arguments;
  }
  std::vector<std::string> arguments;
  auto text = base::files::read("/proc/self/cmdline");
  if (!text) return arguments;
  std::size_t start = 0;
  while (start < text->size()) {
    std::size_t end = text->find('\0', start);
    if (end == std::string::npos) end = text->size();
    arguments.push_back(text->substr(start, end - start));
    start = end + 1;
  }
  return arguments;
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
