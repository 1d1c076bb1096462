#include "base/uuid.h"

#include <gtest/gtest.h>

#include <set>

#include "base/regex.h"

namespace base {
namespace {

TEST(Uuid, RandomVersion4InUpperCase) {
  Regex form("^[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}$");
  std::set<std::string> seen;
  for (int i = 0; i < 100; ++i) {
    std::string id = uuid_string();
    EXPECT_TRUE(form.fullmatch(id)) << id;
    seen.insert(id);
  }
  EXPECT_EQ(seen.size(), 100u);
}

TEST(Uuid, HexFormIsLowercaseWithoutDashes) {
  Regex form("^[0-9a-f]{12}4[0-9a-f]{3}[89ab][0-9a-f]{15}$");
  std::string a = uuid_hex(), b = uuid_hex();
  EXPECT_TRUE(form.fullmatch(a)) << a;
  EXPECT_NE(a, b);
}

}  // namespace
}  // namespace base
