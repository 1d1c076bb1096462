// The styled body of a text in Messages' database, unarchived for its characters.
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/documents/typed_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  platform::unarchived_attributed_string(std::span<const unsigned char>(data, size));
  return 0;
}
