#pragma once
// Where the simulated Mac keeps the state that a second process must see (stores, tables,
// scripted answers): $KELBRIN_SIM_DIR, else ~/.kelbrin_sim.
#include <filesystem>
#include <vector>

#include "base/json.h"

namespace platform {

std::filesystem::path sim_dir();

// The JSON object in one of those files; empty when the file is missing or holds no object.
base::Json read_sim_object(const std::filesystem::path& file);

// The JSON objects of a record kept one a line; lines that hold no object are skipped.
std::vector<base::Json> read_sim_records(const std::filesystem::path& file);

}  // namespace platform
