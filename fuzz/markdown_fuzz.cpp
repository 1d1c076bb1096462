// Markdown from a model's reply, turned into the HTML the text window shows. It never fails:
// any text gives a page, and looks_markdown answers for any text.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/markdown_html.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  core::looks_markdown(text);
  core::markdown_html(text);
  return 0;
}
