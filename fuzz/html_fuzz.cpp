// HTML from the clipboard or a page, turned into Markdown. Any markup gives text.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/html_markdown.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  core::html_markdown(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
