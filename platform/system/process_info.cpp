#include "platform/system/process_info.h"

#include <sys/statvfs.h>
#include <sys/sysinfo.h>
#include <time.h>

#include <algorithm>
#include <charconv>

#include "base/files.h"

namespace platform {

std::uint64_t physical_memory() {
  struct sysinfo info {};
  if (sysinfo(&info) != 0) return 0;
  return static_cast<std::uint64_t>(info.totalram) * info.mem_unit;
}

double system_uptime() {
  // CLOCK_BOOTTIME counts the time asleep too, as the system's uptime does.
  timespec now{};
  if (clock_gettime(CLOCK_BOOTTIME, &now) != 0) return 0;
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

std::optional<VolumeCapacity> volume_capacity(const std::filesystem::path& path) {
  struct statvfs volume {};
  if (statvfs(path.c_str(), &volume) != 0) return std::nullopt;
  // What an unprivileged user may still write is what an important write can count on.
  return VolumeCapacity{static_cast<std::uint64_t>(volume.f_bavail) * volume.f_frsize,
                        static_cast<std::uint64_t>(volume.f_blocks) * volume.f_frsize};
}

std::optional<std::vector<std::string>> command_line(pid_t pid) {
  auto text = base::files::read("/proc/" + std::to_string(pid) + "/cmdline");
  if (!text || text->empty()) return std::nullopt;
  std::vector<std::string> arguments;
  std::size_t start = 0;
  while (start < text->size()) {
    std::size_t stop = text->find('\0', start);
    if (stop == std::string::npos) stop = text->size();
    arguments.push_back(text->substr(start, stop - start));
    start = stop + 1;
  }
  return arguments;
}

std::vector<RunningProcess> running_processes() {
  namespace fs = std::filesystem;
  std::vector<RunningProcess> found;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    pid_t pid = 0;
    auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
    if (error != std::errc() || end != name.data() + name.size()) continue;
    std::error_code gone;
    fs::path executable = fs::read_symlink(entry.path() / "exe", gone);
    if (gone) continue;
    auto arguments = command_line(pid);
    if (!arguments) continue;
    found.push_back(RunningProcess{pid, executable.string(), std::move(*arguments)});
  }
  std::sort(found.begin(), found.end(),
            [](const RunningProcess& a, const RunningProcess& b) { return a.pid < b.pid; });
  return found;
}

}  // namespace platform
