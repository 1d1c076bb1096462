#include "core/app_info.h"

#include <gtest/gtest.h>

#include "base/regex.h"

namespace core {
namespace {

struct NewerCase {
  const char* version;
  const char* than;
  bool later;
};

class NewerTest : public ::testing::TestWithParam<NewerCase> {};

TEST_P(NewerTest, ComparesPartsAsWholeNumbers) {
  EXPECT_EQ(newer(GetParam().version, GetParam().than), GetParam().later);
}

INSTANTIATE_TEST_SUITE_P(
    Versions, NewerTest,
    ::testing::Values(NewerCase{"1.10.0", "1.9.9", true}, NewerCase{"1.1.32", "1.1.32", false},
                      NewerCase{"1.2.0", "1.2", true}, NewerCase{"1.2", "1.2.0", false},
                      NewerCase{"2", "1.99.99", true}, NewerCase{"1.1.31", "1.1.32", false}),
    [](const auto& info) {
      std::string name = std::string(info.param.version) + "_vs_" + info.param.than;
      for (char& ch : name)
        if (ch == '.') ch = '_';
      return name;
    });

TEST(Newer, TheDefaultIsTheRunningVersionAndBadPartsAreErrors) {
  EXPECT_FALSE(newer(VERSION));
  EXPECT_TRUE(newer("1.1.33"));
  EXPECT_THROW(newer("1.2b"), std::invalid_argument);
  EXPECT_THROW(newer("1..2"), std::invalid_argument);
}

TEST(Banner, NamesTheDateTheVersionAndTheSystem) {
  static const base::Regex shape(
      R"re(^=== \d{4}-\d\d-\d\d \d\d:\d\d:\d\d Orvessa 1\.1\.32 on 26\.4 \S+ ===$)re");
  EXPECT_TRUE(shape.contains(banner(1'750'000'000, "26.4"))) << banner(1'750'000'000, "26.4");
  // Where the system gives no product version, its full description stands in.
  EXPECT_EQ(banner(1'750'000'000, std::nullopt).find(" on  "), std::string::npos);
}

TEST(Bundle, OnlyARunFromTheApplicationBundleCounts) {
  EXPECT_TRUE(in_bundle("/Applications/Orvessa.app/Contents/MacOS/Orvessa"));
  EXPECT_FALSE(in_bundle("/home/me/orvessa/build/app/Orvessa"));
}

}  // namespace
}  // namespace core
