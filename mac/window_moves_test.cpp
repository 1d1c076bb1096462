// Window moves from the keyboard on the simulated Mac: Control-arrow and the maximize chord go
// through the key filter to the front application's window, which answers as real ones do.
#include "mac/window_moves.h"

#include <unistd.h>

#include "mac/key_desktop.h"
#include "platform/desktop/key_codes.h"
#include "platform/desktop/screen.h"
#include "platform/desktop/workspace.h"

namespace mac::testing {
namespace {

namespace q = platform::quartz;
namespace keyboard = platform::quartz::sim;
using ax::Rect;
using Window = ax::sim::Window;

using platform::KEY_CONTROL;
using platform::KEY_LEFT;
using platform::KEY_RIGHT;
using platform::KEY_RIGHT_SHIFT;
using platform::KEY_SHIFT;

class WindowMoves : public KeyDesktopTest {
 protected:
  void SetUp() override {
    KeyDesktopTest::SetUp();
    listen();
    set_key_filter_hooks({.move_window = move_window, .maximize_window = maximize_window});
  }

  // Screens whose visible frames are the frames themselves, so the numbers read plainly.
  static void use_screens(const std::vector<platform::Rect>& frames) {
    platform::sim::set_screens(frames, frames);
  }

  // An application in front whose one window has this frame.
  std::shared_ptr<Window> front_window(Rect frame, const std::string& name = "Notes") {
    app = platform::sim::launch({0, name, "com.example." + name, "/Applications/" + name + ".app"});
    auto w = Window::make(name, frame);
    ax::sim::attach(app, w);
    platform::workspace::activate(app);
    return w;
  }

  void control_arrow(int key) {
    keyboard::key(KEY_CONTROL, true);
    keyboard::tap_key(key);
    keyboard::key(KEY_CONTROL, false);
    on_main([] {});
  }
  void maximize_chord() {
    keyboard::key(KEY_CONTROL, true);
    keyboard::key(KEY_RIGHT_SHIFT, true);
    keyboard::key(KEY_RIGHT_SHIFT, false);
    keyboard::key(KEY_CONTROL, false);
    on_main([] {});
  }
  static Rect frame_of(const std::shared_ptr<Window>& w) {
    std::lock_guard lock(ax::sim::tree_lock());
    return w->current_frame();
  }

