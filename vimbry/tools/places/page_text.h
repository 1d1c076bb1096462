#pragma once
// A web page's HTML turned into the plain text the model reads: scripts, styles, the head and
// comments dropped, paragraphs, blocks and rows on lines of their own, tags removed, the common
// entities decoded, white space folded, and no empty line left.
#include <string>
#include <string_view>

namespace vimbry::places {

// The page's text; the HTML must be valid UTF-8.
std::string pageText(std::string_view html);

}  // namespace vimbry::places
