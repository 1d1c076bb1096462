#include "platform/process_info.h"

#include <sys/statvfs.h>
#include <sys/sysinfo.h>
#include <time.h>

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

}  // namespace platform
