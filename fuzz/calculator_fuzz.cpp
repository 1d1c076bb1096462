// The text before the caret, read for a sum that ends in "=".
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/calculator.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  core::calculate(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
