// A web page as readPage receives it, made valid UTF-8 the way the tool does and turned into
// the text the model reads. Any page, however broken, gives some text and never a crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/text.h"
#include "vimbry/tools/places/page_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  (void)vimbry::places::pageText(base::text::valid_utf8(body));
  return 0;
}
