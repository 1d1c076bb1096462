// A search engine's HTML results page as searchWeb receives it, made valid UTF-8 the way the
// tool does and cut into results. Any page gives results or "No results.", never a crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/text.h"
#include "vimbry/tools/places/web_search.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view page(reinterpret_cast<const char*>(data), size);
  (void)vimbry::places::SearchWeb::results(base::text::valid_utf8(page));
  return 0;
}
