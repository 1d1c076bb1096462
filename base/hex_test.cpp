#include "base/hex.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct HexCaseRow {
  const char* name;
  std::string bytes;
  base::HexCase letters;
  const char* expected;
};

TEST(Hex, EachByteGivesTwoDigitsHighHalfFirstInTheCaseAsked) {
  const HexCaseRow rows[] = {
      {"empty", "", base::HexCase::lower, ""},
      {"leading zero kept", std::string("\x01", 1), base::HexCase::lower, "01"},
      {"nul is a byte like any other", std::string("\0\xff", 2), base::HexCase::lower, "00ff"},
      {"every digit lower", "\x01\x23\x45\x67\x89\xab\xcd\xef", base::HexCase::lower,
       "0123456789abcdef"},
      {"every digit upper", "\x01\x23\x45\x67\x89\xab\xcd\xef", base::HexCase::upper,
       "0123456789ABCDEF"},
      {"high half first", "\xf0\x0f", base::HexCase::upper, "F00F"},
  };
  for (const auto& row : rows) EXPECT_EQ(base::hex(row.bytes, row.letters), row.expected) << row.name;
}

TEST(Hex, AppendingAddsToWhatIsThere) {
  std::string out = "%";
  base::append_hex(out, 0x2f, base::HexCase::upper);
  base::append_hex(out, 0xa0);
  EXPECT_EQ(out, "%2Fa0");
}

}  // namespace
