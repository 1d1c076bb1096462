#include "memory/desktop_state.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace memory {
namespace {

using base::Json;

TEST(DesktopState, ReadsTheBackEndsSnapshot) {
  DesktopState state = DesktopState::from_json(
      Json::parse(R"({"foreground": 412, "cursor": [10.5, 20], "clipboard": 7})"));
  EXPECT_EQ(state.foreground, 412);
  EXPECT_EQ(state.cursor, (std::array<double, 2>{10.5, 20}));
  EXPECT_EQ(state.clipboard, 7);
  EXPECT_EQ(state.to_json().dump(), R"({"foreground":412,"cursor":[10.5,20.0],"clipboard":7})");
  EXPECT_EQ(DesktopState::from_json(state.to_json()), state);

  DesktopState none_in_front =
      DesktopState::from_json(Json::parse(R"({"foreground": null, "cursor": {"x": 1, "y": 2}})"));
  EXPECT_EQ(none_in_front.foreground, std::nullopt);
  EXPECT_EQ(none_in_front.cursor, (std::array<double, 2>{1, 2}));
  EXPECT_EQ(none_in_front.clipboard, std::nullopt);

  for (const char* unreadable : {R"([1, 2])", R"({"foreground": "Finder"})",
                                 R"({"cursor": [1]})", R"({"clipboard": 1.5})"})
    EXPECT_THROW(DesktopState::from_json(Json::parse(unreadable)), std::invalid_argument)
        << unreadable;
}

TEST(DesktopState, DisturbancesCompareKeyByKey) {
  const DesktopState before{100, std::array<double, 2>{5, 5}, 3};
  EXPECT_EQ(disturbances(before, before).dump(),
            R"({"foreground":false,"cursor":false,"clipboard":false})");
  EXPECT_FALSE(disturbed(disturbances(before, before)));

  DesktopState after = before;
  after.clipboard = 4;
  after.foreground = std::nullopt;
  Json changed = disturbances(before, after);
  EXPECT_EQ(changed.dump(), R"({"foreground":true,"cursor":false,"clipboard":true})");
  EXPECT_TRUE(disturbed(changed));
  EXPECT_FALSE(disturbed(Json()));  // not observed
}

}  // namespace
}  // namespace memory
