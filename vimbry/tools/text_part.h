#pragma once
// A long text handed to the model part by part (a web page, a file): each call gives at most
// partSize characters (grapheme clusters) from `from` on, and every part but the last ends with
// a note that tells the model where the next one starts.
#include <optional>
#include <string>
#include <string_view>

namespace vimbry::tools {

inline constexpr long long partSize = 8000;

// The part from character `from` (0 when absent or negative): "" past the end; followed, when
// more remains, by "\n\n(<rest> more characters: read again with from <next>)".
std::string textPart(std::string_view text, std::optional<long long> from);

}  // namespace vimbry::tools
