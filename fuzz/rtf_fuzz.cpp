// Any application's RTF from the clipboard or a document, read as styled text and written back.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/kit/rtf.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto styled = platform::rtf::read(std::string_view(reinterpret_cast<const char*>(data), size));
  platform::rtf::write(styled);
  return 0;
}
