#include "vimbry/tools/text_part.h"

#include "base/text.h"

namespace vimbry::tools {

std::string textPart(std::string_view text, std::optional<long long> from) {
  long long start = from && *from > 0 ? *from : 0;
  long long length = static_cast<long long>(base::text::grapheme_count(text));
  if (start >= length) return "";
  std::string part = base::text::grapheme_slice(text, static_cast<std::size_t>(start),
                                                static_cast<std::size_t>(start + partSize));
  long long taken = std::min(partSize, length - start);
  long long rest = length - start - taken;
  if (rest < 1) return part;
  return part + "\n\n(" + std::to_string(rest) + " more characters: read again with from " +
         std::to_string(start + taken) + ")";
}

}  // namespace vimbry::tools
