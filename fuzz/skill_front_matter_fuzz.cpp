// A skill's SKILL.md as anyone may write it, read for the name and description the skill is
// listed under.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "agent/skills.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)agent::skills::front_matter(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
