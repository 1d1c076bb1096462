#pragma once
// Where a piece of text stands in an attributed string, for tests that check the attributes a
// reader gave it.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "base/text.h"
#include "platform/kit/styled_text.h"

namespace platform {

// The UTF-16 index of the first `text` in `s` (a failed expectation, and 0, when it is not there).
inline long index_of(const AttributedString& s, std::string_view text) {
  auto at = s.string().find(text);
  EXPECT_NE(at, std::string::npos) << "no \"" << text << "\" in \"" << s.string() << "\"";
  return long(base::text::u16_length(s.string().substr(0, at == std::string::npos ? 0 : at)));
}

inline const TextAttributes& attributes_of(const AttributedString& s, std::string_view text) {
  return s.attributes_at(index_of(s, text));
}

}  // namespace platform
