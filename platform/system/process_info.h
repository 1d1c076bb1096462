#pragma once
// What Foundation's ProcessInfo and a volume's resource values tell of the machine itself.
// These are this machine's own figures, read from the kernel.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace platform {

// ProcessInfo.processInfo.physicalMemory: bytes of RAM.
std::uint64_t physical_memory();

// ProcessInfo.processInfo.systemUptime: seconds since the system started.
double system_uptime();

// The URL resource values volumeAvailableCapacityForImportantUsage and volumeTotalCapacity of
// the volume that holds the path, in bytes; none when the volume cannot be read.
struct VolumeCapacity {
  std::uint64_t available = 0;
  std::uint64_t total = 0;
};
std::optional<VolumeCapacity> volume_capacity(const std::filesystem::path& path);

// A running process as the process list shows it: the executable's resolved path and the
// arguments it was started with, its own name first.
struct RunningProcess {
  pid_t pid = 0;
  std::string executable;
  std::vector<std::string> arguments;
};
// The arguments a running process was started with, its own name first; none when it is gone
// or cannot be inspected.
std::optional<std::vector<std::string>> command_line(pid_t pid);

// Every running process whose executable and arguments can be read, in pid order; processes
// that vanish while listed or cannot be inspected are left out.
std::vector<RunningProcess> running_processes();

}  // namespace platform
