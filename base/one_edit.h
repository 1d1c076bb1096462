#pragma once
// Whether two strings are one typing slip apart.
#include <string_view>

namespace base::text {

// True when b is made from a by exactly one edit: one character changed, one added or
// removed, or two neighbouring characters swapped. Equal strings are not one edit apart.
bool one_edit_apart(std::u32string_view a, std::u32string_view b);

}  // namespace base::text
