#pragma once
// Where the simulated Mac keeps the state that a second process must see (stores, tables,
// scripted answers): $KELBRIN_SIM_DIR, else ~/.kelbrin_sim.
#include <filesystem>

namespace platform {

std::filesystem::path sim_dir();

}  // namespace platform
