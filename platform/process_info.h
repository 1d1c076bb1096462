#pragma once
// What Foundation's ProcessInfo and a volume's resource values tell of the machine itself.
// These are this machine's own figures, read from the kernel.
#include <cstdint>
#include <filesystem>
#include <optional>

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

}  // namespace platform
