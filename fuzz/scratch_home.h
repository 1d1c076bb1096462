#pragma once
// A private folder made once per harness process, standing for the home folder (HOME) and the
// simulated Mac's state (KELBRIN_SIM_DIR), so that the parsers read their files where the
// program keeps them. Each input starts from an empty folder.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string_view>

#include "base/clock.h"
#include "base/log.h"
#include "testing/fixtures/temp_home_folder.h"
#include "testing/fixtures/time_zone.h"

namespace fuzz {

// Made by make_scratch_home, removed with what it holds when the harness ends.
inline std::optional<testing::TempHome>& scratch() {
  static std::optional<testing::TempHome> home;
  return home;
}

inline const std::filesystem::path& scratch_home() { return scratch()->path(); }

// Called from LLVMFuzzerInitialize; the folder goes when the run ends. The parsers' log lines
// about what they skipped are kept quiet: one per input would slow the run down.
inline void make_scratch_home(const char* name) {
  scratch().emplace(name);
  setenv("KELBRIN_SIM_DIR", (scratch_home() / "sim").c_str(), 1);
  base::log::set_sink([](std::string_view) {});
}

// Empties the folder for the next input.
inline void clear_scratch_home() {
  for (const auto& entry : std::filesystem::directory_iterator(scratch_home()))
    std::filesystem::remove_all(entry.path());
}

// The clock stopped at a moment shortly after the seed corpora's dated rows, so that readers
// that keep only recent rows read the same ones on every run.
inline void stop_clock() {
  base::set_clock(std::make_shared<base::TestClock>(1'796'083'200.0));  // 1 December 2026, UTC
}

// The zone local times are read in, set once for the whole run: it is put back only as the
// harness ends.
inline void set_time_zone(const char* zone) {
  static testing::ScopedTimeZone kept;
  kept.set(zone);
}

// Writes the bytes to the file under the folder, making its parents.
inline void put(const std::filesystem::path& relative, std::string_view bytes) {
  const auto path = scratch_home() / relative;
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string_view bytes_of(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

}  // namespace fuzz
