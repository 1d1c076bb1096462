#include "base/one_edit.h"

namespace base::text {

bool one_edit_apart(std::u32string_view a, std::u32string_view b) {
  if (a == b) return false;
  if (a.size() == b.size()) {
    std::size_t first = 0;
    while (a[first] == b[first]) ++first;
    if (a.substr(first + 1) == b.substr(first + 1)) return true;
    return first + 1 < a.size() && a[first] == b[first + 1] && a[first + 1] == b[first] &&
           a.substr(first + 2) == b.substr(first + 2);
  }
  std::u32string_view shorter = a.size() < b.size() ? a : b;
  std::u32string_view longer = a.size() < b.size() ? b : a;
  if (longer.size() - shorter.size() != 1) return false;
  std::size_t first = 0;
  while (first < shorter.size() && shorter[first] == longer[first]) ++first;
  return shorter.substr(first) == longer.substr(first + 1);
}

}  // namespace base::text
