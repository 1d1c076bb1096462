// Any application's HTML from the clipboard, read as styled text, and the styled text written
// back as RTF. Any markup gives styled text.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/kit/html_reader.h"
#include "platform/kit/rtf.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto styled = platform::html::read(std::string_view(reinterpret_cast<const char*>(data), size));
  platform::rtf::read(platform::rtf::write(styled));
  return 0;
}
