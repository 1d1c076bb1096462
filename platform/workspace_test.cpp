// The simulated workspace: running applications, the front one and activation.
#include "platform/workspace.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/sim_desktop.h"

namespace platform {
namespace {

TEST(Workspace, RunningApplicationsTheFrontOneAndActivation) {
  sim::reset_desktop();
  auto own = workspace::frontmost_application();
  ASSERT_TRUE(own);
  EXPECT_EQ(own->pid, ::getpid()) << "the program starts in front";
  EXPECT_EQ(own->bundle_identifier, "com.kelbrin");

  pid_t mail = sim::launch({0, "Mail", "com.apple.mail", "/System/Applications/Mail.app"});
  pid_t notes = sim::launch({0, "Notes", "com.apple.Notes", "/System/Applications/Notes.app"});
  EXPECT_NE(mail, notes);
  auto apps = workspace::running_applications();
  ASSERT_EQ(apps.size(), 3u);
  EXPECT_EQ(apps[1].localized_name, "Mail");
  EXPECT_EQ(apps[2].bundle_path, "/System/Applications/Notes.app");
  EXPECT_EQ(workspace::frontmost_application()->pid, ::getpid()) << "launching is not activating";

  EXPECT_TRUE(workspace::activate(notes));
  EXPECT_EQ(workspace::frontmost_application()->localized_name, "Notes");
  EXPECT_FALSE(workspace::activate(424242));
  EXPECT_EQ(workspace::application_with_pid(mail)->localized_name, "Mail");

  sim::quit(notes);
  EXPECT_FALSE(workspace::frontmost_application());
  EXPECT_FALSE(workspace::application_with_pid(notes));
  EXPECT_EQ(sim::activations(),
            (std::vector<std::pair<pid_t, bool>>{{notes, false}, {424242, false}}));
}

}  // namespace
}  // namespace platform
