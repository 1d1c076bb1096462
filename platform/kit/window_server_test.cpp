#include "platform/kit/window_server.h"

#include <gtest/gtest.h>

#include "platform/desktop/accessibility_trees.h"
#include "platform/desktop/screen_capture.h"
#include "platform/desktop/workspace.h"
#include "platform/sim/sim_desktop.h"

namespace platform {
namespace {

namespace trees = ax::sim;

class WindowServer : public ::testing::Test {
 protected:
  void SetUp() override { sim::reset_desktop(); }
  void TearDown() override { sim::reset_desktop(); }
  pid_t launch(const std::string& name) {
    return sim::launch({0, name, "com.example." + name, "/Applications/" + name});
  }
  // Pixels of the picture inside the rectangle dark enough to be text (the desktop is blue).
  static int dark(const Image& image, ax::Rect r) {
    const auto& rep = image.representations.at(0);
    int n = 0;
    for (int y = int(r.y); y < int(r.y + r.height); ++y)
      for (int x = int(r.x); x < int(r.x + r.width); ++x)
        if (const auto* p = &rep.rgba[std::size_t(y * rep.pixels_wide + x) * 4];
            p[0] < 100 && p[1] < 100 && p[2] < 100)
          ++n;
    return n;
  }
};

TEST_F(WindowServer, ListsTheFrontApplicationsWindowsFirstWithNamesOnlyWithPermission) {
  pid_t mail = launch("Mail");
  pid_t notes = launch("Notes");
  trees::attach_window(mail, trees::window("Inbox", {0, 25, 800, 600}));
  auto strip = trees::attach_window(notes, trees::window("Strip", {0, 850, 1440, 50}));
  window_server::sim::set_layer(strip, 20);
  workspace::activate(mail);
  auto list = window_server::on_screen_windows();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].owner_name, "Mail");
  EXPECT_EQ(list[0].owner_pid, mail);
  EXPECT_EQ(list[0].name, "Inbox");
  EXPECT_EQ(list[0].layer, 0);
  EXPECT_EQ(list[0].bounds, (ax::Rect{0, 25, 800, 600}));
  EXPECT_EQ(list[1].layer, 20);
  EXPECT_NE(list[0].number, list[1].number);
  EXPECT_EQ(window_server::on_screen_windows()[0].number, list[0].number) << "numbers stay";
  sim::set_screen_capture_access(false);
  EXPECT_EQ(window_server::on_screen_windows()[0].name, "");
}

TEST_F(WindowServer, APictureShowsTheTextsOfTheWindowsBelowTheOneGiven) {
  pid_t mail = launch("Mail");
  pid_t notes = launch("Notes");
  auto inbox = trees::window("Inbox", {0, 25, 700, 400});
  inbox->add(trees::static_text("\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD",
                                ax::Rect{20, 100, 300, 40}));
  trees::attach_window(mail, inbox);
  auto cover = trees::attach_window(notes, trees::window("Cover", {700, 25, 700, 400}));
  cover->add(trees::static_text("On top", ax::Rect{720, 100, 300, 40}));
  workspace::activate(notes);

  auto all = window_server::capture();
  ASSERT_TRUE(all);
  EXPECT_EQ(all->representations.at(0).pixels_wide, 1440);
  EXPECT_EQ(all->representations.at(0).pixels_high, 900);
  EXPECT_GT(dark(*all, {20, 100, 300, 40}), 50) << "the Hebrew line is drawn";
  EXPECT_GT(dark(*all, {720, 100, 300, 40}), 50);

  auto below = window_server::capture(window_server::sim::window_number(cover));
  ASSERT_TRUE(below);
  EXPECT_GT(dark(*below, {20, 100, 300, 40}), 50);
  EXPECT_EQ(dark(*below, {720, 100, 300, 40}), 0) << "the window given is not drawn";
  EXPECT_EQ(window_server::capture(99999), nullptr) << "no such window";
  sim::set_screen_capture_access(false);
  EXPECT_EQ(window_server::capture(), nullptr);
}

}  // namespace
}  // namespace platform
