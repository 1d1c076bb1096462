#include "core/window_slots.h"

#include <gtest/gtest.h>

namespace core {
namespace {

const Rect LAPTOP{0, 25, 1440, 875};
const Rect ULTRAWIDE{0, 0, 3440, 1440};
const Rect SIDE{3440, 0, 1920, 1080};

struct StepCase {
  const char* rule;
  std::vector<Rect> displays;
  Rect window;
  int step;
  std::optional<Rect> slot;
};

const StepCase STEP_CASES[] = {
    {"a lone display is halved: left half steps right", {LAPTOP}, {0, 25, 720, 875}, 1,
     Rect{720, 25, 720, 875}},
    {"nothing lies right of the right half", {LAPTOP}, {720, 25, 720, 875}, 1, std::nullopt},
    {"a window 3 points off the left half is snapped into it", {LAPTOP}, {3, 28, 717, 872}, -1,
     Rect{0, 25, 720, 875}},
    {"2 points off is already there", {LAPTOP}, {2, 27, 718, 873}, -1, std::nullopt},
    {"a small window fits no slot: the last slot of its display", {LAPTOP}, {600, 300, 200, 200}, 1,
     Rect{720, 25, 720, 875}},
    {"or the first one stepping left", {LAPTOP}, {600, 300, 200, 200}, -1, Rect{0, 25, 720, 875}},
    {"neither wide nor alone: the display whole", {{0, 0, 1440, 900}, {1440, 0, 1440, 900}},
     {500, 300, 300, 200}, 1, Rect{0, 0, 1440, 900}},
    {"a wide display's right half steps onto the next display", {ULTRAWIDE, SIDE}, {1720, 0, 1720, 1440},
     1, SIDE},
    {"and back onto that right half", {ULTRAWIDE, SIDE}, SIDE, -1, Rect{1720, 0, 1720, 1440}},
    {"the displays are sorted before stepping", {SIDE, ULTRAWIDE}, SIDE, -1, Rect{1720, 0, 1720, 1440}},
    {"a display stacked below is never reached", {{0, 0, 1440, 900}, {0, 900, 1440, 900}},
     {0, 0, 1440, 900}, 1, std::nullopt},
    {"a window a few points off its slot still steps onward", {ULTRAWIDE, SIDE}, {10, 0, 1700, 1400}, 1,
     Rect{1720, 0, 1720, 1440}},
    {"an odd width gives the right half the extra point", {{0, 0, 1441, 900}}, {0, 0, 720, 900}, 1,
     Rect{720, 0, 721, 900}},
};

TEST(WindowSlots, NextSlot) {
  for (const StepCase& c : STEP_CASES) {
    auto slot = next_slot(c.displays, c.window, c.step);
    EXPECT_EQ(slot.has_value(), c.slot.has_value()) << c.rule;
    if (slot && c.slot) {
      EXPECT_EQ(*slot, *c.slot) << c.rule << ": got " << slot->x << "," << slot->y << " " << slot->w << "x"
                                << slot->h;
    }
  }
  EXPECT_EQ(next_slot({}, LAPTOP, 1), std::nullopt);
}

TEST(WindowSlots, DisplayOfTakesTheCentreWithTheLeftAndTopEdgesOnly) {
  const std::vector<Rect> two{{0, 0, 100, 100}, {100, 0, 100, 100}};
  EXPECT_EQ(display_of(two, {50, 0, 100, 10}), two[1]);   // centre on the shared edge
  EXPECT_EQ(display_of(two, {0, 0, 199, 10}), two[0]);    // centre 99.5
  EXPECT_EQ(display_of(two, {500, 500, 10, 10}), two[0]);  // off every display
  EXPECT_EQ(display_of(two, {150, 95, 10, 10}), two[0]);  // centre on the bottom edge: out of both
  EXPECT_EQ(display_of(two, {150, 90, 10, 10}), two[1]);
}

TEST(WindowSlots, MaximizedAndInsideThresholds) {
  EXPECT_TRUE(is_maximized({0, 0, 900, 810}, {0, 0, 1000, 900}));
  EXPECT_FALSE(is_maximized({0, 0, 899, 900}, {0, 0, 1000, 900}));
  EXPECT_FALSE(is_maximized({0, 0, 1000, 809}, {0, 0, 1000, 900}));
  const Rect slot{0, 0, 100, 100};
  EXPECT_EQ(_overlap({90, 0, 50, 10}, slot), 10);
  EXPECT_EQ(_overlap({100, 0, 50, 10}, slot), 0);
  EXPECT_TRUE(_in({40, 0, 60, 70}, slot));
  EXPECT_FALSE(_in({41, 0, 59, 70}, slot));   // covers less than 0.6
  EXPECT_FALSE(_in({0, 0, 141, 70}, slot));   // too wide
  EXPECT_FALSE(_in({0, 0, 100, 69}, slot));   // too low
  EXPECT_EQ(_slots({0, 0, 2000, 1000}, false).size(), 2u);
  EXPECT_EQ(_slots({0, 0, 1999, 1000}, false).size(), 1u);
  EXPECT_EQ(_slots({0, 0, 1999, 1000}, true).size(), 2u);
}

}  // namespace
}  // namespace core