  pid_t app = 0;
};

TEST_F(WindowMoves, ALoneDisplayIsHalvedAndTheRightHalfIsTheEnd) {
  use_screens({{0, 0, 1440, 900}});
  auto w = front_window({0, 0, 720, 900});
  control_arrow(KEY_RIGHT);
  EXPECT_EQ(frame_of(w), (Rect{720, 0, 720, 900}));
  EXPECT_EQ(keyboard::warps().back(), (std::pair<double, double>{1080, 450}));
  EXPECT_TRUE(keyboard::mouse_associated());
  const auto writes = w->writes.size();
  control_arrow(KEY_RIGHT);
  EXPECT_EQ(frame_of(w), (Rect{720, 0, 720, 900}));
  EXPECT_EQ(w->writes.size(), writes) << "nothing further right: the window is left alone";
  EXPECT_EQ(keyboard::delivered().size(), 0u) << "the arrows never reach the application";
}

TEST_F(WindowMoves, AWindowAFewPointsOffIsSnappedIntoItsHalf) {
  use_screens({{0, 0, 1440, 900}});
  auto w = front_window({3, 3, 717, 897});
  control_arrow(KEY_LEFT);
  EXPECT_EQ(frame_of(w), (Rect{0, 0, 720, 900}));
}

TEST_F(WindowMoves, ASmallWindowOnADisplayNeitherWideNorAloneFillsIt) {
  use_screens({{0, 0, 1440, 900}, {1440, 0, 1440, 900}});
  auto w = front_window({500, 300, 300, 200});
  control_arrow(KEY_RIGHT);
  EXPECT_EQ(frame_of(w), (Rect{0, 0, 1440, 900}));
  control_arrow(KEY_RIGHT);
  EXPECT_EQ(frame_of(w), (Rect{1440, 0, 1440, 900}));
}

TEST_F(WindowMoves, AWideDisplayAndItsNeighbourThereAndBack) {
  use_screens({{0, 0, 3440, 1440}, {3440, 0, 1920, 1080}});
  auto w = front_window({1720, 0, 1720, 1440});
  control_arrow(KEY_RIGHT);
  EXPECT_EQ(frame_of(w), (Rect{3440, 360, 1920, 1080})) << "AppKit's y upwards, turned";
  control_arrow(KEY_LEFT);
  EXPECT_EQ(frame_of(w), (Rect{1720, 0, 1720, 1440}));
}

TEST_F(WindowMoves, StackedDisplaysAreNeverCrossed) {
  use_screens({{0, 0, 1440, 900}, {0, 900, 1440, 900}});
  auto w = front_window({0, -900, 1440, 900});  // the upper display, in top-left points
  control_arrow(KEY_RIGHT);
  control_arrow(KEY_LEFT);
  EXPECT_EQ(frame_of(w).y, -900);
}

TEST_F(WindowMoves, VisibleFramesLeaveOutTheMenuBarAndDockAndAreTruncated) {
  platform::sim::set_screens({{0, 0, 1440, 900}, {1440.6, -200, 1920, 1080}},
                             {{0, 70, 1440, 806}, {1440.6, -200, 1920.4, 1080}});
  std::vector<core::Rect> displays;
  on_main([&] { displays = _displays(); });
  EXPECT_EQ(displays, (std::vector<core::Rect>{{0, 24, 1440, 806}, {1440, 20, 1920, 1080}}));
}

TEST_F(WindowMoves, MaximizeTogglesAndAHandResizeIsSavedAnew) {
  use_screens({{0, 0, 1440, 900}});
  auto w = front_window({100, 100, 600, 400});
  maximize_chord();
  EXPECT_EQ(frame_of(w), (Rect{0, 0, 1440, 900}));
  maximize_chord();
  EXPECT_EQ(frame_of(w), (Rect{100, 100, 600, 400}));

  maximize_chord();
  {
    std::lock_guard lock(ax::sim::tree_lock());
    w->frame(0, 0, 480, 900);  // the user drags it to a third
  }
  maximize_chord();
  EXPECT_EQ(frame_of(w), (Rect{0, 0, 1440, 900}));
  maximize_chord();
  EXPECT_EQ(frame_of(w), (Rect{0, 0, 480, 900}));

  // The left Shift is no chord.
  keyboard::key(KEY_CONTROL, true);
  keyboard::key(KEY_SHIFT, true);
  keyboard::key(KEY_SHIFT, false);
  keyboard::key(KEY_CONTROL, false);
  on_main([] {});
  EXPECT_EQ(frame_of(w), (Rect{0, 0, 480, 900}));
}

TEST_F(WindowMoves, AWindowLandingOffGetsASecondTryAndTheEnhancedInterfaceComesBack) {
  use_screens({{0, 0, 1440, 900}});
  auto w = front_window({0, 0, 720, 900});
  {
    std::lock_guard lock(ax::sim::tree_lock());
    ax::sim::application(app)->attr("AXEnhancedUserInterface", true);
  }
  w->moves_off = 1;
  control_arrow(KEY_RIGHT);
  EXPECT_EQ(frame_of(w), (Rect{720, 0, 720, 900}));
  std::vector<std::string> order;
  for (const auto& [name, value] : w->writes) order.push_back(name);
  EXPECT_EQ(order, (std::vector<std::string>{"AXSize", "AXPosition", "AXSize", "AXSize", "AXPosition", "AXSize"}));
  std::vector<bool> enhanced;
  for (const auto& [name, value] : ax::sim::application(app)->writes)
    if (name == "AXEnhancedUserInterface") enhanced.push_back(*value.get<bool>());
  EXPECT_EQ(enhanced, (std::vector<bool>{false, true}));

  // One that keeps landing off is left after two tries; the pointer still goes where it was meant.
  w->writes.clear();
  w->moves_off = 5;
  control_arrow(KEY_LEFT);
  EXPECT_EQ(frame_of(w), (Rect{3, 3, 720, 900}));
  EXPECT_EQ(w->writes.size(), 6u);
  EXPECT_EQ(keyboard::warps().back(), (std::pair<double, double>{360, 450}));
}

TEST_F(WindowMoves, AClampedWindowStaysWithinItsLargestSize) {
  use_screens({{0, 0, 1440, 900}});
  auto w = front_window({100, 100, 600, 400});
  w->largest = ax::Size{1000, 700};
  maximize_chord();
  EXPECT_EQ(frame_of(w), (Rect{0, 0, 1000, 700}));
  EXPECT_EQ(w->writes.size(), 6u) << "two tries, then it is left as the application made it";
  maximize_chord();  // not maximized by the 0.9 rule: saved anew and asked again
  EXPECT_EQ(frame_of(w), (Rect{0, 0, 1000, 700}));
}

TEST_F(WindowMoves, OurOwnWindowsNeverMove) {
  use_screens({{0, 0, 1440, 900}});
  platform::workspace::activate(::getpid());
  control_arrow(KEY_RIGHT);
  maximize_chord();
  EXPECT_EQ(ax::sim::own_process_calls(), 0);
  EXPECT_TRUE(keyboard::warps().empty());
  EXPECT_EQ(_front_window().first, ax::Element());
}

}  // namespace
}  // namespace mac::testing
