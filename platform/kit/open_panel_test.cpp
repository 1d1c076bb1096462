#include "platform/kit/open_panel.h"

#include <gtest/gtest.h>

#include "platform/kit/app_driver.h"
#include "platform/sim/sim_desktop.h"

namespace platform {
namespace {

TEST(OpenPanel, GivesThePathsPickedOrNoneOnCancel) {
  sim::reset_desktop();
  sim::answer_open_panel(std::vector<std::string>{"/a.txt", "/b.png"});
  sim::answer_open_panel(std::vector<std::string>{"/a.txt", "/b.png"});
  sim::answer_open_panel(std::nullopt);
  OpenPanel several;
  several.allows_multiple_selection = true;
  std::optional<std::vector<std::string>> first, second, third;
  sim::on_main([&] {
    first = run_open_panel(several);
    second = run_open_panel(OpenPanel{});  // one file only
    third = run_open_panel(several);
  });
  EXPECT_EQ(first, (std::vector<std::string>{"/a.txt", "/b.png"}));
  EXPECT_EQ(second, (std::vector<std::string>{"/a.txt"}));
  EXPECT_EQ(third, std::nullopt);
  ASSERT_EQ(sim::shown_open_panels().size(), 3u);
  EXPECT_TRUE(sim::shown_open_panels()[0].allows_multiple_selection);
  EXPECT_FALSE(sim::open_panel_up());
  EXPECT_THROW(run_open_panel(several), std::logic_error);  // off the main thread
}

TEST(OpenPanel, LetsThroughOnlyFoldersAndFilesOfTheTypesItAllows) {
  sim::reset_desktop();
  const std::string folder = ::testing::TempDir();
  OpenPanel skills;
  skills.allowed_content_types = {"zip", "skill", "public.folder"};
  OpenPanel pictures;
  pictures.allowed_content_types = {"public.image", "com.adobe.pdf"};
  struct Case {
    const OpenPanel* panel;
    std::string picked;
    bool kept;
  } cases[] = {
      {&skills, folder, true},          {&skills, "/x/Notes.ZIP", true},
      {&skills, "/x/a.skill", true},    {&skills, "/x/a.txt", false},
      {&pictures, "/x/shot.PNG", true}, {&pictures, "/x/page.pdf", true},
      {&pictures, folder, false},       {&pictures, "/x/a.zip", false},
  };
  for (const auto& c : cases) {
    sim::answer_open_panel(std::vector<std::string>{c.picked});
    std::optional<std::vector<std::string>> got;
    sim::on_main([&] { got = run_open_panel(*c.panel); });
    EXPECT_EQ(got.has_value(), c.kept) << c.picked;
  }
}

}  // namespace
}  // namespace platform
