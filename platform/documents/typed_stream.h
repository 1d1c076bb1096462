#pragma once
// Foundation's unarchiver of typed streams (the classic archive format Messages keeps a text's
// styled body in), as far as reading back an archived attributed string goes.
#include <span>
#include <string>

namespace platform {

// The characters of the attributed string archived in `archive` (NSAttributedString or its
// mutable form, holding an NSString or NSMutableString), as UTF-8 with bad bytes replaced.
// Anything else, a damaged archive or one cut short gives "".
std::string unarchived_attributed_string(std::span<const unsigned char> archive);

}  // namespace platform
