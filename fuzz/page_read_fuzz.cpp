// A page as the browser tools read it: the accessibility tree a page's browser sends for
// Accessibility.getFullAXTree, which the page's own scripts and markup shape, read into the
// lines and references of a snapshot page. The first byte picks the page's offset and which
// text fields the browser calls password inputs; any tree gives some page, or fails the tool
// with its reason, and never crashes.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string_view>

#include "base/json.h"
#include "memory/browser_sessions.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t choice = data[0];
  const std::string_view answer(reinterpret_cast<const char*>(data + 1), size - 1);
  const base::Json tree = base::Json::parse(answer, nullptr, false);
  if (tree.is_discarded()) return 0;
  int asked = 0;
  try {
    (void)memory::read_page(tree, static_cast<long long>(choice % 8) - 1, "fuzz0001",
                            [&](const base::Json&) { return ((choice >> 3) >> (asked++ % 5)) & 1; });
  } catch (const std::exception&) {
    // the browser tool answers the model with the reason
  }
  return 0;
}
