// A skill's .zip as the user picks it in Settings, from anywhere: installed the way the skill
// list installs it (refused with a reason, or unpacked under ~/.kelbrin_skills and listed),
// never written outside the skill's folder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <filesystem>

#include "agent/skills.h"
#include "fuzz/scratch_home.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::make_scratch_home("skill_zip_fuzz");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace fs = std::filesystem;
  fuzz::clear_scratch_home();
  fuzz::put("Downloads/skill.zip", fuzz::bytes_of(data, size));
  try {
    agent::skills::add(fuzz::scratch_home() / "Downloads" / "skill.zip");
    for (const auto& skill : agent::skills::listed()) (void)agent::skills::use(skill.name);
  } catch (const std::exception&) {
    // the skill list shows the reason
  }
  // An entry that climbed out would have landed beside the archive or above the home.
  for (const auto& entry : fs::directory_iterator(fuzz::scratch_home()))
    if (entry.path().filename() != "Downloads" && entry.path().filename() != ".kelbrin_skills") std::abort();
  for (const auto& entry : fs::directory_iterator(fuzz::scratch_home() / "Downloads"))
    if (entry.path().filename() != "skill.zip") std::abort();
  return 0;
}
