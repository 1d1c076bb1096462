// A model's answer listing the events it found in received messages.
#include <cstddef>
#include <cstdint>
#include <string>

#include "agent/nudge_rules.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  agent::dates_found(std::string(reinterpret_cast<const char*>(data), size), 1'792'000'000);
  return 0;
}
